// The folder conversion window opened from the main window's Tools menu, on real folders: the
// folder taken from the folder tree, the run with its log line per folder, archives inside their
// folders that unzip accepts, ignored extensions and the empty folder, the options locked and
// closing refused while it runs, the folder check.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "gui/explorer_pane.h"
#include "gui/folder_page.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/tools/conversion_window.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// Opens the window from the Tools menu and runs `act` in it, then closes it.
void InWindow(MainWindow& window, std::function<void(ConversionWindow*)> act) {
    // The menu is looked up by its text, and an action's text keeps the ampersand of its shortcut
    // letter, so the comparison has to include it.
    QMenu* tools = nullptr;
    for (QAction* item : window.menuBar()->actions()) {
        if (item->text() == QStringLiteral("&Tools")) {
            tools = item->menu();
        }
    }
    QVERIFY(tools != nullptr);
    QVERIFY(tools->actions().contains(window.Actions()->actConvertFolder));
    bool ran = false;
    // The callback captures locals by reference, so it must have run before this function returns;
    // the check of the flag after the trigger makes sure of that. A failed QVERIFY inside the
    // given function leaves only that function, so the window is still closed afterwards.
    test::OnNextDialog<ConversionWindow>([&](ConversionWindow* w) {
        act(w);
        ran = true;
        w->close();
    });
    window.Actions()->actConvertFolder->trigger();
    QVERIFY(ran);
}

// The names an archive holds, as unzip lists them (after its test); empty when there is none.
QStringList ArchiveNames(const QString& archive) {
    // Three outcomes stay distinct for the caller: no archive gives an empty list, a damaged one
    // gives a single marker entry, and a good one gives its names.
    if (!QFileInfo::exists(archive)) {
        return {};
    }
    QString output;
    if (test::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}, &output) != 0) {
        return {QStringLiteral("<damaged>")};
    }
    test::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &output);
    QStringList names = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted so that a comparison doesn't depend on the order in which files were added to the
    // archive.
    names.sort();
    return names;
}

}  // namespace

class ConversionWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
    }
    void cleanup() { box_.reset(); }

    void convertsTheTreeOfTheFolderSelectedInTheTree() {
        // The names carry spaces, double quotes and an umlaut, so the checks on the archives also
        // show that such names survive in folder, archive and entry names.
        box_->MakeFile(QStringLiteral("Projekte 2026/plan.txt"), 500);
        box_->MakeFile(QStringLiteral("Projekte 2026/Bericht \"A\"/text.txt"), 4000);
        box_->MakeFile(QStringLiteral("Projekte 2026/Bericht \"A\"/old.bak"), 100);
        box_->MakeFile(QStringLiteral("Projekte 2026/Bilder/ö.jpg"), 20000, true);
        box_->MakeFolder(QStringLiteral("Projekte 2026/Leer"));
        const QString root = box_->Path(QStringLiteral("Projekte 2026"));
        MainWindow window(box_->Options());
        window.show();
        // The selection has to be made before the conversion window opens, because the window
        // takes its folder from the tree at that moment.
        QVERIFY(window.Folders()->Explorer()->SelectFolder(root));
        InWindow(window, [&](ConversionWindow* w) {
            QCOMPARE(w->edFolderName->text(), root);
            QVERIFY(!w->btnAbort->isVisible());
            QVERIFY(!w->pbArchive->isVisible());
            w->chkIncludeSubFolders->setChecked(true);
            w->edCompression->setValue(9);
            // Extensions are given without a dot and separated by semicolons. Of the files made
            // above, only old.bak matches.
            w->edIgnoreExtensions->setText(QStringLiteral("bak;tmp"));
            // The spy is attached before the start, so the end of a very quick run can't be
            // missed.
            QSignalSpy finished(w, &ConversionWindow::runFinished);
            // The click has to return while the run is still going, or the locked state checked
            // next could never be seen.
            w->btnStart->click();

            // Running: Abort shows, the options are locked and the window stays.
            QVERIFY(w->btnAbort->isVisible());
            QVERIFY(w->pbAll->isVisible());
            QVERIFY(!w->gbOptions->isEnabled());
            QVERIFY(!w->btnStart->isEnabled());
            QVERIFY(!w->close());
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());

            // Waiting runs the event loop, which lets the run report its progress and end. It
            // gives up after 60 seconds and then returns false.
            QVERIFY(finished.wait(60000));
            const QStringList lines =
                w->Memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Four folders give four lines: the root, the two with files to pack, and the empty
            // one, which gets a line although no archive is made for it.
            QCOMPARE(lines.size(), 4);
            QVERIFY(lines[0].endsWith(QLatin1Char(' ') + root + QStringLiteral("/*.*")));
            QVERIFY(!w->btnAbort->isVisible());
            QVERIFY(!w->pbArchive->isVisible());
            QVERIFY(w->gbOptions->isEnabled());
        });
        // The root's archive holds only the root's own file. Files of subfolders go into the
        // archive inside their own folder, and the archive doesn't contain itself.
        QCOMPARE(ArchiveNames(root + QStringLiteral("/Projekte 2026.zip")),
                 QStringList{QStringLiteral("plan.txt")});
        QCOMPARE(ArchiveNames(root + QStringLiteral("/Bericht \"A\"/Bericht \"A\".zip")),
                 QStringList{QStringLiteral("text.txt")});
        QCOMPARE(ArchiveNames(root + QStringLiteral("/Bilder/Bilder.zip")),
                 QStringList{QStringLiteral("ö.jpg")});
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/Leer/Leer.zip")));
        // Ignoring an extension only keeps the file out of the archive; the file itself stays on
        // disk.
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/Bericht \"A\"/old.bak")));
    }

    void refusesAFolderThatIsNotThere() {
        const struct {
            QString folder;
            QString warning;
        } cases[] = {
            {QString(), QStringLiteral("Folder not selected.")},
            {box_->Path(QStringLiteral("gone")), QStringLiteral("The folder does not exist.")},
        };
        MainWindow window(box_->Options());
        window.show();
        InWindow(window, [&](ConversionWindow* w) {
            // Both cases use the same window, so a refusal must also leave it ready for another
            // start.
            for (const auto& c : cases) {
                w->edFolderName->setText(c.folder);
                QString text;
                test::AnswerNextBox(QMessageBox::Ok, &text);
                w->btnStart->click();
                QVERIFY2(text.startsWith(c.warning), qPrintable(text));
                // Enabled options and an empty log show that the folder is refused before any run
                // begins.
                QVERIFY(w->gbOptions->isEnabled());
                QVERIFY(w->Memo->toPlainText().isEmpty());
            }
        });
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

TARVELO_GUI_TEST("conversion_window", ConversionWindowTest);

#include "conversion_window_test.moc"
