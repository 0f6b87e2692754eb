// EMailOptionsPage (pgEMail): e-mailing the run log and each archive, each to an address of its
// own; the mail server itself is set in Preferences.
#pragma once

#include "gui/options/options_panel.h"

namespace tarvelo::gui {

class EMailOptionsPage : public OptionsPanel {
    Q_OBJECT
  public:
    EMailOptionsPage(Profile& profile, QWidget* parent);

    QLineEdit* LogAddress() const { return logAddress_; }
    QLineEdit* ArchiveAddress() const { return archiveAddress_; }

  protected:
    void ApplyEnables(const OptionEnables& enables) override;

  private:
    QCheckBox* sendLog_;
    QLineEdit* logAddress_;
    QCheckBox* mailArchives_;
    QLineEdit* archiveAddress_;
};

}  // namespace tarvelo::gui
