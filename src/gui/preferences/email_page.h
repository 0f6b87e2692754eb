// EMailPage (tsEMail): the mail server the program's mail goes through: host, port, log-in with
// user and password, the sender address and TLS. The password is edited in a password field
// and never shown in clear.
#pragma once

#include "gui/preferences/preferences_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tarvelo::gui {

class EMailPage : public PreferencesPage {
    Q_OBJECT
  public:
    explicit EMailPage(QWidget* parent);

    void ShowSettings(const Settings& settings) override;
    void CollectSettings(Settings& edited) const override;

  private:
    QLineEdit* server_;
    QSpinBox* port_;
    QCheckBox* authenticate_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLabel* passwordNotStored_;
    QLineEdit* sender_;
    QCheckBox* useTLS_;
};

}  // namespace tarvelo::gui
