// PreferencesServices: what the Preferences pages ask of the desktop: choosing a file or a
// folder, playing a sound, opening a web page or a document of the program.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tarvelo::gui {

struct PreferencesServices {
    // A file to use, starting at `start`; empty when cancelled.
    std::function<QString(const QString& title, const QString& start, const QString& filter)>
        chooseFile;
    // A folder, starting in `start`; empty when cancelled.
    std::function<QString(const QString& title, const QString& start)> chooseFolder;
    std::function<void(const QString& file)> playSound;
    std::function<bool(const QUrl& url)> openUrl;
    // A document of the program's docs folder, by file name; a missing one gives no message.
    std::function<void(const QString& name)> openDocument;
};

}  // namespace tarvelo::gui
