// BrowseFolderDialog (TfrmBrowseFolder): the destination browser: the recent destinations in an
// editable box above a folder tree, a Locate button that selects (or offers to create) the
// folder typed into the box.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QFileSystemModel;
class QTreeView;

namespace tarvelo::gui {

class BrowseFolderDialog : public QDialog {
    Q_OBJECT
  public:
    BrowseFolderDialog(const QStringList& recent, QWidget* parent);

    QString Folder() const;
    void SetFolder(const QString& folder);
    // Selects the box's folder in the tree, or offers to create it.
    void Locate();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QComboBox* favourites_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    bool located_ = false;
};

}  // namespace tarvelo::gui
