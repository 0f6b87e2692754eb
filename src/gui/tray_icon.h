// TrayIcon: the notification-area icon, only where the desktop has a notification area: hides
// the window, restores it (menu item or double-click), offers Exit and shows the run's progress
// in its hint.
#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QSystemTrayIcon;

namespace tarvelo::gui {

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    TrayIcon(QMainWindow* window, QAction* exitAction);

    static bool Available();
    // Hides the window to the notification area; false (nothing hidden) without one.
    bool HideWindow();
    void RestoreWindow();
    void SetHint(const QString& hint);
    QString Hint() const { return hint_; }

  private:
    QMainWindow* window_;
    QAction* exit_;
    QSystemTrayIcon* icon_ = nullptr;
    QString hint_ = QStringLiteral("Tarvelo");
};

}  // namespace tarvelo::gui
