// FolderListView: drops and keys of the folder list.
#include "gui/folder_list_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace tarvelo::gui {

namespace {

// Turns input on the folder list into signals and leaves the entries themselves alone. The three
// drag handlers rely on LocalPaths, which gives an empty list for missing data, data without URLs
// or URLs that are all remote, and they refuse the drag in those cases. Delete, F2, Enter and a
// double-click on a row become requests for whoever is connected. SelectedRows and SelectRows
// translate between the view's selection and plain row numbers.
QStringList LocalPaths(const QMimeData* mime) {
    QStringList paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        // A mixed drop keeps its local part: one file URL and one web URL give a single path.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

}  // namespace

FolderListView::FolderListView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("lvFolders"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing in place is off because F2 and double-clicks are sent out as requests instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // namesDropped carries paths but no row, so a line marking a drop position would mean nothing.
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
}

std::vector<size_t> FolderListView::SelectedRows() const {
    std::vector<size_t> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(static_cast<size_t>(index.row()));
    }
    // The selection model promises no order, and rows picked with Ctrl may come as 5, 2; sorting
    // gives 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FolderListView::SelectRows(const std::vector<size_t>& rows) {
    if (selectionModel() == nullptr || model() == nullptr) {
        return;
    }
    QItemSelection selection;
    for (size_t row : rows) {
        const QModelIndex first = model()->index(static_cast<int>(row), 0);
        // Each range spans all columns because selectedRows() reports only rows that are selected
        // in full.
        const QModelIndex last = model()->index(static_cast<int>(row), model()->columnCount() - 1);
        selection.select(first, last);
    }
    // The rows are applied in one step, replacing the old selection; an empty vector therefore
    // clears it.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        // The first row given becomes the current one. NoUpdate leaves the selection alone, where
        // the view's own setCurrentIndex would reduce it to that row.
        selectionModel()->setCurrentIndex(model()->index(static_cast<int>(rows.front()), 0),
                                          QItemSelectionModel::NoUpdate);
    }
}

void FolderListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FolderListView::dragMoveEvent(QDragMoveEvent* event) {
    // The base class would ask the model whether it takes a drop at this spot; here the dragged
    // data alone decides.
    if (!LocalPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FolderListView::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    // The base class is not called, so the drop never reaches the model and the signal is its
    // whole effect.
    event->acceptProposedAction();
    Q_EMIT namesDropped(paths);
}

void FolderListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // The request goes out even with nothing selected, so the receiver has to check the
        // selection.
        Q_EMIT deleteRequested();
        return;
    }
    if (event->key() == Qt::Key_F2) {
        Q_EMIT editRequested(true);
        return;
    }
    // Qt reports the main key as Return and the keypad key as Enter.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT editRequested(false);
        return;
    }
    // The modifiers must be exactly Ctrl; Ctrl+Shift+A falls through to the base class.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        selectAll();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FolderListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on the empty area below the rows has no valid index and makes no edit
    // request.
    if (indexAt(event->position().toPoint()).isValid()) {
        Q_EMIT editRequested(false);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

}  // namespace tarvelo::gui
