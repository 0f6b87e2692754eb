// MainWindow: the one-shot command line: a profile to run ("x"), a profile to edit ("e"), or
// the sub-folders of a folder to add and run ("addtree").
#include <QFileInfo>
#include <QMessageBox>

#include "gui/main_window.h"
#include "gui/quick_tour.h"
#include "platform/platform.h"
#include "profile/command_line.h"
#include "profile/profile_file.h"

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
    runMode_ = QString::fromStdString(command.RunMode);

    switch (command.Action) {
        case CommandLineAction::ShowErrorAndEnd: {
            // A plain box: the user must read it; the process then ends without the close
            // question or the settings written at close.
            QMessageBox::information(this, QStringLiteral("Tarvelo"),
                                     QString::fromStdString(command.Message));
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
