// MainWindow: the tool windows, each made for one use and shown modally.
#include "gui/main_window.h"

#include <QApplication>

#include "gui/explorer_pane.h"
#include "gui/folder_page.h"
#include "gui/tools/conversion_window.h"
#include "gui/tools/individual_window.h"

namespace tarvelo::gui {

void MainWindow::OpenIndividualArchiving() {
    IndividualWindow window(
        [this](const QString& title, const QString& start) {
            return options_.services.chooseFolder(QApplication::activeModalWidget(), title, start);
        },
        this);
    window.exec();
}

void MainWindow::OpenFolderConversion() {
    ConversionWindow window(
        folderPage_->Explorer()->SelectedFolder(),
        [this](const QString& title, const QString& start) {
            return options_.services.chooseFolder(QApplication::activeModalWidget(), title, start);
        },
        this);
    window.exec();
}

}  // namespace tarvelo::gui
