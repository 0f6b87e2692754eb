// MainWindow: the profile's lifecycle: new, open, save, save as, the save question, the recent
// profiles and the profile defaults.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "gui/countdown_box.h"
#include "gui/folder_model.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/options/clear_files_page.h"
#include "gui/options/services_page.h"
#include "profile/profile_file.h"

namespace tarvelo::gui {

namespace {

// Replaces, saves and resets the window's profile and keeps the recent list in step. Opening and
// starting anew follow the same path: the save question, the free function that fills profile_, a
// fresh sorter, a model reload, and the change count set to zero last. The save commands end in
// SaveProfile, which reports errors and updates the caption. The recent paths live in settings_,
// and the menu is rebuilt from them after a change here.
const QString kProfileFilter = QStringLiteral("Tarvelo Profile (*.kvf)");

}  // namespace

// Returns whether the caller may go on with replacing the profile. Cancel is the one answer that
// gives false.
bool MainWindow::QuerySaveChanges() {
    switch (AskSaveChanges(this)) {
        case QMessageBox::Yes:
            // Cancelling Save As of an untitled profile still goes on.
            SaveProfileCommand();
            return true;
        case QMessageBox::Cancel:
            return false;
        default:
            return true;
    }
}

bool MainWindow::LoadProfile(const QString& fileName) {
    if (profile_.ShouldAskToSave(settings_.Values.DisableProfileChangedWarning) &&
        !QuerySaveChanges()) {
        return false;
    }
    std::string error;
    if (!tarvelo::LoadProfile(profile_, fileName.toStdString(),
                              FileNameRules::FromSettings(settings_.Values), error)) {
        ShowError(this, QString::fromStdString(error));
        return false;
    }
    sorter_ = ColumnSorter();
    model_->Reload();
    RefreshOptionPages();
    clearFilesPage_->ShowProfile();
    if (servicesPage_ != nullptr) {
        servicesPage_->ShowProfile();
    }
    profile_.SetChangeCount(0);
    ShowLastSuccess(true);
    return true;
}

bool MainWindow::SaveProfile(const QString& fileName, bool foldersOnly) {
    std::string error;
    if (!tarvelo::SaveProfile(profile_, fileName.toStdString(), foldersOnly, error)) {
        ShowError(this, QString::fromStdString(error));
        UpdateCaption();
        return false;
    }
    UpdateCaption();
    return true;
}

// An untitled profile has no path to write to, so it goes through Save As. Both ways save the full
// profile, not just the folders.
bool MainWindow::SaveProfileCommand() {
    if (profile_.IsUntitled()) {
        return SaveProfileAs();
    }
    return SaveProfile(QString::fromStdString(profile_.CurrentProfile), false);
}

bool MainWindow::SaveProfileAs() {
    QString chosen =
        options_.services.chooseSaveFile(this, QStringLiteral("Save profile as"), kProfileFilter);
    if (chosen.isEmpty()) {
        return false;
    }
    if (!chosen.endsWith(QStringLiteral(".kvf"), Qt::CaseInsensitive)) {
        // The dialog asked about the name as typed; the file written is another one.
        chosen += QStringLiteral(".kvf");
        if (QFileInfo::exists(chosen) &&
            QMessageBox::question(
                this, QStringLiteral("Confirm"),
                QStringLiteral("%1 already exists.\nDo you want to replace it?")
                    .arg(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath())),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            return false;
        }
    }
    const QString full = QFileInfo(chosen).absoluteFilePath();
    AddToProfileMRU(settings_.Values.ProfileMRU, full.toStdString());
    RebuildRecentMenu();
    profile_.CurrentProfile = full.toStdString();
    const bool saved = SaveProfile(full, false);
    ShowLastSuccess(false);
    return saved;
}

void MainWindow::OpenProfile() {
    const QString chosen =
        options_.services.chooseOpenFile(this, QStringLiteral("Open profile"), kProfileFilter);
    if (chosen.isEmpty()) {
        return;
    }
    const QString full = QFileInfo(chosen).absoluteFilePath();
    // The path stays in the recent list even when the save question cancels the open.
    AddToProfileMRU(settings_.Values.ProfileMRU, full.toStdString());
    RebuildRecentMenu();
    LoadProfile(full);
}

void MainWindow::NewProfile() {
    if (profile_.ShouldAskToSave(settings_.Values.DisableProfileChangedWarning) &&
        !QuerySaveChanges()) {
        return;
    }
    std::string error;
    if (!tarvelo::NewProfile(profile_, settings_.Store(), error)) {
        ShowError(this, QString::fromStdString(error));
        return;
    }
    sorter_ = ColumnSorter();
    model_->Reload();
    RefreshOptionPages();
    clearFilesPage_->ShowProfile();
    if (servicesPage_ != nullptr) {
        servicesPage_->ShowProfile();
    }
    ShowFolderPage();
    profile_.SetChangeCount(0);
    ShowLastSuccess(false);
}

void MainWindow::RebuildRecentMenu() {
    QMenu* menu = actions_->mnuRecent;
    // QMenu::clear deletes actions that the menu owns, so actClearMRU must belong to another
    // object to be added again below.
    menu->clear();
    int n = 0;
    for (const std::string& path : settings_.Values.ProfileMRU) {
        const QString file = QString::fromStdString(path);
        // Labels count from 1 and object names from 0: the first path becomes "&1 path" with the
        // name MRUItem0.
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(file));
        item->setObjectName(QStringLiteral("MRUItem%1").arg(n - 1));
        item->setStatusTip(QStringLiteral("Open ") + file);
        // Choosing an entry opens it without moving it.
        connect(item, &QAction::triggered, this, [this, file] { LoadProfile(file); });
    }
    if (n > 0) {
        menu->addSeparator();
    }
    menu->addAction(actions_->actClearMRU);
    // SetRunActionsEnabled applies the same condition when a run starts or ends, so the two must
    // change together.
    actions_->actClearMRU->setEnabled(n > 0 && !Running());
}

void MainWindow::ClearRecentList() {
    if (AskYesNo(this, QStringLiteral("Remove all entries from recent files list?"), false)) {
        settings_.Values.ProfileMRU.clear();
        // With the list empty, the rebuilt menu holds just the disabled clear action.
        RebuildRecentMenu();
    }
}

void MainWindow::LoadDefaults() {
    std::string error;
    if (!LoadProfileDefaults(profile_, settings_.Store(), error)) {
        ShowError(this, QString::fromStdString(error));
    }
    RefreshOptionPages();
}

// Two steps: the defaults go into the settings store, then the settings are saved. A message
// appears if the second step fails.
void MainWindow::SaveDefaults() {
    SaveProfileDefaults(profile_, settings_.Store());
    if (!settings_.Save()) {
        ShowError(this, QString::fromStdString(settings_.Error()));
    }
}

}  // namespace tarvelo::gui
