// FolderOptionsDialog: the dialog that edits one folder entry.
#include "gui/folder_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvelo::gui {

namespace {

// Shows one folder entry in editable widgets and hands the result back as a separate value
// structure; the entry itself is never written. The constructor fills the widgets from
// FolderOptionsFromEntry, and Values reads them again whenever it is called, whether or not OK was
// pressed, so the caller has to look at the dialog's result first. The browse and exclude buttons
// both go through the folder chooser supplied by the caller, and like the %date% menu they only
// rewrite the text of an edit field.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The entry is copied into entry_ because ExcludeFolder needs its folder long after the
// constructor's reference may have gone. The widgets get the dialog as parent, so Qt deletes them
// together with it and the raw pointers need no cleanup.
FolderOptionsDialog::FolderOptionsDialog(const FolderEntry& entry, FolderChooser chooseFolder,
                                         QWidget* parent)
    : QDialog(parent),
      entry_(entry),
      chooseFolder_(std::move(chooseFolder)),
      folderName_(new QLabel(Q(entry.Folder), this)),
      include_(new QLineEdit(this)),
      exclude_(new QLineEdit(this)),
      archiveName_(new QLineEdit(this)),
      destination_(new QLineEdit(this)),
      incremental_(new QCheckBox(QStringLiteral("&Incremental (only files with the archive "
                                                "attribute set; clear it afterwards)"),
                                 this)) {
    setObjectName(QStringLiteral("frmFolderOptions"));
    setWindowTitle(QStringLiteral("Folder options"));
    folderName_->setObjectName(QStringLiteral("lblFolderName"));
    include_->setObjectName(QStringLiteral("edIncludeMask"));
    exclude_->setObjectName(QStringLiteral("edExcludeMask"));
    archiveName_->setObjectName(QStringLiteral("edArchiveName"));
    destination_->setObjectName(QStringLiteral("edDestinationFolder"));
    incremental_->setObjectName(QStringLiteral("chkIncremental"));

    const FolderOptionsValues values = FolderOptionsFromEntry(entry);
    include_->setText(Q(values.FileMask));
    exclude_->setText(Q(values.ExcludeMask));
    archiveName_->setText(Q(values.ArchiveName));
    destination_->setText(Q(values.DestinationFolder));
    incremental_->setChecked(values.Attributes.Incremental);

    auto* excludeRow = new QHBoxLayout();
    // Stretch 1 gives the edit field all spare width, while the button keeps its natural size.
    excludeRow->addWidget(exclude_, 1);
    auto* excludeButton = new QToolButton(this);
    excludeButton->setObjectName(QStringLiteral("btnExcludeFolder"));
    excludeButton->setText(QStringLiteral("Exclude folder..."));
    excludeRow->addWidget(excludeButton);
    connect(excludeButton, &QToolButton::clicked, this, &FolderOptionsDialog::ExcludeFolder);

    auto* destinationRow = new QHBoxLayout();
    destinationRow->addWidget(destination_, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("btnDestinationFolder"));
    browse->setText(QStringLiteral("..."));
    destinationRow->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, &FolderOptionsDialog::BrowseDestination);
    auto* addDate = new QToolButton(this);
    addDate->setObjectName(QStringLiteral("btnAddDate"));
    addDate->setText(QStringLiteral("%date%"));
    // The button has no action of its own, so a plain click opens the menu at once.
    addDate->setPopupMode(QToolButton::InstantPopup);
    auto* variables = new QMenu(addDate);
    variables->setObjectName(QStringLiteral("pmVariables"));
    QAction* actAddDate = variables->addAction(QStringLiteral("Append %date%"));
    actAddDate->setObjectName(QStringLiteral("actAddDate"));
    QAction* actBackslashDate = variables->addAction(QStringLiteral("Append /%date%"));
    actBackslashDate->setObjectName(QStringLiteral("actBackslashDate"));
    connect(actAddDate, &QAction::triggered, this, [this] {
        // Works on the text in the field at the moment of the click, so typing not yet confirmed
        // is kept and extended.
        destination_->setText(Q(AppendDateMarker(destination_->text().toStdString())));
    });
    connect(actBackslashDate, &QAction::triggered, this, [this] {
        destination_->setText(Q(AppendDelimiterDateMarker(destination_->text().toStdString())));
    });
    addDate->setMenu(variables);
    destinationRow->addWidget(addDate);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Folder:"), folderName_);
    // Rows that pass the edit itself make it the buddy of the label, so Alt+N and Alt+A move the
    // focus there. Rows that pass a layout get no buddy, and their captions have no mnemonic.
    form->addRow(QStringLiteral("I&nclude mask:"), include_);
    form->addRow(QStringLiteral("Exclude mask:"), excludeRow);
    form->addRow(QStringLiteral("&Archive name:"), archiveName_);
    form->addRow(QStringLiteral("Destination folder:"), destinationRow);

    // The position in these arrays is also the index into groups_ and Attributes.Choice, so a
    // change of order here would attach the stored choices to the wrong attribute.
    const char* titles[4] = {"Read-only", "Hidden", "System", "Archive"};
    const char* names[4] = {"rgReadOnly", "rgHidden", "rgSystem", "rgArchive"};
    auto* attributes = new QHBoxLayout();
    for (int letter = 0; letter < 4; ++letter) {
        auto* box = new QGroupBox(QString::fromLatin1(titles[letter]), this);
        box->setObjectName(QString::fromLatin1(names[letter]));
        auto* boxLayout = new QVBoxLayout(box);
        groups_[letter] = new QButtonGroup(box);
        const char* choices[3] = {"Must have", "Must not have", "Either"};
        for (int choice = 0; choice < 3; ++choice) {
            auto* radio = new QRadioButton(QString::fromLatin1(choices[choice]), box);
            // The button's id is the choice number itself: 0 must have, 1 must not have, 2 either.
            // A stored Choice[3] of 1 therefore checks "Must not have" in the Archive box, and
            // Values gets the same 1 back from checkedId.
            groups_[letter]->addButton(radio, choice);
            boxLayout->addWidget(radio);
        }
        const int chosen = values.Attributes.Choice[static_cast<size_t>(letter)];
        // A stored number outside 0 to 2 has no button, so the lookup gives null and the group
        // starts with nothing checked.
        if (QAbstractButton* b = groups_[letter]->button(chosen)) {
            b->setChecked(true);
        }
        attributes->addWidget(box);
    }
    // Incremental archiving decides by the archive attribute alone.
    auto applyIncremental = [this](bool on) {
        // Only the enabled state changes. The checked buttons stay as they are, so Values still
        // returns the choices, and unticking the box brings them back into use.
        for (QButtonGroup* g : groups_) {
            for (QAbstractButton* b : g->buttons()) {
                b->setEnabled(!on);
            }
        }
    };
    connect(incremental_, &QCheckBox::toggled, this, applyIncremental);
    // The stored tick was set before the signal was connected, so the starting state has to be
    // applied by hand.
    applyIncremental(incremental_->isChecked());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(attributes);
    layout->addWidget(incremental_);
    layout->addWidget(buttons);
    // Comes last because the height hint depends on the finished layout; only the width is fixed.
    resize(620, sizeHint().height());
}

FolderOptionsValues FolderOptionsDialog::Values() const {
    FolderOptionsValues values;
    values.FileMask = include_->text().toStdString();
    values.ExcludeMask = exclude_->text().toStdString();
    values.ArchiveName = archiveName_->text().toStdString();
    values.DestinationFolder = destination_->text().toStdString();
    values.Attributes.Incremental = incremental_->isChecked();
    for (int letter = 0; letter < 4; ++letter) {
        // checkedId is -1 for a group without a checked button, which would not be a valid choice
        // number.
        const int chosen = groups_[letter]->checkedId();
        values.Attributes.Choice[static_cast<size_t>(letter)] = chosen < 0 ? 0 : chosen;
    }
    return values;
}

void FolderOptionsDialog::BrowseDestination() {
    const QString chosen =
        chooseFolder_(QStringLiteral("Destination folder"), destination_->text());
    // An empty answer means the chooser was cancelled, and the destination typed so far stays.
    if (!chosen.isEmpty()) {
        destination_->setText(chosen);
    }
}

void FolderOptionsDialog::ExcludeFolder() {
    // The chooser starts at the entry's own folder, not at anything read from the mask field.
    const QString chosen = chooseFolder_(QStringLiteral("Folder to exclude"), Q(entry_.Folder));
    if (!chosen.isEmpty()) {
        // The present mask text goes in with the chosen folder, so unsaved edits to the mask take
        // part in the result.
        exclude_->setText(
            Q(AddExcludedFolder(exclude_->text().toStdString(), chosen.toStdString())));
    }
}

}  // namespace tarvelo::gui
