// FolderPage: pnlSelectFolders: the explorer pane on the left, the folder list and the details
// of the selected entry on the right, split by SplitterTree.
#pragma once

#include <QWidget>

#include "profile/profile.h"

class QLabel;
class QSplitter;

namespace tarvelo::gui {

class ExplorerPane;
class FolderListView;
class FolderModel;

class FolderPage : public QWidget {
    Q_OBJECT
  public:
    FolderPage(Profile& profile, FolderModel* model, QWidget* parent);

    ExplorerPane* Explorer() const { return explorer_; }
    FolderListView* List() const { return list_; }

    // Shows the details labels for exactly one selected entry, hides them otherwise.
    void RefreshDetails();
    // Column reset: seven columns with widths as fractions of the list width, the "Folder name"
    // column then widened for its paths.
    void ResetColumns();
    // Widens the "Folder name" column to show its paths (up to 40% of the list); also after a
    // new list is loaded.
    void WidenFolderColumn();
    // The sort indicator of the clicked column (ascending arrow after an ascending sort).
    void ShowSortIndicator(int column, bool ascending);

    // Width of the explorer pane (the VerticalSplitter setting).
    int ExplorerWidth() const;
    void SetExplorerWidth(int width);
    // Reposition panes: the explorer a quarter of the page's width, its file list a quarter of
    // the page's height; the columns reset.
    void RepositionPanes();

    bool DetailsVisible() const;
    QString DetailsText(int line) const;

  private:
    Profile& profile_;
    FolderModel* model_;
    ExplorerPane* explorer_;
    FolderListView* list_;
    QSplitter* splitter_;
    QLabel* captions_[3];
    QLabel* values_[3];
};

}  // namespace tarvelo::gui
