// GeneralPage (tsGeneral): the folder the explorer starts in, the save-changes question, the
// update check, and TLS for FTP uploads.
#pragma once

#include "gui/preferences/preferences_page.h"
#include "gui/preferences/preferences_services.h"

class QCheckBox;

namespace tarvelo::gui {

class PathField;

class GeneralPage : public PreferencesPage {
    Q_OBJECT
  public:
    GeneralPage(const PreferencesServices& services, QWidget* parent);

    void ShowSettings(const Settings& settings) override;
    void CollectSettings(Settings& edited) const override;

  private:
    PathField* startupFolder_;
    QCheckBox* disableProfileChanged_;
    QCheckBox* neverUpdate_;
    QCheckBox* ftpUseTLS_;
    QCheckBox* notifyOnSuccess_;
};

}  // namespace tarvelo::gui
