// Runs driven through the real window: Start, the progress page and the log, OK; Stop during a
// run; the window refusing to close while a run is under way; the command-line modes that run
// and end with tarvelo-run's exit codes, in process and through the real program.
#include <QAction>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <ctime>

#include "gui/countdown_box.h"
#include "gui/folder_model.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/progress_page.h"
#include "gui/window_services.h"
#include "gui_test_support.h"
#include "run/profile_run_lock.h"
#include "support/file_hold.h"
#include "support/notification_listener.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// Collects the zip files at any depth below the folder, as paths that begin with the folder as it
// was passed in. The tests rely on that when they compare with out + "/code.zip". A folder that
// does not exist gives an empty list.
QStringList Archives(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.zip")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << it.next();
    }
    // The iterator promises no order. Sorting lets the tests compare whole lists and use fixed
    // positions.
    found.sort();
    return found;
}

// Gives bare file names from the folder itself, without its sub-folders. The tests use the number
// of them to check how many logs were written.
QStringList LogFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("tarvelo*.txt")}, QDir::Files);
}

// Every archive must pass another tool's test.
void ExpectVerified(const QStringList& archives) {
    // An empty list passes without a check, so the callers also compare the number of archives. A
    // failed check ends this function and marks the test as failed, but the calling test goes on
    // with its next line.
    for (const QString& archive : archives) {
        QString output;
        QCOMPARE(gui::test::RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), archive},
                                       &output),
                 0);
        QVERIFY2(output.contains(QStringLiteral("No errors detected")), qPrintable(output));
    }
}

}  // namespace

// A slot whose name ends in _data supplies the rows for the test of the same name, which then runs
// once per row with init() and cleanup() around each run.
class RunWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<gui::test::Sandbox>();
        // Plain settings for each test. A test that needs other values writes the file again
        // before it creates the window.
        box_->WriteSettings();
    }
    void cleanup() {
        // The number of seconds is shared by the whole test program, so it is put back to 0 even
        // when a test has failed halfway.
        SetBoxSecondsForTesting(0);
        box_.reset();
    }

    void startShowsProgressAndEndsWithOk() {
        // The quotes and spaces in the folder name, and the umlaut in a file name below, have to
        // survive the profile file, the run and the check with unzip.
        const QString docs = box_->MakeFolder(QStringLiteral("data/My \"quoted\" Documents"));
        box_->MakeFile(QStringLiteral("data/My \"quoted\" Documents/letter.txt"), 200000);
        box_->MakeFile(QStringLiteral("data/My \"quoted\" Documents/sub/ärger.txt"), 5000);
        const QString code = box_->MakeFolder(QStringLiteral("data/code"));
        box_->MakeFile(QStringLiteral("data/code/README"), 3000);
        const QString out = box_->Path(QStringLiteral("archives"));
        const QString profile =
            gui::test::WriteProfile(box_->Path(QStringLiteral("run.kvf")), {docs, code},
                                    {QStringLiteral("documents"), QStringLiteral("code")}, out);

        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(profile));
        // One button serves the whole run: it starts it, stops it while it is under way, and
        // confirms the result as OK at the end. What a click does depends on the phase, so the
        // tests wait for the phase before they click.
        window.StartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.Phase(), MainWindow::RunPhase::Finished, 120000);
        QCOMPARE(window.CurrentPage(), MainWindow::Page::Progress);
        QCOMPARE(window.StartButton()->text(), QStringLiteral("&OK"));
        // Waited for separately from the phase, so the test does not assume that both change at
        // the same moment.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 10000);
        // The actions stay disabled after the run has ended, until OK is clicked.
        QVERIFY(!window.Actions()->actNew->isEnabled());

        const QString log = window.Progress()->LogText();
        QVERIFY2(log.contains(QStringLiteral("Task completed successfully")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("VERIFYING ARCHIVES")));
        QCOMPARE(window.Progress()->OverallPercent(), 100);
        const QStringList archives = Archives(out);
        // Comparing the whole list also shows that there is no third archive. The order is that of
        // Archives(), so code comes first although the profile lists documents first.
        QCOMPARE(archives, QStringList({out + "/code.zip", out + "/documents.zip"}));
        ExpectVerified(archives);
        QCOMPARE(LogFiles(box_->Path(QStringLiteral("logs"))).size(), 1);
        // What the run changed reached the list.
        const QString lastSuccess = window.Model()->index(0, 6).data().toString();
        // Column 6 of the first row holds the last success. A failed entry would show "Error"
        // there, so text that is merely not empty is not enough.
        QVERIFY2(!lastSuccess.isEmpty() && lastSuccess != QStringLiteral("Error"),
                 qPrintable(lastSuccess));

        window.StartButton()->click();  // OK
        // OK takes the window back to where it was before Start: the folder list, the Start
        // caption and the enabled actions.
        QCOMPARE(window.Phase(), MainWindow::RunPhase::Idle);
        QCOMPARE(window.CurrentPage(), MainWindow::Page::Folders);
        QCOMPARE(window.StartButton()->text(), QStringLiteral("&Start"));
        QVERIFY(window.Actions()->actNew->isEnabled());
        QVERIFY(window.close());
    }

    void stopEndsTheRunAndClosingIsRefusedMeanwhile() {
        const QString big = box_->MakeFolder(QStringLiteral("big"));
        for (int i = 0; i < 12; ++i) {
            box_->MakeFile(QStringLiteral("big/random%1.bin").arg(i), 1024 * 1024, true);
        }
        const QString out = box_->Path(QStringLiteral("archives"));
        const QString profile = gui::test::WriteProfile(box_->Path(QStringLiteral("big.kvf")),
                                                        {big}, {QStringLiteral("big")}, out);
        // The run blocks when it opens random6.bin: the archive is then surely being written.
        ::tarvelo::test::FileHold hold(box_->Path(QStringLiteral("big/random6.bin")).toStdString());
        // Without the hold the run could be over before Stop is clicked, and the test would prove
        // nothing about stopping.
        QVERIFY(hold.Held());
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(window.LoadProfile(profile));
        window.Actions()->actStart->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window.Phase(), MainWindow::RunPhase::Running, 20000);
        // The Running phase begins before the archiver reaches the held file. Waiting for the file
        // to be opened puts the checks below in the middle of the archiving.
        QVERIFY(hold.WaitUntilOpened());

        // The run is blocked at the held file, so it cannot end between these checks and let the
        // window close.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(!window.Actions()->actOpenProfile->isEnabled());
        // The folder's check mark cannot be changed while the run is using the list.
        QVERIFY(
            !window.Model()->flags(window.Model()->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));

        QElapsedTimer clock;
        // Started before the click, so the measured time covers the whole stop.
        clock.start();
        window.StartButton()->click();  // Stop
        // Released after the click, so the request to stop is already there when the run can read
        // on. In the other order the run might finish normally first.
        hold.Release();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 30000);
        // The wait above allows 30 seconds and this check 15. A stop that takes 20 seconds is
        // therefore reported as too slow, and one that never comes as a timeout.
        QVERIFY2(clock.elapsed() < 15000, "Stop took too long");
        const QString log = window.Progress()->LogText();
        QVERIFY2(log.contains(QStringLiteral("[Warning] Task aborted")), qPrintable(log));
        // A stopped run must not go on to the verifying step, but it still ends its log with the
        // closing line.
        QVERIFY(!log.contains(QStringLiteral("VERIFYING ARCHIVES")));
        QVERIFY(log.contains(QStringLiteral("Task completed with errors")));
        // No half-written archive is left behind.
        QCOMPARE(Archives(out), QStringList());
        // The same column that shows the last success tells how the stopped entry ended.
        QCOMPARE(window.Model()->index(0, 6).data().toString(), QStringLiteral("Aborted"));
        QCOMPARE(window.Progress()->StatusText(), QStringLiteral("Stopped"));
        window.StartButton()->click();  // OK
        // The same call was refused during the run. Now that the run is over, it must succeed.
        QVERIFY(window.close());
    }

    // An external archiver that fails: the wait window comes and goes, and the log shows the
    // failure in red and the archiver's warning in blue.
    void failingExternalArchiverColoursTheLog() {
        SetBoxSecondsForTesting(1);
        // /bin/false does nothing and exits with a failure code, so the archiver runs, reports an
        // error and leaves no archive behind.
        box_->WriteSettings({QStringLiteral("7ZIPPath=\"/bin/false\"")});
        const QString data = box_->MakeFolder(QStringLiteral("ext"));
        box_->MakeFile(QStringLiteral("ext/a.txt"), 10);
        // The 2 at the end selects the external archiver whose program is set by 7ZIPPath.
        const QString profile =
            gui::test::WriteProfile(box_->Path(QStringLiteral("ext.kvf")), {data},
                                    {QStringLiteral("ext")}, box_->Path(QStringLiteral("out")), 2);
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(window.LoadProfile(profile));
        window.Actions()->actStart->trigger();
        // Both conditions are in one wait, since the log is read right after it and has to be
        // complete.
        QTRY_VERIFY_WITH_TIMEOUT(
            window.Phase() == MainWindow::RunPhase::Finished && !window.Running(), 60000);
        QVERIFY(window.isVisible());  // back after the wait window
        const QStringList lines = window.Progress()->LogText().split(QLatin1Char('\n'));
        // Returns the pair of colours of the first log line that contains the text. It counts on
        // LineColours() numbering the lines as the split at line ends does. Text that is not found
        // gives two invalid colours, which are equal to none of red, blue and white.
        const auto colourOf = [&](const QString& text) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i].contains(text)) {
                    return window.Progress()->LineColours(i);
                }
            }
            return QPair<QColor, QColor>();
        };
        const QColor red(255, 0, 0);
        const QColor blue(0, 0, 255);
        QCOMPARE(colourOf(QStringLiteral("[Error] Archive does not exist")).second, red);
        QCOMPARE(colourOf(QStringLiteral("Task completed with errors")).second, red);
        // For the closing line both colours of the pair are checked, white and red.
        QCOMPARE(colourOf(QStringLiteral("Task completed with errors")).first, QColor(Qt::white));
        QCOMPARE(colourOf(QStringLiteral("[Warning] ")).second, blue);
        QVERIFY(colourOf(QStringLiteral("Time to complete task")).second != red);
        QCOMPARE(window.Progress()->StatusText(), QStringLiteral("Finished with errors"));
        window.StartButton()->click();
        window.close();
    }

    // What a run from the window changes reaches the profile: a titled profile's file holds the
    // new "last success" after the run, an untitled one is marked changed so closing asks.
    // Meanwhile the status line follows the run and the title's percentage is the bar's.
    void runFromTheWindowKeepsWhatItChanged_data() {
        // The names and types of the columns have to match the QFETCH lines of the test. The
        // command-line row is a titled one, because that window gets its profile from a file.
        QTest::addColumn<bool>("titled");
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("titled profile, Start") << true << false;
        QTest::newRow("untitled profile, Start") << false << false;
        QTest::newRow("titled profile on the command line") << true << true;
    }
    void runFromTheWindowKeepsWhatItChanged() {
        QFETCH(bool, titled);
        QFETCH(bool, commandLine);
        SetBoxSecondsForTesting(1);
        const QString data = box_->MakeFolder(QStringLiteral("kept"));
        for (int i = 0; i < 4; ++i) {
            // Four files of 3 MiB make 12 MiB, enough work for the title to show percentages along
            // the way.
            box_->MakeFile(QStringLiteral("kept/part%1.bin").arg(i), 3 * 1024 * 1024, true);
        }
        const QString out = box_->Path(QStringLiteral("out"));
        const QString profile = gui::test::WriteProfile(box_->Path(QStringLiteral("kept.kvf")),
                                                        {data}, {QStringLiteral("kept")}, out);
        QFile file(profile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept for the untitled row, which does not load this file and so must find it byte for
        // byte the same after the run.
        const QByteArray before = file.readAll();
        file.close();

        MainWindow window(box_->Options(commandLine ? QStringList{profile} : QStringList{}));
        QStringList titleStatus;
        QStringList mismatches;
        // Connected before the window is shown, because a run from the command line starts without
        // a click. The handler runs inside the change of the title and reads the bar at that
        // moment, so the window has to update the bar before the title. A title with 42% while the
        // bar is still at 41 would be a mismatch.
        connect(&window, &QWidget::windowTitleChanged, &window, [&](const QString& title) {
            static const QRegularExpression percent(QStringLiteral("^Tarvelo (\\d+)% - "));
            const QRegularExpressionMatch match = percent.match(title);
            // Titles without a percentage, such as those before and after the run, are passed
            // over.
            if (!match.hasMatch()) {
                return;
            }
            if (match.captured(1).toInt() != window.Progress()->OverallPercent()) {
                // Mismatches are collected and checked after the run, because a failed QVERIFY in
                // here would leave just the handler and not the test.
                mismatches << QStringLiteral("%1 against a bar at %2")
                                  .arg(title)
                                  .arg(window.Progress()->OverallPercent());
            }
            titleStatus << window.Progress()->StatusText();
        });
        bool finished = false;
        // The signal serves all three rows, whether the run was started by the button or by the
        // command line.
        connect(&window, &MainWindow::runFinished, &window, [&] { finished = true; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!commandLine) {
            if (titled) {
                QVERIFY(window.LoadProfile(profile));
            } else {
                // An untitled profile is built directly in the window's own profile, with the same
                // folder, name and destination as the one in the file.
                window.CurrentProfile().Entries.push_back(FolderEntry{});
                window.CurrentProfile().Entries.back().Folder = data.toStdString();
                window.CurrentProfile().Entries.back().ArchiveName = "kept";
                window.CurrentProfile().Entries.back().DestinationFolder = out.toStdString();
                window.CurrentProfile().Options.AppendDateTime = false;
                // The entry was added behind the model's back, so the list has to be read again
                // before it shows the row.
                window.Model()->Reload();
                // Set to 0 after the edits, so that a change mark found at the end can come from
                // the run alone.
                window.CurrentProfile().SetChangeCount(0);
            }
            window.StartButton()->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        QCOMPARE(Archives(out).size(), 1);
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
        // With no percentage in any title the list of mismatches would be empty too, so at least
        // one such title is required.
        QVERIFY(!titleStatus.isEmpty());
        QVERIFY2(std::any_of(titleStatus.begin(), titleStatus.end(),
                             [](const QString& status) {
                                 return status.startsWith(QStringLiteral("Archiving "));
                             }),
                 qPrintable(titleStatus.join(QLatin1Char('\n'))));
        QCOMPARE(window.Progress()->StatusText(), QStringLiteral("Finished"));

        const QString lastSuccess = window.Model()->index(0, 6).data().toString();
        QVERIFY2(!lastSuccess.isEmpty() && lastSuccess != QStringLiteral("Error"),
                 qPrintable(lastSuccess));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(file.readAll());
        file.close();
        if (titled) {
            // In the file the last success follows a "|", so this looks for the field's text as
            // the list shows it, together with its separator.
            QVERIFY2(saved.contains(QStringLiteral("|") + lastSuccess), qPrintable(saved));
            QVERIFY(!window.windowTitle().endsWith(QStringLiteral(" *")));
        } else {
            // The untitled profile has no file to be saved to. The change stays in the window,
            // which marks it with " *" in the title.
            QCOMPARE(saved.toUtf8(), before);
            QVERIFY2(window.windowTitle().endsWith(QStringLiteral(" *")),
                     qPrintable(window.windowTitle()));
        }
        // The window of a command-line run is not waiting for OK, so the steps with the button are
        // for the other two rows.
        if (!commandLine) {
            window.StartButton()->click();  // OK
            if (!titled) {
                // Closing a changed profile asks whether to save it. The answer has to be set up
                // first, because close() returns after the question has been answered. With No the
                // window still closes.
                gui::test::AnswerNextBox(QMessageBox::No);
            }
            QVERIFY(window.close());
        }
    }

    // "addtree" started by a scheduler while the settings ask for the destination: a destination
    // on the command line settles it, no browser opens; without one the browser closes by itself
    // and the run ends as not started. Either way the window ends on its own.
    void addTreeNeverWaitsForTheBrowser_data() {
        QTest::addColumn<bool>("destinationGiven");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("/dest:parent") << true << kExitSuccess;
        QTest::newRow("no /dest:") << false << kExitNotStarted;
    }
    void addTreeNeverWaitsForTheBrowser() {
        QFETCH(bool, destinationGiven);
        QFETCH(int, exitCode);
        SetBoxSecondsForTesting(1);
        // 0 is the setting that asks for the destination, so without /dest: a browser has to come
        // up.
        box_->WriteSettings({QStringLiteral("DefaultDestinationFolder=0")});
        const QString tree = box_->MakeFolder(QStringLiteral("tree"));
        box_->MakeFile(QStringLiteral("tree/one/a.txt"), 100);
        box_->MakeFile(QStringLiteral("tree/two/b.txt"), 100);
        QStringList arguments{QStringLiteral("addtree"), QStringLiteral("/folder:") + tree,
                              QStringLiteral("/name:folder")};
        if (destinationGiven) {
            arguments << QStringLiteral("/dest:parent");
        }
        WindowOptions options = box_->Options(arguments);
        // The real browser, as a user would get it.
        int browsers = 0;
        // Counts the calls and passes them on to the real browser, so the test sees both whether
        // it opened and that it closes without help. The counter is declared before the window and
        // so outlives it.
        options.services.chooseDestination = [&browsers](QWidget* parent,
                                                         const QStringList& recent) {
            ++browsers;
            return WindowServices::Desktop().chooseDestination(parent, recent);
        };
        MainWindow window(std::move(options));
        bool finished = false;
        connect(&window, &MainWindow::runFinished, &window, [&] { finished = true; });
        window.show();
        // No line of this test clicks a button or closes the window, so it has to reach this state
        // by itself.
        QTRY_VERIFY_WITH_TIMEOUT(finished && !window.isVisible(), 60000);
        QCOMPARE(window.ExitCode(), exitCode);
        // The count shows that /dest: kept the browser from opening at all, and that without it
        // the browser opened once and was not tried again.
        QCOMPARE(browsers, destinationGiven ? 0 : 1);
        const QStringList archives = Archives(tree);
        if (destinationGiven) {
            // Beside each sub-folder, in its parent (the names carry the date by default).
            QCOMPARE(archives.size(), 2);
            // The count is checked first, because a shorter list would make these positions
            // invalid. Sorting puts "one" before "two". Just the beginning of the name is
            // compared, since the date after it changes.
            QVERIFY2(archives[0].startsWith(tree + QStringLiteral("/one")),
                     qPrintable(archives[0]));
            QVERIFY2(archives[1].startsWith(tree + QStringLiteral("/two")),
                     qPrintable(archives[1]));
            ExpectVerified(archives);
        } else {
            QCOMPARE(archives, QStringList());
        }
    }

    void profileOnTheCommandLineRunsAndCloses_data() {
        QTest::addColumn<bool>("withErrors");
        QTest::addColumn<int>("exitCode");
        // A run that went through with errors has an exit code of its own, apart from the one for
        // a run that was not started.
        QTest::newRow("clean run") << false << kExitSuccess;
        QTest::newRow("run with errors") << true << kExitRunErrors;
    }
    void profileOnTheCommandLineRunsAndCloses() {
        QFETCH(bool, withErrors);
        QFETCH(int, exitCode);
        SetBoxSecondsForTesting(1);
        // Both rows have this setting, but it matters in the second alone, where format 2 uses the
        // external archiver. Format 0 in the first row does not need it.
        box_->WriteSettings({QStringLiteral("7ZIPPath=\"/bin/false\"")});
        const QString data = box_->MakeFolder(QStringLiteral("cmd data"));
        box_->MakeFile(QStringLiteral("cmd data/file.txt"), 1000);
        // With errors: an external archiver that fails.
        const QString profile = gui::test::WriteProfile(
            box_->Path(QStringLiteral("cmd.kvf")), {data}, {QStringLiteral("a")},
            box_->Path(QStringLiteral("out")), withErrors ? 2 : 0);
        // Nobody may be watching a command-line run: a failed one tells the desktop.
        const QString bus = box_->MakeFolder(QStringLiteral("bus"));
        // The listener stands in for the desktop's notification service. It has to be ready, and
        // its address in the environment, before the window exists and a run can send anything.
        tarvelo::test::NotificationListener listener(bus.toStdString());
        QVERIFY(listener.Ready());
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(listener.Address()));
        MainWindow window(box_->Options({profile}));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 120000);
        // The listener ends with this test, so later tests get an address where nobody answers.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvelo-test-bus");
        QVERIFY(window.Mode() == RunMode::Profile);
        QCOMPARE(window.ExitCode(), exitCode);
        const auto shown = listener.Shown();
        // One notification for the failed run and none for the clean one: success is not announced
        // here.
        QCOMPARE(shown.size(), size_t{withErrors ? 1u : 0u});
        if (withErrors) {
            // The name "cmd" is that of the profile file cmd.kvf without its ending.
            QCOMPARE(QString::fromStdString(shown[0].summary),
                     QStringLiteral("Backup of cmd failed"));
            QVERIFY(QString::fromStdString(shown[0].body).contains(QStringLiteral(" error")));
        }
        QCOMPARE(Archives(box_->Path(QStringLiteral("out"))).size(), withErrors ? 0 : 1);
        ExpectVerified(Archives(box_->Path(QStringLiteral("out"))));
        // A log is written in both rows, whether the run failed or not.
        QCOMPARE(LogFiles(box_->Path(QStringLiteral("logs"))).size(), 1);
    }

    // The window's command-line run takes the same lock as tarvelo-run: a profile that is
    // being run (here by this process, through the core's lock) ends it with exit code 2.
    void profileBeingRunElsewhereEndsTheCommandLineRunWithExitTwo() {
        SetBoxSecondsForTesting(1);
        const QString data = box_->MakeFolder(QStringLiteral("busy data"));
        box_->MakeFile(QStringLiteral("busy data/file.txt"), 1000);
        const QString profile =
            gui::test::WriteProfile(box_->Path(QStringLiteral("busy.kvf")), {data},
                                    {QStringLiteral("a")}, box_->Path(QStringLiteral("out")));
        // Declared before the window, so the lock object is still there when the window has
        // finished.
        run::ProfileRunLock held;
        std::string note;
        // Locked means that this process got the lock. Without that the window would simply run
        // the profile.
        QCOMPARE(held.Acquire(profile.toStdString(), std::time(nullptr), note),
                 run::ProfileRunLock::Outcome::Locked);
        QString shown;
        // The message box is answered and its text kept, so this has to be set up before the
        // window tries to start the run.
        gui::test::AnswerNextBox(QMessageBox::Ok, &shown);
        MainWindow window(box_->Options({profile}));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
        QCOMPARE(window.ExitCode(), kExitNotStarted);
        // The text ends before the time, which is not compared. The process number is this
        // program's own, because the lock is held here.
        const QString expected = QStringLiteral("Profile %1 is being run by process %2 since ")
                                     .arg(profile)
                                     .arg(QCoreApplication::applicationPid());
        QVERIFY2(shown.contains(expected), qPrintable(shown));
        // Neither an archive nor a log: the run was turned away before it did any work.
        QVERIFY(Archives(box_->Path(QStringLiteral("out"))).isEmpty());
        QVERIFY(LogFiles(box_->Path(QStringLiteral("logs"))).isEmpty());
    }

    void failedCheckOnTheCommandLineExitsTwo() {
        SetBoxSecondsForTesting(1);
        // The profile has no folders, so the check before the run fails. No answer to a message
        // box is set up here, so the window has to get past any message by itself.
        const QString profile =
            gui::test::WriteProfile(box_->Path(QStringLiteral("empty.kvf")), {}, {}, {});
        MainWindow window(box_->Options({profile}));
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
        QCOMPARE(window.ExitCode(), kExitNotStarted);
    }

    // The real program, as a scheduler starts it.
    void realProgramRunsAProfileUnattended() {
        const QString data = box_->MakeFolder(QStringLiteral("real data"));
        box_->MakeFile(QStringLiteral("real data/notes.txt"), 50000);
        const QString tree = box_->MakeFolder(QStringLiteral("tree"));
        box_->MakeFile(QStringLiteral("tree/one/a.txt"), 100);
        box_->MakeFile(QStringLiteral("tree/two/b.txt"), 100);
        const QString out = box_->Path(QStringLiteral("out"));
        const QString profile = gui::test::WriteProfile(box_->Path(QStringLiteral("real.kvf")),
                                                        {data}, {QStringLiteral("real")}, out);
        QString output;
        // The --settings argument points the program at the sandbox's file.
        // SetBoxSecondsForTesting has no effect on it, because it is a separate process.
        QCOMPARE(gui::test::RunProgram(
                     QStringLiteral(TARVELO_BIN),
                     {QStringLiteral("--settings"), box_->SettingsPath(), profile}, &output),
                 0);
        ExpectVerified(Archives(out));
        QCOMPARE(Archives(out).size(), 1);
        QCOMPARE(LogFiles(box_->Path(QStringLiteral("logs"))).size(), 1);

        // addtree: every sub-folder becomes an entry next to its parent, then the run ends.
        // Without a prompt for the destination: no window may wait for an answer.
        box_->WriteSettings({QStringLiteral("DefaultDestinationFolder=1")});
        QCOMPARE(
            gui::test::RunProgram(QStringLiteral(TARVELO_BIN),
                                  {QStringLiteral("--settings"), box_->SettingsPath(),
                                   QStringLiteral("addtree"), QStringLiteral("/folder:") + tree,
                                   QStringLiteral("/dest:parent"), QStringLiteral("/name:folder")},
                                  &output),
            0);
        // Read once and kept, so the count, the name and the check with unzip all refer to the
        // same list.
        QStringList treeArchives = Archives(tree);
        QCOMPARE(treeArchives.size(), 2);
        QVERIFY(treeArchives[0].startsWith(tree + QStringLiteral("/one")));
        ExpectVerified(treeArchives);
    }

  private:
    // Created in init() and released in cleanup(), so the files of one test are not there for the
    // next.
    std::unique_ptr<gui::test::Sandbox> box_;
};

// Stands after the class, as does the moc output that follows, which needs the full declaration.
TARVELO_GUI_TEST("run_window", RunWindowTest);
#include "run_window_test.moc"
