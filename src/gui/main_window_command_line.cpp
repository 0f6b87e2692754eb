// MainWindow: the one-shot command line: a profile to run ("x"), a profile to edit ("e"), or
// the sub-folders of a folder to add and run ("addtree").
#include <QFileInfo>
#include <QMessageBox>

#include "gui/countdown_box.h"
#include "gui/main_window.h"
#include "gui/quick_tour.h"
#include "platform/platform.h"
#include "profile/command_line.h"
#include "profile/profile_file.h"
#include "run/run_host.h"

namespace tarvelo::gui {

void MainWindow::EvaluateCommandLine() {
    if (commandLineHandled_) {
        return;
    }
    commandLineHandled_ = true;
    if (options_.arguments.isEmpty()) {
        return;
    }
    tour_->hide();
    std::vector<std::string> arguments;
    for (const QString& argument : options_.arguments) {
        arguments.push_back(argument.toStdString());
    }
    const CommandLineResult command = tarvelo::EvaluateCommandLine(
        arguments, settings_.Values.DefaultArchiveName, settings_.Values.DefaultDestinationFolder,
        [](const std::string& path) { return platform::FileExists(path); });
    runMode_ = command.Mode;

    switch (command.Action) {
        case CommandLineAction::ShowErrorAndEnd: {
            // A plain box: the user must read it; the process then ends without the close
            // question or the settings written at close. A run that no one may be watching
            // ("addtree" from a scheduler) gets the self-closing box instead.
            const QString message = QString::fromStdString(command.Message);
            if (Unattended()) {
                CountdownBox box(QMessageBox::Information, QStringLiteral("Tarvelo"), message,
                                 QMessageBox::Ok, QMessageBox::Ok,
                                 BoxSeconds(run::kBoxTimeoutSeconds), this);
                box.exec();
            } else {
                QMessageBox::information(this, QStringLiteral("Tarvelo"), message);
            }
            exitCode_ = kExitNotStarted;
            Q_EMIT terminateRequested(kExitNotStarted);
            return;
        }
        case CommandLineAction::EditProfile:
            LoadProfile(
                QFileInfo(QString::fromStdString(command.Options.ProfileFile)).absoluteFilePath());
            return;
        case CommandLineAction::None:
            if (command.SelectFormat) {
                profile_.Options.ArchiveFormat = command.ArchiveFormat;
                RefreshOptionPages();
            }
            return;
        case CommandLineAction::RunProfile:
            if (!LoadProfile(QFileInfo(QString::fromStdString(command.Options.ProfileFile))
                                 .absoluteFilePath())) {
                EndCommandLineRun(kExitNotStarted);
                return;
            }
            break;
        case CommandLineAction::AddTreeAndRun: {
            profile_.Options.ArchiveFormat = command.ArchiveFormat;
            RefreshOptionPages();
            AddModes modes;
            modes.NameMode = command.Options.NameMode;
            modes.Destination = command.Options.DestinationPath;
            modes.Mode = command.Options.DestinationMode;
            AddSubFoldersOf(QString::fromStdString(command.Options.Folder), modes);
            break;
        }
    }
    StartOrStop();
}

}  // namespace tarvelo::gui
