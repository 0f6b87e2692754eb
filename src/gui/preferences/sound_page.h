// SoundPage (tsSound): the wave files played after a run without errors and after one with
// errors, each with a button that plays it.
#pragma once

#include "gui/preferences/preferences_page.h"
#include "gui/preferences/preferences_services.h"

namespace tarvelo::gui {

class PathField;

class SoundPage : public PreferencesPage {
    Q_OBJECT
  public:
    SoundPage(const PreferencesServices& services, QWidget* parent);

    void ShowSettings(const Settings& settings) override;
    void CollectSettings(Settings& edited) const override;

  private:
    // btnPreviewSuccessClick, btnPreviewFailClick: plays the field's file, or warns at the field.
    void Preview(PathField* field);

    PreferencesServices services_;
    PathField* success_;
    PathField* fail_;
};

}  // namespace tarvelo::gui
