// MultiEditDialog (TfrmMultiEdit): edits the archive names, destinations and masks of many
// folder entries at once over a preview; OK writes each preview row back to its own entry.
#pragma once

#include <QDialog>
#include <functional>

#include "folderlist/folder_list_ops.h"
#include "folderlist/multi_edit_preview.h"

class QCheckBox;
class QComboBox;
class QToolButton;
class QTreeWidget;

namespace tarvelo::gui {

class MultiEditDialog : public QDialog {
    Q_OBJECT
  public:
    // Asks for a destination folder (the recent ones offered first); empty when cancelled.
    using DestinationChooser = std::function<QString(const QStringList& recent)>;

    // Takes the entries of `profile` as MultiEditPreview does; `settings` gives the recent
    // destinations and the naming rules, and a browsed folder joins its FolderMRU.
    MultiEditDialog(Profile& profile, const std::vector<size_t>& selected, Settings& settings,
                    DestinationChooser chooseDestination, QWidget* parent);

    const MultiEditPreview& Preview() const { return preview_; }

    QComboBox* ArchiveChoiceBox() const { return cbArchiveName_; }
    QComboBox* ArchiveNameBox() const { return cbArchiveNameList_; }
    QComboBox* DestinationChoiceBox() const { return cbDestinationFolder_; }
    QComboBox* DestinationBox() const { return cbDestinationFolderList_; }
    QCheckBox* IncludeMasksCheck() const { return chkIncludeMasks_; }
    QComboBox* IncludeMasksBox() const { return cbIncludeMasksList_; }
    QCheckBox* ExcludeMasksCheck() const { return chkExcludeMasks_; }
    QComboBox* ExcludeMasksBox() const { return cbExcludeMasksList_; }
    QTreeWidget* PreviewList() const { return lvPreview_; }

    // The preview's column-header click: sorts by that column, the direction flipping per column.
    void SortPreview(int column);
    void ResetColumns();

    // OK: every row into its entry, counted as one change.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // A previous or next button stepping one of the two choices through the core.
    QToolButton* MakeStepButton(const char* name, const QString& hint, bool next,
                                void (MultiEditPreview::*step)());
    void ArchiveChoiceChanged();
    void DestinationChoiceChanged();
    void MasksChanged();
    void Browse();
    // Puts the core's destination text back into its box after a date marker.
    void ShowDestinationText();
    void ShowRows();

    Profile& profile_;
    Settings& settings_;
    DestinationChooser chooseDestination_;
    MultiEditPreview preview_;
    ColumnSorter sorter_{5};
    bool shown_ = false;
    QComboBox* cbArchiveName_;
    QComboBox* cbArchiveNameList_;
    QComboBox* cbDestinationFolder_;
    QComboBox* cbDestinationFolderList_;
    QToolButton* btnDestinationFolder_ = nullptr;
    QToolButton* btnAddDate_ = nullptr;
    QCheckBox* chkIncludeMasks_;
    QComboBox* cbIncludeMasksList_;
    QCheckBox* chkExcludeMasks_;
    QComboBox* cbExcludeMasksList_;
    QTreeWidget* lvPreview_;
};

}  // namespace tarvelo::gui
