// ArchivingPage: the archiving options of a profile.
#include "gui/options/archiving_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "run/archiver_command_line.h"

namespace tarvelo::gui {

namespace {

QCheckBox* Check(const char* name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QComboBox* Choice(const char* name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QSpinBox* Count(const char* name, int low, int high, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    return spin;
}

}  // namespace

ArchivingPage::ArchivingPage(Profile& profile, QWidget* parent) : OptionsPanel(profile, parent) {
    // The archiver's text is the one the run log names.
    QStringList archivers;
    for (int i = kFormatBuiltInZip; i <= kFormatWinZip; ++i) {
        archivers << QString::fromStdString(
            run::ArchiverDisplayName(static_cast<run::ArchiverKind>(i)));
    }
    format_ = Choice("cbArchiveFormat", archivers, this);
    compression_ = Choice("cbCompressionLevel",
                          {QStringLiteral("None (store only)"), QStringLiteral("Fastest"),
                           QStringLiteral("Normal"), QStringLiteral("Maximum")},
                          this);
    priority_ = Choice("cbPriority",
                       {QStringLiteral("Idle"), QStringLiteral("Normal"), QStringLiteral("High"),
                        QStringLiteral("Real time")},
                       this);
    appendDate_ = Check("chkAppendDate", QStringLiteral("Append the &date to archive names"), this);
    fullPath_ = Check("chkAlwaysFullPath", QStringLiteral("Always store &absolute paths"), this);
    minimize_ = Check("chkMinimize", QStringLiteral("Start external archivers &minimised"), this);
    storeEmptyFolders_ =
        Check("chkStoreEmptyFolders", QStringLiteral("Store &empty folders"), this);
    verify_ = Check("chkVerifyArchives", QStringLiteral("&Test archives after archiving"), this);
    emptyFolders_ =
        Check("chEmptyFolders",
              QStringLiteral("Empty the source folders (delete every &file in them)"), this);
    deleteFolders_ =
        Check("chkDeleteFolders", QStringLiteral("Then &remove the source folders too"), this);
    onlyIfSuccessful_ = Check("chkDeleteOnlyIfSuccessful",
                              QStringLiteral("Only when the run had &no errors"), this);

    auto* archiver = new QGroupBox(QStringLiteral("Archiver"), this);
    auto* form = new QFormLayout(archiver);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("Archive &format:"), format_);
    form->addRow(QStringLiteral("&Compression:"), compression_);
    form->addRow(QStringLiteral("CPU &priority:"), priority_);
    auto* archives = new QGroupBox(QStringLiteral("Archives"), this);
    auto* archiveBoxes = new QVBoxLayout(archives);
    for (QCheckBox* box : {appendDate_, fullPath_, minimize_, storeEmptyFolders_, verify_}) {
        archiveBoxes->addWidget(box);
    }
    auto* sources = new QGroupBox(QStringLiteral("Source folders after the run"), this);
    auto* sourceBoxes = new QVBoxLayout(sources);
    sourceBoxes->addWidget(emptyFolders_);
    for (QCheckBox* box : {deleteFolders_, onlyIfSuccessful_}) {
        auto* indented = new QHBoxLayout();
        indented->addSpacing(20);
        indented->addWidget(box);
        sourceBoxes->addLayout(indented);
    }

    keepGenerations_ = Count("seKeepGenerations", 0, 9999, this);
    keepGenerations_->setSpecialValueText(QStringLiteral("all"));
    // Undated archives of a folder all have one name: each run replaces the last, and there is
    // nothing older to count. Destinations are per folder, so the count stays usable.
    const QString datedOnly = QStringLiteral(
        "Counts only dated archives: with \"Append the date to archive names\" on, or written "
        "to a destination that holds %date%. The older ones go after a good run of the folder.");
    keepGenerations_->setToolTip(datedOnly);
    maxAgeDays_ = Count("seMaxAgeDays", 1, 3650, this);
    maxAgeDays_->setToolTip(
        QStringLiteral("The status bar and tarvelo-run --status call the backup overdue then."));
    auto* datedNote = new QLabel(
        QStringLiteral("Only dated archives count: the date appended to their names, or %date% "
                       "in the destination."),
        this);
    datedNote->setObjectName(QStringLiteral("lblKeepGenerationsNote"));
    datedNote->setWordWrap(true);
    auto* older = new QGroupBox(QStringLiteral("Older archives and overdue backups"), this);
    // Both counts on one row, so that the page fits a window of 1024 x 768 without scrolling.
    auto* olderGrid = new QGridLayout(older);
    auto* keepLabel =
        new QLabel(QStringLiteral("&Keep the newest archives of each folder:"), older);
    keepLabel->setBuddy(keepGenerations_);
    auto* ageLabel = new QLabel(QStringLiteral("&Warn when no good backup for (days):"), older);
    ageLabel->setBuddy(maxAgeDays_);
    olderGrid->addWidget(keepLabel, 0, 0);
    olderGrid->addWidget(keepGenerations_, 0, 1);
    olderGrid->setColumnMinimumWidth(2, 24);
    olderGrid->addWidget(ageLabel, 0, 3);
    olderGrid->addWidget(maxAgeDays_, 0, 4);
    olderGrid->setColumnStretch(5, 1);
    olderGrid->addWidget(datedNote, 1, 0, 1, 6);

    auto* layout = new QVBoxLayout(this);
    // The Start button's row below gives the page room enough at its foot.
    QMargins margins = layout->contentsMargins();
    margins.setBottom(0);
    layout->setContentsMargins(margins);
    layout->addWidget(archiver);
    layout->addWidget(archives);
    layout->addWidget(sources);
    layout->addWidget(older);
    layout->addStretch(1);

    Bind(format_, &ProfileOptions::ArchiveFormat);
    Bind(compression_, &ProfileOptions::CompressionLevel);
    Bind(priority_, &ProfileOptions::CPUPriority);
    Bind(appendDate_, &ProfileOptions::AppendDateTime);
    Bind(fullPath_, &ProfileOptions::AlwaysSaveAbsolutePath);
    Bind(minimize_, &ProfileOptions::MinimizeExternalArchiver);
    Bind(storeEmptyFolders_, &ProfileOptions::StoreEmptyFolders);
    Bind(verify_, &ProfileOptions::VerifyArchives);
    Bind(emptyFolders_, &ProfileOptions::EmptyFolders);
    Bind(deleteFolders_, &ProfileOptions::DeleteFolders);
    Bind(onlyIfSuccessful_, &ProfileOptions::DeleteOnlyIfSuccessful);
    Bind(keepGenerations_, &Profile::KeepGenerations);
    Bind(maxAgeDays_, &Profile::MaxAgeDays);
}

void ArchivingPage::ApplyEnables(const OptionEnables& enables) {
    compression_->setEnabled(enables.CompressionLevel);
    minimize_->setEnabled(enables.MinimizeExternalArchiver);
    storeEmptyFolders_->setEnabled(enables.StoreEmptyFolders);
    verify_->setEnabled(enables.VerifyArchives);
    deleteFolders_->setEnabled(enables.DeleteFolders);
    onlyIfSuccessful_->setEnabled(enables.DeleteOnlyIfSuccessful);
}

}  // namespace tarvelo::gui
