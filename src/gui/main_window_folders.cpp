// MainWindow: editing the folder list: adding from the explorer and by drops, the folder
// options dialog, deleting, activation, locating and sorting.
#include <QAction>
#include <QDir>
#include <memory>

#include "folderlist/folder_options.h"
#include "gui/countdown_box.h"
#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_model.h"
#include "gui/folder_options_dialog.h"
#include "gui/folder_page.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/multi_edit_dialog.h"
#include "run/run_host.h"

namespace tarvelo::gui {

// Changes the folder list in profile_ from the window's commands. A typical command reads the
// selected rows or the explorer's folder, lets a free function edit the profile, and tells model_
// to refresh only if that function reports a change. Additions also need a destination:
// Destination() turns the checked menu action into a choice, testing source, parent and prompt in
// that order and falling back to Default, while DestinationChooser() supplies the callback for
// asking the user. Row numbers are indexes into profile_.Entries, so list, model and profile must
// stay in the same order.
DestinationChoice MainWindow::Destination() const {
    if (actions_->actSourceFolder->isChecked()) {
        return DestinationChoice::SourceFolder;
    }
    if (actions_->actParentFolder->isChecked()) {
        return DestinationChoice::ParentFolder;
    }
    if (actions_->actPromptForFolder->isChecked()) {
        return DestinationChoice::PromptForFolder;
    }
    return DestinationChoice::Default;
}

FolderChooser MainWindow::DestinationChooser() {
    return [this](const std::vector<std::string>& recent) {
        QStringList list;
        for (const std::string& folder : recent) {
            list << QString::fromStdString(folder);
        }
        // No one may be there to answer: the browser closes by itself, adding nothing.
        std::unique_ptr<ModalCountdown> countdown;
        if (Unattended()) {
            countdown =
                std::make_unique<ModalCountdown>(BoxSeconds(run::kQuestionTimeoutSeconds), this);
        }
        return options_.services.chooseDestination(this, list).toStdString();
    };
}

// Reloads the model but keeps the selection by row number, so the selected rows are read before
// the reload. Numbers past the new end are dropped: with rows 1 and 4 selected and three entries
// left, row 1 is selected again.
void MainWindow::ReloadList() {
    const std::vector<size_t> selected = folderPage_->List()->SelectedRows();
    model_->Reload();
    std::vector<size_t> kept;
    for (size_t row : selected) {
        if (row < profile_.Entries.size()) {
            kept.push_back(row);
        }
    }
    folderPage_->List()->SelectRows(kept);
}

void MainWindow::AddSelectedFolder() {
    const QString folder = folderPage_->Explorer()->SelectedFolder();
    if (folder.isEmpty()) {
        return;
    }
    // The qualifier is needed: inside this class the plain name finds the member function, which
    // hides the free one.
    if (tarvelo::AddSelectedFolder(profile_, folder.toStdString(), Destination(), settings_.Values,
                                   DestinationChooser())) {
        model_->Reload();
        // The new entry is expected at the end of the list, so with four entries after the
        // addition row 3 is selected.
        folderPage_->List()->SelectRows({profile_.Entries.size() - 1});
    }
}

void MainWindow::AddSubFolders() {
    AddSubFoldersOf(folderPage_->Explorer()->SelectedFolder(), std::nullopt);
}

int MainWindow::AddSubFoldersOf(const QString& path, const std::optional<AddModes>& modes) {
    if (path.isEmpty()) {
        return 0;
    }
    // A destination given by the caller (source, parent or a folder) settles it: no browser.
    const DestinationChoice choice = modes && modes->Mode != kDestinationLastChosen
                                         ? DestinationChoice::SourceFolder
                                         : Destination();
    const int added = AddAllSubFoldersOf(profile_, path.toStdString(), choice, settings_.Values,
                                         DestinationChooser(), modes);
    if (added > 0) {
        model_->Reload();
    }
    return added;
}

void MainWindow::DropNames(const QStringList& names) {
    if (Running()) {
        return;
    }
    std::vector<std::string> paths;
    for (const QString& name : names) {
        paths.push_back(name.toStdString());
    }
    // A profile among the dropped names takes precedence: it is loaded and the other names are
    // ignored.
    if (const std::optional<std::string> profileFile = DroppedProfile(paths)) {
        LoadProfile(QString::fromStdString(*profileFile));
        return;
    }
    // The old size marks where the additions begin. With 3 entries before and 5 after, rows 3 and
    // 4 are selected.
    const size_t before = profile_.Entries.size();
    if (AddDroppedFolders(profile_, paths, Destination(), settings_.Values, DestinationChooser()) >
        0) {
        model_->Reload();
        std::vector<size_t> rows;
        for (size_t row = before; row < profile_.Entries.size(); ++row) {
            rows.push_back(row);
        }
        folderPage_->List()->SelectRows(rows);
    }
}

// When a single selection is not required, the first of several selected rows is edited.
void MainWindow::EditFolder(bool needsSingleSelection) {
    if (Running()) {
        return;
    }
    const std::vector<size_t> rows = folderPage_->List()->SelectedRows();
    if (rows.empty() || (needsSingleSelection && rows.size() != 1)) {
        return;
    }
    const size_t row = rows.front();
    FolderOptionsDialog dialog(
        profile_.Entries[row],
        [this](const QString& title, const QString& start) {
            return options_.services.chooseFolder(this, title, start);
        },
        this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Reached only after the dialog was accepted, so cancelling never applies its values. Row
    // count and order stay the same, so refreshing one row and the details is enough.
    ApplyFolderOptions(profile_, row, dialog.Values());
    model_->RowChanged(static_cast<int>(row));
    folderPage_->RefreshDetails();
}

void MainWindow::EditAllFolders() {
    if (Running() || profile_.Entries.empty()) {
        return;
    }
    MultiEditDialog dialog(
        profile_, folderPage_->List()->SelectedRows(), settings_.Values,
        [this](const QStringList& recent) {
            return options_.services.chooseDestination(this, recent);
        },
        this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    model_->Reload();
    folderPage_->RefreshDetails();
}

void MainWindow::DeleteSelected() {
    if (Running()) {
        return;
    }
    const std::vector<size_t> rows = folderPage_->List()->SelectedRows();
    if (!DeleteEntries(profile_, rows).empty()) {
        model_->Reload();
    }
}

void MainWindow::RemoveInvalid() {
    if (!RemoveInvalidEntries(profile_).empty()) {
        model_->Reload();
    }
}

void MainWindow::LocateFolder() {
    const std::vector<size_t> rows = folderPage_->List()->SelectedRows();
    if (rows.size() != 1) {
        return;
    }
    if (folderPage_->Explorer()->SelectFolder(
            QString::fromStdString(profile_.Entries[rows.front()].Folder))) {
        folderPage_->Explorer()->FocusTree();
    }
}

void MainWindow::ActivateEntries(Activation what) {
    for (size_t row : Activate(profile_, what, folderPage_->List()->SelectedRows())) {
        model_->RowChanged(static_cast<int>(row));
    }
}

void MainWindow::SortByColumn(int column) {
    if (Running() || column < 0 || column >= kFolderColumnCount) {
        return;
    }
    // Click comes after the guards, so a refused click leaves the sorter's state alone. Its one
    // result drives both the sort and the indicator, which keeps them in agreement.
    const bool ascending = sorter_.Click(column);
    SortEntries(profile_.Entries, column, ascending);
    model_->Reload();
    folderPage_->ShowSortIndicator(column, ascending);
}

}  // namespace tarvelo::gui
