// TrayIcon: the notification-area icon.
#include "gui/tray_icon.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace tarvelo::gui {

// Swaps the main window for a notification-area icon and back. The icon and its menu are built on
// the first successful HideWindow and reused afterwards, so icon_ may be null in the other
// methods.
TrayIcon::TrayIcon(QMainWindow* window, QAction* exitAction)
    : QObject(window), window_(window), exit_(exitAction) {}

bool TrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::HideWindow() {
    if (!Available()) {
        return false;
    }
    if (icon_ == nullptr) {
        icon_ = new QSystemTrayIcon(window_->windowIcon().isNull()
                                        ? window_->style()->standardIcon(QStyle::SP_DriveHDIcon)
                                        : window_->windowIcon(),
                                    this);
        // setContextMenu does not take ownership, so the window is made the menu's parent.
        auto* menu = new QMenu(window_);
        QAction* restore = menu->addAction(QStringLiteral("&Restore"));
        restore->setObjectName(QStringLiteral("actRestore"));
        connect(restore, &QAction::triggered, this, &TrayIcon::RestoreWindow);
        menu->addAction(exit_);
        icon_->setContextMenu(menu);
        connect(
            icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a single click, so one click restores too; a right click arrives as
                // Context and is left to the menu.
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
                    RestoreWindow();
                }
            });
    }
    icon_->setToolTip(hint_);
    icon_->show();
    window_->hide();
    return true;
}

void TrayIcon::RestoreWindow() {
    if (icon_ != nullptr) {
        icon_->hide();
    }
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

void TrayIcon::SetHint(const QString& hint) {
    hint_ = hint;
    if (icon_ != nullptr) {
        // Before the icon exists the hint is only stored, and HideWindow applies it.
        icon_->setToolTip(hint);
    }
}

}  // namespace tarvelo::gui
