// MaskEditorDialog (TfrmFileMaskEditor): edits one clear-files rule: the folder with its browse
// button, the mask, and an optional age limit in days. OK runs the rule's checks and shows the
// first failure as a warning, keeping the dialog open.
#pragma once

#include <QDialog>
#include <functional>

#include "profile/clear_files_list.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tarvelo::gui {

class MaskEditorDialog : public QDialog {
    Q_OBJECT
  public:
    // Chooses a folder starting at the given one; empty when cancelled.
    using FolderChooser = std::function<QString(const QString& start)>;

    MaskEditorDialog(const ClearFilesEditorValues& values, FolderChooser chooseFolder,
                     QWidget* parent);

    ClearFilesEditorValues Values() const;

    QLineEdit* FolderEdit() const { return folder_; }
    QLineEdit* MaskEdit() const { return mask_; }
    QCheckBox* DaysBox() const { return daysChecked_; }
    QSpinBox* DaysEdit() const { return days_; }
    QToolButton* BrowseButton() const { return browse_; }
    QPushButton* OkButton() const { return ok_; }

    // actOKExecute: closes with OK once the checks pass; otherwise warns and stays open.
    void AcceptEdits();

  private:
    void Browse();

    FolderChooser chooseFolder_;
    QLineEdit* folder_;
    QToolButton* browse_;
    QLineEdit* mask_;
    QCheckBox* daysChecked_;
    QSpinBox* days_;
    QPushButton* ok_;
};

}  // namespace tarvelo::gui
