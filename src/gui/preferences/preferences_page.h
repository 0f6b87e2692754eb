// PreferencesPage: one page of the Preferences dialog: it shows the settings it edits and puts
// the user's edits back into a copy of them.
#pragma once

#include <QWidget>

#include "profile/settings.h"

namespace tarvelo::gui {

class PreferencesPage : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

    virtual void ShowSettings(const Settings& settings) = 0;
    virtual void CollectSettings(Settings& edited) const = 0;

  Q_SIGNALS:
    // A field's input is wrong: the dialog shows `message` in a balloon at `field`.
    void warningAt(QWidget* field, const QString& message);
};

}  // namespace tarvelo::gui
