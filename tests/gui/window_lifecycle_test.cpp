// The window's lifecycle: the closing rules with the save question, recent profiles, settings
// written at close, the first-start help and quick tour, and the command-line modes that stay
// open or end at once.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "gui/countdown_box.h"
#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_page.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/quick_tour.h"
#include "gui_test_support.h"
#include "profile/settings.h"

using namespace tarvelo;
using namespace tarvelo::gui;

// Drives a real MainWindow through its life, from command line and settings file to the close, and
// checks what is left on disk, in the title and in the exit code. Each test builds its windows
// from the options of box_, a sandbox made anew before each test and data row, which also holds
// the canned file dialog answers and records opened addresses. Answers to message boxes are
// arranged before the call that raises the box, because that call returns after the box has
// closed. Tests about a second start destroy the first window, then build another on the same
// sandbox.
class WindowLifecycleTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings({QStringLiteral("DefaultDestinationFolder=1")});
    }
    void cleanup() {
        // Two tests shorten the countdown to 1 second. Without this reset the value would last
        // into later tests, and the "addtree" row, which expects a countdown line of 10, would
        // fail.
        SetBoxSecondsForTesting(0);
        // The windows are locals of the test functions, so they are already gone when the sandbox
        // they took their options from is destroyed.
        box_.reset();
    }

    void closingAsksToSaveAChangedProfile() {
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Folders()->Explorer()->SelectFolder(box_->MakeFolder(QStringLiteral("src")));
        // Adding a folder is what marks the profile as changed; an unchanged one closes without a
        // question.
        window.Actions()->actAddSelectedFolder->trigger();

        QString question;
        test::AnswerNextBox(QMessageBox::Cancel, &question);
        // Cancel vetoes the close itself: close() returns false and the window stays up with its
        // profile still unsaved, so the second close below asks again.
        QVERIFY(!window.close());
        QVERIFY(question.startsWith(QStringLiteral("Profile has changed. Save it now?")));
        QVERIFY(window.isVisible());

        // The profile has no file yet, so Yes leads on to the choice of a name. This path is the
        // answer given there, and the file must exist once close() returns.
        box_->saveAnswer = box_->Path(QStringLiteral("on close.kvf"));
        test::AnswerNextBox(QMessageBox::Yes);
        QVERIFY(window.close());
        QVERIFY(QFile::exists(box_->saveAnswer));
    }

    void unansweredSaveQuestionClosesWithoutSaving() {
        SetBoxSecondsForTesting(1);
        MainWindow window(box_->Options());
        window.show();
        window.Folders()->Explorer()->SelectFolder(box_->MakeFolder(QStringLiteral("src")));
        window.Actions()->actAddSelectedFolder->trigger();
        // No save is expected, but a path is offered all the same: a save made by mistake would
        // leave a file here and be caught by the last check.
        box_->saveAnswer = box_->Path(QStringLiteral("never.kvf"));
        // No answer is arranged, so close() blocks until the question's countdown of 1 second runs
        // out, and then goes through.
        QVERIFY(window.close());
        QVERIFY(!QFile::exists(box_->saveAnswer));
    }

    void settingsAreWrittenAtClose() {
        const QString tree = box_->MakeFolder(QStringLiteral("browse here"));
        {
            // The inner scope destroys this window before the settings file is read and before the
            // next start, so nothing is carried over in memory.
            MainWindow window(box_->Options());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.Folders()->Explorer()->SelectFolder(tree);
            window.Actions()->actDetails->trigger();
            box_->saveAnswer = box_->Path(QStringLiteral("recent.kvf"));
            // Saving does two jobs here: it puts the path on the recent list, and it leaves no
            // unsaved change, so the close below raises no question.
            window.Actions()->actSaveProfileAs->trigger();
            QVERIFY(window.close());
        }
        SettingsFile settings;
        QVERIFY(settings.Load(box_->SettingsPath().toStdString()));
        QCOMPARE(QString::fromStdString(settings.Values.ShellTreeFolder), tree);
        QVERIFY(settings.Values.Details && !settings.Values.LargeIcons);
        QVERIFY(settings.Values.VerticalSplitter > 0 && settings.Values.HorizontalSplitter > 0);
        QCOMPARE(settings.Values.ProfileMRU,
                 std::vector<std::string>{box_->saveAnswer.toStdString()});

        // The next start restores them.
        MainWindow again(box_->Options());
        again.show();
        QCOMPARE(again.Folders()->Explorer()->SelectedFolder(), tree);
        QVERIFY(again.Actions()->actDetails->isChecked());
        QList<QAction*> recent = again.Actions()->mnuRecent->actions();
        QVERIFY(recent.size() >= 1);
        // The end of the text is compared, so whatever the menu puts before the path does not
        // matter.
        QVERIFY(recent.front()->text().endsWith(box_->saveAnswer));
        again.close();
    }

    void recentProfilesOpenWithoutMoving() {
        const QString a = test::WriteProfile(box_->Path(QStringLiteral("a.kvf")), {}, {}, {});
        const QString b = test::WriteProfile(box_->Path(QStringLiteral("b.kvf")), {}, {}, {});
        MainWindow window(box_->Options());
        window.show();
        for (const QString& path : {a, b}) {
            box_->openAnswer = path;
            window.Actions()->actOpenProfile->trigger();
        }
        // Returns a copy of the list as it stands at each call, so the comparisons below see the
        // state after each step.
        auto mru = [&window] { return window.SettingsStore().Values.ProfileMRU; };
        // A newly opened profile goes to the front: a, then b, gives {b, a}.
        QCOMPARE(mru(), (std::vector<std::string>{b.toStdString(), a.toStdString()}));
        // Entry 1 is a, the older of the two. It becomes the current profile, yet the list stays
        // {b, a}, so a menu entry does not shift under the user's hand.
        window.Actions()->mnuRecent->actions()[1]->trigger();
        QCOMPARE(QString::fromStdString(window.CurrentProfile().CurrentProfile), a);
        QCOMPARE(mru(), (std::vector<std::string>{b.toStdString(), a.toStdString()}));
        // Clearing the list asks for confirmation first; the list is emptied after Yes.
        test::AnswerNextBox(QMessageBox::Yes);
        window.Actions()->actClearMRU->trigger();
        QVERIFY(mru().empty());
        window.close();
    }

    void firstStartOpensHelpAndTourOnce() {
        // Both flags at False stand for a user who has seen neither help nor tour. The first
        // window has to store that they were shown, or the second would show them again.
        box_->WriteSettings(
            {QStringLiteral("FirstTimeHelp=False"), QStringLiteral("DisplayHelp=False")});
        {
            MainWindow window(box_->Options());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(box_->recorded->openedUrls.size(), 1);
            QVERIFY(box_->recorded->openedUrls.front().endsWith(QStringLiteral("help.html")));
            QuickTour* tour = window.Tour();
            QVERIFY(tour->Showing());
            QCOMPARE(tour->Title(), QStringLiteral("The folder list"));
            // A click shows the next balloon; after the seventh the tour ends.
            for (int step = 1; step < QuickTour::kSteps; ++step) {
                // With seven steps the loop clicks six times, for step 1 to 6, and so goes from
                // the first balloon to the seventh. The click after the loop ends the tour.
                QTest::mouseClick(tour, Qt::LeftButton);
            }
            QCOMPARE(tour->Title(), QStringLiteral("Running a profile"));
            QTest::mouseClick(tour, Qt::LeftButton);
            QVERIFY(!tour->Showing());
            // The menu action starts again at the first balloon, even after a finished tour. The
            // window is then closed with the tour still showing, which must not hold it back.
            window.Actions()->actQuickTour->trigger();
            QCOMPARE(tour->Title(), QStringLiteral("The folder list"));
            QVERIFY(window.close());
        }
        MainWindow again(box_->Options());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The record belongs to the sandbox and spans both windows, so a count still at 1 means
        // that the second start opened nothing.
        QCOMPARE(box_->recorded->openedUrls.size(), 1);
        QVERIFY(!again.Tour()->Showing());
        again.close();
    }

    void editModeOpensTheProfile() {
        const QString folder = box_->MakeFolder(QStringLiteral("edit me"));
        const QString profile = test::WriteProfile(box_->Path(QStringLiteral("e.kvf")), {folder},
                                                   {QStringLiteral("edit")}, folder);
        // Command and switch are in capitals here and in small letters in the error rows below:
        // both spellings are accepted.
        MainWindow window(box_->Options({QStringLiteral("E"), QStringLiteral("/FILE:") + profile}));
        window.show();
        // The profile may be loaded after show() has returned, so the check is repeated while
        // events are processed.
        QTRY_COMPARE(QString::fromStdString(window.CurrentProfile().CurrentProfile), profile);
        QVERIFY(window.Mode() == RunMode::Edit);
        // Edit mode loads the profile but starts no run, and the window stays open for the user.
        QCOMPARE(window.Phase(), MainWindow::RunPhase::Idle);
        QVERIFY(window.isVisible());
        window.close();
    }

    // Qt Test calls this function first, then runs the test of the same name once per row, with
    // init() and cleanup() around each row.
    void invalidCommandLineEndsWithItsMessage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("x"), QStringLiteral("x.kvf")}
            << QStringLiteral("Invalid command line parameter.");
        QTest::newRow("e without file")
            << QStringList{QStringLiteral("e"), QStringLiteral("/name:folder")}
            << QStringLiteral("Command line command e requires additional /file: parameter.");
        // An "addtree" run may have no one watching: its box counts down.
        QTest::newRow("addtree without folder")
            << QStringList{QStringLiteral("addtree"), QStringLiteral("/dest:parent")}
            << QStringLiteral(
                   "Command line command addtree requires additional /folder: parameter.") +
                   QStringLiteral("\n\n") + CountdownBox::CountdownLine(10);
    }
    void invalidCommandLineEndsWithItsMessage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        MainWindow window(box_->Options(arguments));
        QString shown;
        test::AnswerNextBox(QMessageBox::Ok, &shown);
        window.show();
        // The whole text is compared, so the first two rows also prove that their boxes carry no
        // countdown line.
        QTRY_COMPARE(shown, message);
        QCOMPARE(window.ExitCode(), kExitNotStarted);
    }

    // "addtree" without its folder, as a scheduler might start it: the message closes by
    // itself and the process ends as not started.
    void unattendedCommandLineErrorClosesByItself() {
        SetBoxSecondsForTesting(1);
        MainWindow window(
            box_->Options({QStringLiteral("addtree"), QStringLiteral("/dest:parent")}));
        // A value that is not the expected exit code, so the wait below ends when the signal has
        // delivered the real one.
        int exitCode = -1;
        // Connected before show(), so that the request to end cannot be missed.
        connect(&window, &MainWindow::terminateRequested, &window,
                [&exitCode](int code) { exitCode = code; });
        window.show();
        // No answer is arranged: the box has to run down by itself. The long limit leaves room for
        // a slow machine beyond the 1 second of countdown.
        QTRY_COMPARE_WITH_TIMEOUT(exitCode, kExitNotStarted, 20000);
        QCOMPARE(window.ExitCode(), kExitNotStarted);
    }

    // Save As with a name typed without ".kvf": the file written is NAME.kvf, and an existing one
    // is replaced only after the user agreed.
    void saveAsAsksBeforeReplacingTheSuffixedFile_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No keeps the file") << static_cast<int>(QMessageBox::No) << false;
        QTest::newRow("Yes replaces it") << static_cast<int>(QMessageBox::Yes) << true;
    }
    void saveAsAsksBeforeReplacingTheSuffixedFile() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString existing = box_->Path(QStringLiteral("weekly.kvf"));
        // The hand-written last line and the count of 0 make the two outcomes distinct: a kept
        // file matches byte for byte, a replaced one says FolderCount=1 for the folder added
        // below.
        const QByteArray old("[]\r\nFolderCount=0\r\n; kept by hand\r\n");
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Folders()->Explorer()->SelectFolder(box_->MakeFolder(QStringLiteral("src")));
        window.Actions()->actAddSelectedFolder->trigger();

        box_->saveAnswer = box_->Path(QStringLiteral("weekly"));
        QString question;
        test::AnswerNextBox(static_cast<QMessageBox::StandardButton>(answer), &question);
        window.Actions()->actSaveProfileAs->trigger();
        // The question has to name the file that would really be overwritten, weekly.kvf, and not
        // the typed "weekly".
        QVERIFY2(question.contains(QStringLiteral("weekly.kvf already exists")),
                 qPrintable(question));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        // Whichever answer was given, nothing may be written under the bare name.
        QVERIFY(!QFile::exists(box_->saveAnswer));
        if (replaced) {
            QVERIFY2(now.contains(QByteArrayLiteral("FolderCount=1")), now.constData());
            // After the save the title shows the suffixed path without the star, so this close
            // asks nothing.
            QCOMPARE(window.windowTitle(), QStringLiteral("Tarvelo - ") + existing);
            QVERIFY(window.close());
        } else {
            QCOMPARE(now, old);
            QCOMPARE(window.windowTitle(), QStringLiteral("Tarvelo - Untitled.kvf *"));
            // Refusing left the profile unnamed and changed, hence the star in the title and a
            // save question at close; No discards the folder added above.
            test::AnswerNextBox(QMessageBox::No);
            QVERIFY(window.close());
        }
    }

    // The pane sizes written at close come back unchanged at the next start, start after start.
    void paneSizesStayAcrossStarts() {
        box_->WriteSettings({QStringLiteral("DefaultDestinationFolder=1"),
                             QStringLiteral("HorizontalSplitter=150"),
                             QStringLiteral("VerticalSplitter=260")});
        for (int start = 0; start < 3; ++start) {
            {
                MainWindow window(box_->Options());
                // The same window size in each round gives the panes the same room, so a differing
                // pane size can't come from the window.
                window.resize(1000, 700);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                // The first round reads the values written by hand, the later ones those stored by
                // the previous close. A size that came back one pixel off would fail here or in
                // the file check below.
                QCOMPARE(window.Folders()->ExplorerWidth(), 260);
                QCOMPARE(window.Folders()->Explorer()->FileListHeight(), 150);
                QVERIFY(window.close());
            }
            SettingsFile settings;
            QVERIFY(settings.Load(box_->SettingsPath().toStdString()));
            QCOMPARE(settings.Values.VerticalSplitter, 260);
            QCOMPARE(settings.Values.HorizontalSplitter, 150);
        }
    }

    // Each balloon points at the control its text speaks of.
    void tourBalloonsPointAtTheirControls() {
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolBar* bar = window.Actions()->toolBar;
        // Indexed by tour step. A null entry is checked just for having some anchor, not for which
        // one.
        const QWidget* expected[QuickTour::kSteps] = {
            window.Folders()->List(),
            nullptr,  // the Options button
            bar,
            window.Folders()->Explorer()->Tree(),
            bar->widgetForAction(window.Actions()->actAddSubFolders),
            bar->widgetForAction(window.Actions()->actActivateAll),
            window.StartButton(),
        };
        for (int step = 0; step < QuickTour::kSteps; ++step) {
            QWidget* anchor = window.Tour()->Anchor(step);
            QVERIFY(anchor != nullptr);
            if (expected[step] != nullptr) {
                QCOMPARE(anchor, expected[step]);
            }
            window.Tour()->ShowStep(step);
            // The balloon starts inside the anchor's area, near its top left corner.
            const QPoint corner = anchor->mapTo(&window, QPoint(0, 0));
            const QRect area(corner, anchor->size());
            // (unless the window's edge pushed it back).
            const QPoint at = window.Tour()->pos();
            // A balloon pushed back lies flush with the right or bottom edge: one 300 wide in a
            // window 1000 wide then has x = 700, which may be outside the anchor's area.
            QVERIFY2(area.contains(at) || at.x() == window.width() - window.Tour()->width() ||
                         at.y() == window.height() - window.Tour()->height(),
                     qPrintable(window.Tour()->Title()));
        }
        // widgetForAction gives null for an action without a widget on the bar, and the loop skips
        // null entries. This check holds for step 4 even then.
        QVERIFY(window.Tour()->Anchor(4) != window.StartButton());
        QVERIFY(window.close());
    }

    // Where no viewer opens a document, the user is told so.
    void documentsWithoutAViewerSaySo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("document");
        QTest::newRow("Help") << QStringLiteral("actHelp") << QStringLiteral("help.html");
        QTest::newRow("Read me") << QStringLiteral("actReadMe") << QStringLiteral("readme.txt");
        QTest::newRow("Change log")
            << QStringLiteral("actChangelog") << QStringLiteral("changelog.txt");
    }
    void documentsWithoutAViewerSaySo() {
        QFETCH(QString, action);
        QFETCH(QString, document);
        box_->viewerOpens = false;
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString shown;
        test::AnswerNextBox(QMessageBox::Ok, &shown);
        // The action is looked up by its object name, which is why the data rows hold names such
        // as actHelp.
        window.findChild<QAction*>(action)->trigger();
        QVERIFY2(shown.contains(document), qPrintable(shown));
        QVERIFY(window.close());
    }

    void theWindowHasAnIconOfItsOwn() {
        MainWindow window(box_->Options());
        QVERIFY(!window.windowIcon().isNull());
        // QIcon has no comparison of its own, so icons are drawn at one size and in one format and
        // their pixels compared.
        const auto image = [](const QIcon& icon) {
            return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        };
        QVERIFY(image(window.windowIcon()) !=
                image(window.style()->standardIcon(QStyle::SP_DriveHDIcon)));
        QVERIFY(image(window.windowIcon()) != image(QApplication::windowIcon()));
        // Start is drawn in colour: no grey image that looks disabled.
        const QImage start = window.Actions()->actStart->icon().pixmap(32, 32).toImage();
        const QColor middle = start.pixelColor(12, 16);
        // Grey has equal red and green and fails: for 128, 128, 128 the test is 128 > 188. A green
        // of 0, 128, 0 passes with 128 > 60. The alpha check rules out a fully transparent pixel.
        QVERIFY2(middle.alpha() > 0 && middle.green() > middle.red() + 60,
                 qPrintable(middle.name(QColor::HexArgb)));
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

TARVELO_GUI_TEST("window_lifecycle", WindowLifecycleTest);
#include "window_lifecycle_test.moc"
