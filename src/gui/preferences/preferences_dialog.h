// PreferencesDialog (TfrmPreferences): the application settings on one page per subject. It
// shows the settings when created and writes them only on OK, once OK's checks have passed;
// a failed check shows its warning in a balloon at its field and keeps the dialog open.
#pragma once

#include <QDialog>
#include <vector>

#include "gui/preferences/preferences_services.h"
#include "profile/settings.h"

class QPushButton;
class QTabWidget;

namespace tarvelo::gui {

class BalloonHint;
class NamesPage;
class PreferencesPage;

class PreferencesDialog : public QDialog {
    Q_OBJECT
  public:
    PreferencesDialog(SettingsFile& settings, PreferencesServices services, QWidget* parent);

    QTabWidget* Pages() const { return pages_; }
    BalloonHint* Balloon() const { return balloon_; }
    QPushButton* OkButton() const { return ok_; }

    // actOKExecute: the checks in order; all passed: the settings take the edits and the
    // dialog closes.
    void AcceptEdits();
    // The warning balloon at `field`, on the page that holds it.
    void Warn(QWidget* field, const QString& message);

  private:
    Settings Edited() const;

    SettingsFile& settings_;
    QTabWidget* pages_;
    std::vector<PreferencesPage*> pageList_;
    NamesPage* names_;
    BalloonHint* balloon_;
    QPushButton* ok_;
};

}  // namespace tarvelo::gui
