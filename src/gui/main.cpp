// tarvelo: the window. "tarvelo PROFILE.kvf" runs the profile and ends with tarvelo-run's exit
// codes (0 no errors, 1 errors, 2 not started); "--settings FILE" names the settings file.
// Declining the licence text at the first start ends it with 2.
#include <QApplication>
#include <QIcon>

#include "gui/icons.h"
#include "gui/main_window.h"
#include "platform/process_start.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    tarvelo::platform::KeepFreedMemory();
    // A write past `ulimit -f` fails like a full disk instead of ending the window unsaved.
    tarvelo::platform::FailWritesPastFileSizeLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));
    // Without a desktop session Qt finds no icon theme; the Adwaita icons are installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    tarvelo::gui::WindowOptions options;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--settings") && i + 1 < arguments.size()) {
            options.settingsFile = arguments[++i].toStdString();
        } else if (a.startsWith(QStringLiteral("--settings="))) {
            options.settingsFile = a.mid(11).toStdString();
        } else {
            options.arguments << a;
        }
    }
    QApplication::setWindowIcon(tarvelo::gui::ApplicationIcon());
    tarvelo::gui::MainWindow window(std::move(options));
    // Declined at the first start: the program ends before its window shows, storing nothing.
    if (!window.AskForLicence()) {
        return tarvelo::gui::kExitNotStarted;
    }
    QObject::connect(
        &window, &tarvelo::gui::MainWindow::terminateRequested, &app,
        [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    window.show();
    const int loop = app.exec();
    return loop != 0 ? loop : window.ExitCode();
}
