// FolderOptionsDialog (TfrmFolderOptions): edits one folder entry: masks, archive name,
// destination with its %date% menu, the four attribute groups and incremental archiving.
#pragma once

#include <QDialog>
#include <functional>

#include "folderlist/folder_options.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarvelo::gui {

class FolderOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    // Chooses a folder (title, start folder); empty when cancelled.
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;

    FolderOptionsDialog(const FolderEntry& entry, FolderChooser chooseFolder, QWidget* parent);

    // The values as the user left them (OK gives an unchosen attribute group choice 0).
    FolderOptionsValues Values() const;

    QLineEdit* IncludeEdit() const { return include_; }
    QLineEdit* ExcludeEdit() const { return exclude_; }
    QLineEdit* ArchiveNameEdit() const { return archiveName_; }
    QLineEdit* DestinationEdit() const { return destination_; }
    QCheckBox* IncrementalBox() const { return incremental_; }
    QButtonGroup* AttributeGroup(int letter) const { return groups_[letter]; }

  private:
    void BrowseDestination();
    void ExcludeFolder();

    FolderEntry entry_;
    FolderChooser chooseFolder_;
    QLabel* folderName_;
    QLineEdit* include_;
    QLineEdit* exclude_;
    QLineEdit* archiveName_;
    QLineEdit* destination_;
    QButtonGroup* groups_[4];
    QCheckBox* incremental_;
};

}  // namespace tarvelo::gui
