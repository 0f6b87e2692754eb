// FolderModel: the folder list as a Qt model over the profile's entries.
#include "gui/folder_model.h"

#include "folderlist/folder_list_ops.h"

namespace tarvelo::gui {

// Serves the profile's entry vector to Qt views without keeping a copy: data reads the entry at
// the moment of the call, and setData writes the tick straight back into it. Row numbers are
// vector indexes, so code that alters the entries elsewhere has to call Reload or RowChanged
// afterwards, or attached views keep showing the old state. The read-only switch acts in two
// places: flags hides the ability to tick, and setData refuses the write.
FolderModel::FolderModel(Profile& profile, QObject* parent)
    : QAbstractTableModel(parent), profile_(profile) {}

int FolderModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children, hence 0.
    return parent.isValid() ? 0 : static_cast<int>(profile_.Entries.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFolderColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    // The row test stops an index taken before the list shrank from reading past the vector.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const FolderEntry& entry = profile_.Entries[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return QString::fromStdString(FolderColumnText(entry, index.column()));
    }
    if (role == Qt::CheckStateRole && index.column() == 0) {
        return entry.Active ? Qt::Checked : Qt::Unchecked;
    }
    return {};
}

bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (readOnly_ || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) {
        return false;
    }
    // Ticking an entry is activation, which is not an unsaved change.
    profile_.Entries[static_cast<size_t>(index.row())].Active =
        value.toInt() == static_cast<int>(Qt::Checked);
    // Naming the role tells views that the texts did not change.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kFolderColumnCount) {
        return QString::fromLatin1(kFolderColumnCaptions[static_cast<size_t>(section)]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0 && !readOnly_) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

void FolderModel::Reload() {
    // The entries have already changed, so nothing stands between the two calls; the pair makes
    // views drop their indexes and read everything again.
    beginResetModel();
    endResetModel();
}

void FolderModel::RowChanged(int row) {
    if (row >= 0 && row < rowCount()) {
        // Without a role list the signal covers texts and tick alike.
        Q_EMIT dataChanged(index(row, 0), index(row, kFolderColumnCount - 1));
    }
}

}  // namespace tarvelo::gui
