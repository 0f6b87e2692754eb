// ExplorerPane: the integrated explorer: a folder tree (FolderList) above a file list (ShellList)
// with four view styles, split by SplitterView. Both drag their items as text/uri-list.
#pragma once

#include <QString>
#include <QWidget>

class QFileSystemModel;
class QListView;
class QSplitter;
class QStackedWidget;
class QTreeView;

namespace tarvelo::gui {

enum class ViewStyle { LargeIcons, SmallItems, List, Details };

class ExplorerPane : public QWidget {
    Q_OBJECT
  public:
    explicit ExplorerPane(QWidget* parent);

    // The folder selected in the tree (empty when none).
    QString SelectedFolder() const;
    // Selects `path` in the tree and shows it; false when it is not a folder.
    bool SelectFolder(const QString& path);
    void FocusTree();
    // Scrolls the tree to the selected folder, opening its parents.
    void ShowSelection();

    void SetViewStyle(ViewStyle style);
    ViewStyle Style() const { return style_; }

    // Height of the file list (the HorizontalSplitter setting).
    int FileListHeight() const;
    void SetFileListHeight(int height);
    void Refresh();

    QTreeView* Tree() const { return tree_; }

  Q_SIGNALS:
    void folderSelected(const QString& path);

  private:
    void ShowFilesOf(const QString& path);

    QFileSystemModel* folders_;
    QFileSystemModel* files_;
    QTreeView* tree_;
    QStackedWidget* fileViews_;
    QListView* list_;
    QTreeView* details_;
    QSplitter* splitter_;
    ViewStyle style_ = ViewStyle::LargeIcons;
};

}  // namespace tarvelo::gui
