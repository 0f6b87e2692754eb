// ExecutePage (pgCommands): the program started when the run has completed, its parameters,
// and whether it starts only after a run without errors.
#pragma once

#include <functional>

#include "gui/options/options_panel.h"

class QToolButton;

namespace tarvelo::gui {

class ExecutePage : public OptionsPanel {
    Q_OBJECT
  public:
    // `chooseProgram(start)` asks for a program file; empty when the user cancelled.
    ExecutePage(Profile& profile, std::function<QString(const QString& start)> chooseProgram,
                QWidget* parent);

  protected:
    void ApplyEnables(const OptionEnables& enables) override;

  private:
    QLineEdit* program_;
    QToolButton* browse_;
    QLineEdit* parameters_;
    QCheckBox* onlyIfSuccess_;
};

}  // namespace tarvelo::gui
