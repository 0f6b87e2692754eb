// FtpOptionsPage (pgFTP): uploading the archives by FTP: the switch, a lookup of the saved sites
// that copies a site's fields into the profile, and the server, port, user, password and remote
// folder. The password is edited in a password field and never shown in clear.
#pragma once

#include "gui/options/options_panel.h"

class QLabel;

namespace tarvelo {
class FtpSiteTable;
}

namespace tarvelo::gui {

class FtpOptionsPage : public OptionsPanel {
    Q_OBJECT
  public:
    // `sites`: the saved FTP sites of the application, read each time the lookup is shown.
    FtpOptionsPage(Profile& profile, const FtpSiteTable& sites, QWidget* parent);

    // Fills the lookup with the names of the saved sites, in name order.
    void RefreshSites();

  protected:
    void ApplyEnables(const OptionEnables& enables) override;
    void ShowExtras() override;
    void showEvent(QShowEvent* event) override;

  private:
    void CopySite(const QString& name);

    const FtpSiteTable& sites_;
    QCheckBox* upload_;
    QComboBox* lookup_;
    QLineEdit* server_;
    QSpinBox* port_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* passwordNotStored_;
    QLineEdit* folder_;
};

}  // namespace tarvelo::gui
