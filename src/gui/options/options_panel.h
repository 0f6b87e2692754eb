// OptionsPanel: one option page of the options view: a view over the profile-wide options whose
// controls write each edit straight into the profile, counted as a change.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "profile/option_page_rules.h"
#include "profile/profile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace tarvelo::gui {

class OptionsPanel : public QWidget {
    Q_OBJECT
  public:
    OptionsPanel(Profile& profile, QWidget* parent);

    // Shows the profile's options (nothing counted) and which controls are usable.
    void ShowProfile();

  Q_SIGNALS:
    // The user changed an option; the profile already holds it.
    void edited();

  protected:
    // Each control shows its option and writes its edits into it.
    void Bind(QCheckBox* box, bool ProfileOptions::*option);
    void Bind(QLineEdit* edit, std::string ProfileOptions::*option);
    void Bind(QComboBox* box, int32_t ProfileOptions::*option);  // by item index
    void Bind(QSpinBox* spin, int32_t ProfileOptions::*option);
    // A profile setting outside the profile-wide options (kept in the profile file only).
    void Bind(QSpinBox* spin, int32_t Profile::*setting);
    // Enables the page's controls by the core's rules.
    virtual void ApplyEnables(const OptionEnables& enables) = 0;
    // After the options were shown: what the page shows besides its bound controls.
    virtual void ShowExtras() {}
    // Counts one change and applies the enable rules again.
    void Edited();
    // While the profile's options are being shown: control signals are no edits then.
    bool Showing() const { return showing_; }

    Profile& profile_;

  private:
    std::vector<std::function<void()>> shows_;
    bool showing_ = false;
};

}  // namespace tarvelo::gui
