// ArchivingPage (pgArchiving): the archiver, compression, CPU priority, archive names and paths,
// empty folders and verification, and emptying or deleting the source folders after the run.
#pragma once

#include "gui/options/options_panel.h"

namespace tarvelo::gui {

class ArchivingPage : public OptionsPanel {
    Q_OBJECT
  public:
    ArchivingPage(Profile& profile, QWidget* parent);

  protected:
    void ApplyEnables(const OptionEnables& enables) override;

  private:
    QComboBox* format_;
    QComboBox* compression_;
    QComboBox* priority_;
    QCheckBox* appendDate_;
    QCheckBox* fullPath_;
    QCheckBox* minimize_;
    QCheckBox* storeEmptyFolders_;
    QCheckBox* verify_;
    QCheckBox* emptyFolders_;
    QCheckBox* deleteFolders_;
    QCheckBox* onlyIfSuccessful_;
};

}  // namespace tarvelo::gui
