// NamesPage: archive naming and the defaults of new folder entries.
#include "gui/preferences/names_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "profile/preferences_choices.h"

namespace tarvelo::gui {

// Edits the rules for archive names and the defaults of new folder entries, in two groups whose
// fields are lined up in one column. Typing or picking a date format refreshes the example label
// through UpdateSampleDate. The values leave the page by two ways: CollectSettings writes the
// naming rules into a Settings copy, while Choices hands over the two default boxes as item
// indexes. After the dialog's checks, ShowReplacement puts the replacement text they left back
// into its field.
NamesPage::NamesPage(QWidget* parent)
    : PreferencesPage(parent),
      dateFormat_(new QComboBox(this)),
      sampleDate_(new QLabel(this)),
      replacement_(new QLineEdit(this)),
      underscores_(
          new QCheckBox(QStringLiteral("Replace &spaces with the replacement text"), this)),
      lowercase_(new QCheckBox(QStringLiteral("Archive names in &lower case"), this)),
      archiveName_(new QComboBox(this)),
      destination_(new QComboBox(this)) {
    setObjectName(QStringLiteral("tsSettings"));
    dateFormat_->setObjectName(QStringLiteral("cbDateFormat"));
    dateFormat_->setEditable(true);
    // The user may type a format that is not in the list; Enter then leaves the list as it is
    // instead of adding the typed text to it.
    dateFormat_->setInsertPolicy(QComboBox::NoInsert);
    for (const char* format : kDateFormats) {
        dateFormat_->addItem(QString::fromLatin1(format));
    }
    dateFormat_->setToolTip(
        QStringLiteral("yyyy year, mm month, dd day, hh hour, nn minute, ss second, mmm the "
                       "month's short name; text in quotes stays as it is"));
    sampleDate_->setObjectName(QStringLiteral("lblSampleDate"));
    replacement_->setObjectName(QStringLiteral("edReplaceInvalidChar"));
    // The limit holds for setText as well as for typing, so a longer stored text is cut when it is
    // shown, and CollectSettings then returns the cut text.
    replacement_->setMaxLength(static_cast<int>(kReplacementMaxLength));
    replacement_->setMaximumWidth(80);
    replacement_->setToolTip(
        QStringLiteral("Stands for each character not allowed in file names: \\/:*?\"<>|"));
    underscores_->setObjectName(QStringLiteral("chkUnderscores"));
    lowercase_->setObjectName(QStringLiteral("chkLowercaseArchive"));
    archiveName_->setObjectName(QStringLiteral("cbDefaultArchiveName"));
    // The item order is part of the stored setting, since ShowSettings uses the setting's value as
    // the index: 0 is the complete path, 1 the last folder name. Reordering the items would change
    // the meaning of stored values. The same holds for the destinations below, 0 to 2.
    archiveName_->addItems(
        {QStringLiteral("The complete folder path"), QStringLiteral("The last folder name only")});
    destination_->setObjectName(QStringLiteral("cbDefaultDestination"));
    destination_->addItems({QStringLiteral("Ask for the destination folder"),
                            QStringLiteral("The source folder itself"),
                            QStringLiteral("The parent of the source folder")});

    auto* names = new QGroupBox(QStringLiteral("Archive names"), this);
    auto* namesForm = new QFormLayout(names);
    namesForm->addRow(QStringLiteral("&Date format:"), dateFormat_);
    namesForm->addRow(QString(), sampleDate_);
    namesForm->addRow(QStringLiteral("&Replacement text:"), replacement_);
    namesForm->addRow(underscores_);
    namesForm->addRow(lowercase_);
    auto* entries = new QGroupBox(QStringLiteral("New folder entries"), this);
    auto* entriesForm = new QFormLayout(entries);
    entriesForm->addRow(QStringLiteral("&Archive name from:"), archiveName_);
    entriesForm->addRow(QStringLiteral("Des&tination:"), destination_);
    // The fields of both groups in one column.
    int labelWidth = 0;
    // The two forms lay out their labels separately, so the widest label of both is found first
    // and then set as the minimum for all. With widest labels of 70 and 95 pixels, both label
    // columns become at least 95 wide.
    for (QFormLayout* form : {namesForm, entriesForm}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            // Rows without a label, such as the example's row and the two check boxes that span
            // the form, have no item here and are skipped.
            if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole)) {
                labelWidth = std::max(labelWidth, label->sizeHint().width());
            }
        }
    }
    for (QFormLayout* form : {namesForm, entriesForm}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole)) {
                label->widget()->setMinimumWidth(labelWidth);
            }
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(names);
    layout->addWidget(entries);
    layout->addStretch(1);

    // Connected after the list is filled, so adding the formats does not run the update.
    connect(dateFormat_, &QComboBox::editTextChanged, this, &NamesPage::UpdateSampleDate);
}

void NamesPage::UpdateSampleDate() {
    sampleDate_->setText(
        QString::fromStdString(DateFormatExample(dateFormat_->currentText().toStdString())));
}

QString NamesPage::SampleDate() const {
    return sampleDate_->text();
}

void NamesPage::ShowSettings(const Settings& settings) {
    dateFormat_->setCurrentText(QString::fromStdString(settings.DateFormat));
    // Needed besides the connection: if the stored format equals the text already in the box, no
    // change is signalled and the example would stay blank.
    UpdateSampleDate();
    replacement_->setText(QString::fromStdString(settings.ReplaceInvalidCharacterWith));
    underscores_->setChecked(settings.SpacesToUnderscores);
    lowercase_->setChecked(settings.LowercaseFilenames);
    // An index outside the list selects nothing, and Choices then reports -1 for that box.
    archiveName_->setCurrentIndex(settings.DefaultArchiveName);
    destination_->setCurrentIndex(settings.DefaultDestinationFolder);
}

// The two default boxes are left out on purpose of this copy; the dialog passes them on separately
// through Choices.
void NamesPage::CollectSettings(Settings& edited) const {
    edited.DateFormat = dateFormat_->currentText().toStdString();
    edited.ReplaceInvalidCharacterWith = replacement_->text().toStdString();
    edited.SpacesToUnderscores = underscores_->isChecked();
    edited.LowercaseFilenames = lowercase_->isChecked();
}

PreferencesChoices NamesPage::Choices() const {
    return {archiveName_->currentIndex(), destination_->currentIndex()};
}

void NamesPage::ShowReplacement(const std::string& replacement) {
    replacement_->setText(QString::fromStdString(replacement));
}

}  // namespace tarvelo::gui
