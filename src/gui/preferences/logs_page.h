// LogsPage (tsLogs): whether each run's log is kept in a dated file of its own, and the folder
// those files go to.
#pragma once

#include "gui/preferences/preferences_page.h"
#include "gui/preferences/preferences_services.h"

class QCheckBox;

namespace tarvelo::gui {

class PathField;

class LogsPage : public PreferencesPage {
    Q_OBJECT
  public:
    LogsPage(const PreferencesServices& services, QWidget* parent);

    void ShowSettings(const Settings& settings) override;
    void CollectSettings(Settings& edited) const override;

  private:
    QCheckBox* saveLogs_;
    PathField* folder_;
};

}  // namespace tarvelo::gui
