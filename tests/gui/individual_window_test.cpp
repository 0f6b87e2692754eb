// The individual-file archiving window opened from the main window's Tools menu, on real
// folders: its checks and questions, the run with its log, archives that unzip accepts, the
// sources deleted after good tests, closing refused during the run, the second run's refusal.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gui/countdown_box.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/tools/individual_window.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// Answers the next message boxes in turn with `buttons`, keeping each box's text.
void AnswerBoxes(QList<QMessageBox::StandardButton> buttons, QStringList* texts) {
    // The recursion ends here: once the list is used up, no further box is waited for.
    if (buttons.isEmpty()) {
        return;
    }
    // The list was passed by value, so taking its head shortens only this call's copy. The lambda
    // below captures what is left.
    const QMessageBox::StandardButton button = buttons.takeFirst();
    test::OnNextDialog<QMessageBox>([button, buttons, texts](QMessageBox* box) {
        texts->append(box->text());
        // The next answer is armed before this box is clicked, because the click can open the next
        // box before it returns. The text is read first too, while the box is surely still there.
        AnswerBoxes(buttons, texts);
        box->button(button)->click();
    });
}

// Finds the menu by its title, in which the ampersand marks the shortcut letter. Returns null when
// no title matches, which InWindow checks before using it.
QMenu* ToolsMenu(MainWindow& window) {
    for (QAction* item : window.menuBar()->actions()) {
        if (item->text() == QStringLiteral("&Tools")) {
            return item->menu();
        }
    }
    return nullptr;
}

// Opens the window from the Tools menu and runs `act` in it, then closes it.
void InWindow(MainWindow& window, std::function<void(IndividualWindow*)> act) {
    QMenu* tools = ToolsMenu(window);
    // A failed QVERIFY in this helper returns from the helper only. The test is marked as failed,
    // but its function goes on after the call.
    QVERIFY(tools != nullptr);
    // The action is triggered directly below, so this check is what ties it to the menu.
    QVERIFY(tools->actions().contains(window.Actions()->actIndividualZIP));
    bool ran = false;
    // Capturing by reference works because trigger() below is expected to return only after the
    // window has closed. A check that fails inside `act` leaves just that lambda, so Cancel is
    // still clicked and the modal window does not stay open.
    test::OnNextDialog<IndividualWindow>([&](IndividualWindow* w) {
        act(w);
        ran = true;
        w->btnCancel->click();
    });
    window.Actions()->actIndividualZIP->trigger();
    // Catches a trigger that opened no window; otherwise the checks in `act` would be skipped
    // unnoticed.
    QVERIFY(ran);
}

// Empty parts are skipped so that a trailing line break cannot make last() an empty string.
QStringList Lines(IndividualWindow* w) {
    return w->memProgress->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool Exists(const QString& path) {
    return QFileInfo::exists(path);
}

}  // namespace

class IndividualWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        // A new sandbox for each test keeps archives and settings of one test out of the next. The
        // settings must be written before a MainWindow is built over them.
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
    }
    void cleanup() { box_.reset(); }

    void archivesEveryFileIntoAMirrorAndDeletesTheSources() {
        // The names cover a space, quotes with non-ASCII letters, and a subfolder that has to
        // reappear under the archive folder.
        const QStringList names = {QStringLiteral("a b.txt"), QStringLiteral("Ünïcode \"q\".txt"),
                                   QStringLiteral("sub folder/c.txt")};
        for (const QString& name : names) {
            box_->MakeFile(QStringLiteral("source/") + name, 3000);
        }
        // Neither level of this path exists yet, which is what brings up the question about
        // creating it.
        const QString archives = box_->Path(QStringLiteral("archives/new"));
        MainWindow window(box_->Options());
        window.show();
        InWindow(window, [&](IndividualWindow* w) {
            QVERIFY(w->edArchive->isEnabled());
            w->edSource->setText(box_->Path(QStringLiteral("source")));
            w->edArchive->setText(archives);
            // Without subfolders c.txt would be left out, and the count asked about below would be
            // 2 instead of 3.
            w->chkSubFolders->setChecked(true);
            w->chkDeleteSource->setChecked(true);
            // The spy is connected before the click so that it sees the whole run.
            QSignalSpy finished(w, &IndividualWindow::runFinished);
            QStringList questions;
            // One Yes creates the archive folder, the other confirms the file count. Both boxes
            // are answered within the click, so the texts can be compared right after it.
            AnswerBoxes({QMessageBox::Yes, QMessageBox::Yes}, &questions);
            w->btnOK->click();
            QCOMPARE(questions.size(), 2);
            QVERIFY(questions[0].startsWith(
                QStringLiteral("The archive folder does not exist, create it?")));
            QVERIFY(
                questions[1].startsWith(QStringLiteral("3 files found. Do you want to continue?")));

            // Running: the button is Stop, the fields are locked and the window stays.
            QCOMPARE(w->btnOK->text(), w->actStop->text());
            QVERIFY(!w->edSource->isEnabled());
            QVERIFY(!w->chkDeleteSource->isEnabled());
            QVERIFY(!w->btnCancel->isEnabled());
            // close() returns false when the window refuses it. Escape reaches a dialog by another
            // route, so it is tried separately.
            QVERIFY(!w->close());
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());

            QVERIFY(finished.wait(60000));
            const QStringList lines = Lines(w);
            QCOMPARE(lines.last(), QStringLiteral("Operation completed successfully"));
            for (const QString& name : names) {
                const QString source = box_->Path(QStringLiteral("source/") + name);
                QVERIFY(lines.contains(QStringLiteral("Archiving ") + source));
                QVERIFY(lines.contains(QStringLiteral("Verifying ") + source));
                QVERIFY(lines.contains(QStringLiteral("Deleting ") + source));
                // The whole relative name is kept and ".zip" is appended: "sub folder/c.txt"
                // becomes "archives/new/sub folder/c.txt.zip".
                const QString archive = archives + QLatin1Char('/') + name + QStringLiteral(".zip");
                QString output;
                // unzip -t reads every entry and checks its CRC, exiting with 0 when all is well.
                // If unzip cannot be started, RunProgram gives -1 and the comparison fails.
                QCOMPARE(test::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive},
                                          &output),
                         0);
                QVERIFY2(output.contains(QFileInfo(name).fileName()), qPrintable(output));
                QVERIFY(!Exists(source));
            }
            // Idle again.
            QCOMPARE(w->btnOK->text(), w->actOK->text());
            QVERIFY(w->edSource->isEnabled());
            // The bar goes back to 0 after the run instead of staying full.
            QCOMPARE(w->pbAll->value(), 0);
        });
    }

    void refusesASecondRunBesideTheFirstRunsArchives() {
        box_->MakeFile(QStringLiteral("docs/one.txt"), 100);
        box_->MakeFile(QStringLiteral("docs/two.txt"), 100);
        MainWindow window(box_->Options());
        window.show();
        InWindow(window, [&](IndividualWindow* w) {
            w->edSource->setText(box_->Path(QStringLiteral("docs")));
            // With this box checked the archives go beside their sources, so the archive field and
            // its label are disabled.
            w->chkSameFolder->setChecked(true);
            QVERIFY(!w->edArchive->isEnabled());
            QVERIFY(!w->lblArchive->isEnabled());
            QSignalSpy finished(w, &IndividualWindow::runFinished);
            QStringList texts;
            // Only the file count is asked this time, as there is no archive folder to create.
            AnswerBoxes({QMessageBox::Yes}, &texts);
            w->btnOK->click();
            QVERIFY(finished.wait(60000));
            QCOMPARE(Lines(w).last(), QStringLiteral("Operation completed successfully"));
            QVERIFY(Exists(box_->Path(QStringLiteral("docs/one.txt.zip"))));
            // Deleting was not chosen in this test, so the source must still be there.
            QVERIFY(Exists(box_->Path(QStringLiteral("docs/one.txt"))));

            // The second run lists the archives too and stops before writing anything.
            texts.clear();
            // The folder now holds one.txt, two.txt and their two archives, hence 4 files. Yes
            // accepts that count and Ok closes the refusal that follows.
            AnswerBoxes({QMessageBox::Yes, QMessageBox::Ok}, &texts);
            w->btnOK->click();
            QCOMPARE(texts.size(), 2);
            QVERIFY(texts[0].startsWith(QStringLiteral("4 files found.")));
            QVERIFY(texts[1].startsWith(QStringLiteral(
                "One or more archives already exist. Select a different archive folder.")));
            QVERIFY(!Exists(box_->Path(QStringLiteral("docs/one.txt.zip.zip"))));
            // The first run's lines are gone as well: the refused attempt leaves the progress text
            // empty.
            QVERIFY(w->memProgress->toPlainText().isEmpty());
            // Still the one signal of the first run, so the refusal did not count as a finished
            // run.
            QVERIFY(finished.size() == 1);
        });
    }

    void warnsAboutMissingFolders() {
        // Each row gets past the check that stopped the row before it: no source, a source that
        // does not exist, then the existing sandbox folder without an archive folder.
        const struct {
            QString source;
            QString archive;
            QString warning;
        } cases[] = {
            {QString(), QString(), QStringLiteral("Source folder not selected.")},
            {box_->Path(QStringLiteral("nowhere")), QString(),
             QStringLiteral("The source folder does not exist.")},
            {box_->Path(), QString(), QStringLiteral("Archive folder not selected.")},
        };
        MainWindow window(box_->Options());
        window.show();
        InWindow(window, [&](IndividualWindow* w) {
            for (const auto& c : cases) {
                w->edSource->setText(c.source);
                w->edArchive->setText(c.archive);
                QStringList texts;
                // One answer per case, as the window should stop at its first warning.
                AnswerBoxes({QMessageBox::Ok}, &texts);
                w->btnOK->click();
                QCOMPARE(texts.size(), 1);
                QVERIFY2(texts[0].startsWith(c.warning), qPrintable(texts[0]));
            }
            // No to the folder question: nothing is created.
            w->edArchive->setText(box_->Path(QStringLiteral("not yet")));
            QStringList texts;
            AnswerBoxes({QMessageBox::No}, &texts);
            w->btnOK->click();
            // A single text shows that the question about the file count was never reached.
            QCOMPARE(texts.size(), 1);
            QVERIFY(!Exists(box_->Path(QStringLiteral("not yet"))));
        });
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

// Builds a static object that registers the class at program start, under the name RunTests takes.
TARVELO_GUI_TEST("individual_window", IndividualWindowTest);

#include "individual_window_test.moc"
