// ClearFilesPage (pgClearFiles): the profile's clear-files rules: the switch chkDeleteFiles,
// the rule list lvClearFiles, and adding, editing, deleting, loading and saving rules (".kvl"
// lists) through the popup menu pmClearFolders and the buttons beside the list.
#pragma once

#include <QWidget>
#include <vector>

#include "gui/window_services.h"
#include "profile/profile.h"

class QAction;
class QCheckBox;
class QTreeWidget;

namespace tarvelo::gui {

class ClearFilesPage : public QWidget {
    Q_OBJECT
  public:
    ClearFilesPage(Profile& profile, WindowServices services, QWidget* parent);

    // Shows the profile's switch and rules (after open and new).
    void ShowProfile();

    QCheckBox* DeleteFilesBox() const { return deleteFiles_; }
    QTreeWidget* List() const { return list_; }

    QAction* actClearFoldersAdd;
    QAction* actClearFoldersDelete;
    QAction* actClearFoldersOpen;
    QAction* actClearFoldersSave;

    // The handlers, for the actions and the list's double-click.
    void AddRule();
    void EditRule();
    void DeleteRules();
    void OpenList();
    void SaveList();

  private:
    std::vector<size_t> SelectedRows() const;
    void ShowRules();
    void UpdateActions();

    Profile& profile_;
    WindowServices services_;
    QCheckBox* deleteFiles_;
    QTreeWidget* list_;
};

}  // namespace tarvelo::gui
