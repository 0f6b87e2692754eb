// ExplorerPane: folder tree and file list over QFileSystemModel.
#include "gui/explorer_pane.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarvelo::gui {

// Shows a folder tree above the files of its current folder. The tree and the file views use
// separate models, so re-rooting the files leaves the tree alone. Each change of the tree's
// current folder, by the user or through SelectFolder, runs one handler that calls ShowFilesOf and
// emits folderSelected. Both file views share files_, and SetViewStyle only chooses which of them
// is in front and how the list is laid out.
ExplorerPane::ExplorerPane(QWidget* parent)
    : QWidget(parent),
      folders_(new QFileSystemModel(this)),
      files_(new QFileSystemModel(this)),
      tree_(new QTreeView(this)),
      fileViews_(new QStackedWidget(this)),
      list_(new QListView(this)),
      details_(new QTreeView(this)),
      splitter_(new QSplitter(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("pnlShell"));
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    folders_->setRootPath(QDir::rootPath());
    folders_->setReadOnly(true);
    files_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    files_->setReadOnly(true);

    tree_->setObjectName(QStringLiteral("FolderList"));
    tree_->setModel(folders_);
    // Leaves only the name column. It has to come after setModel, since the header has no columns
    // to hide before that.
    for (int column = 1; column < folders_->columnCount(); ++column) {
        tree_->hideColumn(column);
    }
    tree_->setHeaderHidden(true);
    tree_->setDragEnabled(true);
    tree_->setDragDropMode(QAbstractItemView::DragOnly);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);

    list_->setObjectName(QStringLiteral("ShellList"));
    details_->setObjectName(QStringLiteral("ShellListDetails"));
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(details_)}) {
        // Sharing one model means a change of style needs no second reading of the folder. Each
        // view still has its own selection, which does not carry over.
        view->setModel(files_);
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    fileViews_->addWidget(list_);
    fileViews_->addWidget(details_);

    splitter_->setObjectName(QStringLiteral("SplitterView"));
    splitter_->addWidget(tree_);
    splitter_->addWidget(fileViews_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    // Must follow setModel, which gives the tree a new selection model; a connection made earlier
    // would be to another object or to none.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const QString path = folders_->filePath(current);
                ShowFilesOf(path);
                Q_EMIT folderSelected(path);
            });
    // The model reads folders in the background: bring the selection into view once its
    // folder has been read.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, &ExplorerPane::ShowSelection);
    // style_ already holds LargeIcons, but the list gets its icon and grid sizes only through this
    // call.
    SetViewStyle(ViewStyle::LargeIcons);
}

QString ExplorerPane::SelectedFolder() const {
    const QModelIndex current = tree_->currentIndex();
    return current.isValid() ? folders_->filePath(current) : QString();
}

bool ExplorerPane::SelectFolder(const QString& path) {
    const QFileInfo info(path);
    // The empty path is refused before it can be made absolute. A path to a file fails isDir() and
    // is refused as well.
    if (path.isEmpty() || !info.isDir()) {
        return false;
    }
    const QModelIndex index = folders_->index(info.absoluteFilePath());
    if (!index.isValid()) {
        return false;
    }
    // Runs the currentChanged handler at once, so the file list is switched and folderSelected
    // emitted before this method returns. Selecting the folder that is already current emits
    // nothing.
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    tree_->expand(index);
    return true;
}

// Runs after each folder the tree's model finishes reading. Rows that arrive late push the
// selected one out of place, so the scroll done in SelectFolder has to be repeated.
void ExplorerPane::ShowSelection() {
    const QModelIndex current = tree_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    // Climbs from the selected folder to the top; the walk ends at the invalid index above the
    // root.
    for (QModelIndex parent = current.parent(); parent.isValid(); parent = parent.parent()) {
        tree_->expand(parent);
    }
    tree_->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void ExplorerPane::FocusTree() {
    tree_->setFocus();
}

// Both views get the new root, including the hidden one, so it shows the right folder when
// SetViewStyle brings it forward.
void ExplorerPane::ShowFilesOf(const QString& path) {
    const QModelIndex root = files_->setRootPath(path);
    list_->setRootIndex(root);
    details_->setRootIndex(root);
}

void ExplorerPane::SetViewStyle(ViewStyle style) {
    style_ = style;
    if (style == ViewStyle::Details) {
        fileViews_->setCurrentWidget(details_);
        return;
    }
    fileViews_->setCurrentWidget(list_);
    switch (style) {
        case ViewStyle::LargeIcons:
            list_->setViewMode(QListView::IconMode);
            list_->setIconSize(QSize(32, 32));
            list_->setGridSize(QSize(88, 64));
            list_->setWordWrap(true);
            break;
        case ViewStyle::SmallItems:
            list_->setViewMode(QListView::ListMode);
            // Fills rows from left to right, where the List style below fills columns from top to
            // bottom.
            list_->setFlow(QListView::LeftToRight);
            list_->setWrapping(true);
            list_->setIconSize(QSize(16, 16));
            list_->setGridSize(QSize(120, 22));
            break;
        case ViewStyle::List:
        case ViewStyle::Details:
            list_->setViewMode(QListView::ListMode);
            list_->setFlow(QListView::TopToBottom);
            list_->setWrapping(true);
            list_->setIconSize(QSize(16, 16));
            // An empty size switches off the fixed grid that another style may have set, so
            // columns follow the length of the names.
            list_->setGridSize(QSize());
            break;
    }
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
}

int ExplorerPane::FileListHeight() const {
    return splitter_->sizes().value(1);
}

void ExplorerPane::SetFileListHeight(int height) {
    // The panes share what the handle leaves: the splitter's own height would hand the handle's
    // pixels out again and shrink the list a little at every start.
    const QList<int> sizes = splitter_->sizes();
    // With panes of 440 and 150, asking for 200 gives 390 and 200, the same 590 in total.
    const int panes = sizes.value(0) + sizes.value(1);
    // Before the first layout both sizes are 0. Four times the height then stands in for the
    // total, which makes the list a quarter: 150 gives 450 and 150, and the splitter scales that
    // ratio to its real size.
    const int total = panes > 0 ? panes : height * 4;
    splitter_->setSizes({std::max(0, total - height), height});
}

// Roots the file views at the selected folder again without emitting folderSelected. With nothing
// selected they stay as they are.
void ExplorerPane::Refresh() {
    const QString selected = SelectedFolder();
    if (!selected.isEmpty()) {
        ShowFilesOf(selected);
    }
}

}  // namespace tarvelo::gui
