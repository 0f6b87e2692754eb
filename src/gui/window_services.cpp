// WindowServices: the desktop's dialogs, document opener and a detached sound player.
#include "gui/window_services.h"

#include "gui/browse_folder_dialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>

namespace tarvelo::gui {

namespace {

// A sound must never hold up a run: a detached player that fails quietly where no audio
// device exists costs a few milliseconds, where an in-process player can crash or hang.
void PlayDetached(const QString& file) {
    for (const char* player : {"paplay", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (program.isEmpty()) {
            continue;
        }
        QStringList arguments;
        if (QString::fromLatin1(player) == QStringLiteral("aplay")) {
            arguments << QStringLiteral("-q");
        }
        arguments << file;
        QProcess::startDetached(program, arguments);
        return;
    }
}

}  // namespace

WindowServices WindowServices::Desktop() {
    WindowServices s;
    s.chooseFolder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    s.chooseDestination = [](QWidget* parent, const QStringList& recent) {
        BrowseFolderDialog dialog(recent, parent);
        return dialog.exec() == QDialog::Accepted ? dialog.Folder() : QString();
    };
    s.chooseOpenFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    s.chooseSaveFile = [](QWidget* parent, const QString& title, const QString& filter) {
        // The name as typed: the window adds the profile suffix and asks before replacing.
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    };
    s.chooseExistingFile = [](QWidget* parent, const QString& title, const QString& start,
                              const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.playSound = PlayDetached;
    return s;
}

}  // namespace tarvelo::gui
