// FolderModel: the folder list lvFolders as a Qt model over the profile's entries: seven
// columns, the check mark of the first column being the entry's Active mark.
#pragma once

#include <QAbstractTableModel>

#include "profile/profile.h"

namespace tarvelo::gui {

class FolderModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    FolderModel(Profile& profile, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // After the entries changed as a whole (open, new, sort, delete, add).
    void Reload();
    // After one entry changed in place (edit, a finished entry of a run).
    void RowChanged(int row);
    // During a run the check marks cannot be changed.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  private:
    Profile& profile_;
    bool readOnly_ = false;
};

}  // namespace tarvelo::gui
