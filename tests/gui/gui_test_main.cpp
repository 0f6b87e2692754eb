// Runs the window test class named by the first argument (all of them without one).
#include <QApplication>

#include "gui/countdown_box.h"
#include "gui_test_support.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString name;
    if (argc > 1 && argv[1][0] != '-') {
        name = QString::fromLocal8Bit(argv[1]);
        // QTest reads its own options from the rest.
        for (int i = 1; i + 1 < argc; ++i) {
            argv[i] = argv[i + 1];
        }
        --argc;
    }
    return tarvelo::gui::test::RunTests(name, argc, argv);
}
