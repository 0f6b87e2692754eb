// WindowServices: what the window asks of the desktop (folder and file choosers, opening a
// document, playing a sound). Tests replace them so nothing blocks on a modal dialog or starts
// a browser.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace tarvelo::gui {

struct WindowServices {
    // A folder, or an empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>
        chooseFolder;
    // The destination browser: the recent destinations offered first; empty when cancelled.
    std::function<QString(QWidget* parent, const QStringList& recent)> chooseDestination;
    // A profile to open / a file name to save under, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)>
        chooseOpenFile;
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)>
        chooseSaveFile;
    // An existing file, the dialog starting at `start`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start,
                          const QString& filter)>
        chooseExistingFile;
    // Hands a document or page to the desktop.
    std::function<bool(const QUrl& url)> openUrl;
    // Plays a wave file without waiting for it.
    std::function<void(const QString& file)> playSound;

    // The desktop's own dialogs, QDesktopServices and a detached paplay/aplay.
    static WindowServices Desktop();
};

}  // namespace tarvelo::gui
