// ArchivingPage (pgArchiving): the archiver, compression, CPU priority, archive names and paths,
// empty folders and verification, emptying or deleting the source folders after the run, how
// many archives of each folder are kept and when the last successful backup counts as overdue.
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
    QSpinBox* keepGenerations_;
    QSpinBox* maxAgeDays_;
};

}  // namespace tarvelo::gui
