// MainWindow: the licence question of the first start, the about box and the update notice.
#include <QFile>
#include <QStatusBar>
#include <chrono>

#include "gui/about_dialog.h"
#include "gui/countdown_box.h"
#include "gui/licence_dialog.h"
#include "gui/main_window.h"
#include "gui/update_notice.h"
#include "platform/platform.h"
#include "profile/command_line.h"

namespace tarvelo::gui {

namespace {

const QString kLicenceFile = QStringLiteral("licence.txt");
const QString kAboutLicenceFile = QStringLiteral("aboutlicence.txt");

}  // namespace

tarvelo::RunMode MainWindow::StartMode() const {
    std::vector<std::string> arguments;
    for (const QString& argument : options_.arguments) {
        arguments.push_back(argument.toStdString());
    }
    return tarvelo::EvaluateCommandLine(
               arguments, settings_.Values.DefaultArchiveName,
               settings_.Values.DefaultDestinationFolder,
               [](const std::string& path) { return platform::FileExists(path); })
        .Mode;
}

QString MainWindow::DocumentText(const QString& name) const {
    QFile file(DocumentPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

bool MainWindow::AskForLicence() {
    const QString text = DocumentText(kLicenceFile);
    if (!LicenceQuestionDue(settings_.Values, !text.isEmpty(), IsUnattended(StartMode()))) {
        return true;
    }
    LicenceDialog dialog(text, nullptr);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    if (!settings_.StoreLicenceAccepted()) {
        // Agreed all the same: the program goes on and asks again at the next start.
        ShowError(nullptr, QStringLiteral("The licence agreement could not be stored: %1")
                               .arg(QString::fromStdString(settings_.Error())));
    }
    return true;
}

void MainWindow::ShowAbout() {
    QString licence = DocumentText(kAboutLicenceFile);
    if (licence.isEmpty()) {
        licence = DocumentText(kLicenceFile);
    }
    AboutDialog::Links links;
    links.openHelp = [this] { OpenDocument(QStringLiteral("help.html"), true); };
    links.showUpdateNotice = [this] { CheckForUpdates(); };
    links.openUrl = options_.services.openUrl;
    AboutDialog dialog(licence, std::move(links), this);
    dialog.exec();
}

void MainWindow::CheckForUpdates() {
    ShowUpdateNotice(this);
    if (!settings_.StoreUpdateCheck(std::chrono::system_clock::now())) {
        statusBar()->showMessage(
            QStringLiteral("The time of the update check could not be stored: %1")
                .arg(QString::fromStdString(settings_.Error())));
    }
}

}  // namespace tarvelo::gui
