// FolderListView: the view lvFolders: accepts dropped folders and profiles (text/uri-list from
// the explorer pane or the desktop's file manager) and turns its keys into requests.
#pragma once

#include <QStringList>
#include <QTreeView>

namespace tarvelo::gui {

class FolderListView : public QTreeView {
    Q_OBJECT
  public:
    explicit FolderListView(QWidget* parent);

    // The selected rows, in list order.
    std::vector<size_t> SelectedRows() const;
    void SelectRows(const std::vector<size_t>& rows);

  Q_SIGNALS:
    void namesDropped(const QStringList& localPaths);
    void deleteRequested();
    // F2: edit when exactly one entry is selected; Enter and double-click: when any is.
    void editRequested(bool needsSingleSelection);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace tarvelo::gui
