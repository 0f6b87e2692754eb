// "Last successful backup: ..." in the window's status bar: from the profile's run summaries
// when it is opened, red with a warning when older than its MaxAgeDays, and new after a run.
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <ctime>

#include "gui/main_window.h"
#include "gui_test_support.h"
#include "run/run_summary.h"

using namespace tarvelo;
using namespace tarvelo::gui;

class LastSuccessTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<gui::test::Sandbox>();
        box_->WriteSettings();
        const QString data = box_->MakeFolder(QStringLiteral("data"));
        // Gives the run in the last test something to archive.
        box_->MakeFile(QStringLiteral("data/letter.txt"), 3000);
        profile_ = gui::test::WriteProfile(box_->Path(QStringLiteral("daily.kvf")), {data},
                                           {QStringLiteral("data")},
                                           box_->Path(QStringLiteral("archives")));
    }
    void cleanup() { box_.reset(); }

    void theLabelTellsTheLastSuccessAndWarnsWhenItIsOverdue_data() {
        // The columns hold the age, a text the label must contain, and whether both warnings are
        // expected.
        QTest::addColumn<int>("daysAgo");  // of the last success; -1: none
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("overdue");
        // The summary ends one minute before now, and " minute" matches the singular as well as
        // the plural.
        QTest::newRow("fresh") << 0 << QStringLiteral(" minute") << false;
        QTest::newRow("stale") << 10 << QStringLiteral("(10 days ago)") << true;
        // A profile without any success is told as "never", but neither turns red nor warns.
        QTest::newRow("never") << -1 << QStringLiteral("Last successful backup: never") << false;
    }
    void theLabelTellsTheLastSuccessAndWarnsWhenItIsOverdue() {
        QFETCH(int, daysAgo);
        QFETCH(QString, says);
        QFETCH(bool, overdue);
        if (daysAgo >= 0) {
            // The extra 60 seconds put the age just past the full day: for 10 days it is 864060
            // seconds, which still counts as 10 days. For 0 it is one minute.
            WriteSummary(std::time(nullptr) - daysAgo * 86400 - 60);
        }
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.LastSuccessLabel()->isVisible());  // untitled
        // The summary has to be on disk by now, because the label is filled when the profile is
        // opened.
        QVERIFY(window.LoadProfile(profile_));
        QLabel* label = window.LastSuccessLabel();
        QVERIFY(label->isVisible());
        QVERIFY2(label->text().startsWith(QStringLiteral("Last successful backup: ")),
                 qPrintable(label->text()));
        QVERIFY2(label->text().contains(says), qPrintable(label->text()));
        // Comparing with `overdue` tests both directions: red must appear for the stale row and be
        // absent for the other two.
        QCOMPARE(label->styleSheet().contains(QStringLiteral("red")), overdue);
        const QString message = window.statusBar()->currentMessage();
        // The limit in the text is 7 days, so an age of 10 is over it and one minute is not.
        QCOMPARE(message.contains(QStringLiteral("Warning: the last successful backup of this "
                                                 "profile is older than 7 days")),
                 overdue);
        QVERIFY(window.close());
    }

    void aRunInTheWindowIsTheNewLastSuccess() {
        // Time only moves on until the label is filled, so the age is at least 30 full days and is
        // shown as 30.
        WriteSummary(std::time(nullptr) - 30 * 86400);
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(profile_));
        QVERIFY(window.LastSuccessLabel()->text().contains(QStringLiteral("(30 days ago)")));
        window.StartButton()->click();
        // Reaching Finished and no longer running are waited for separately, so that the label is
        // read only once both hold.
        QTRY_COMPARE_WITH_TIMEOUT(window.Phase(), MainWindow::RunPhase::Finished, 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 10000);
        // The old text said "(30 days ago)", so finding " minute" shows that the label was renewed
        // without loading the profile again.
        QVERIFY2(window.LastSuccessLabel()->text().contains(QStringLiteral(" minute")),
                 qPrintable(window.LastSuccessLabel()->text()));
        QVERIFY(!window.LastSuccessLabel()->styleSheet().contains(QStringLiteral("red")));
        // The start button serves as OK after a run. It is pressed before closing so that the
        // window is done with the run.
        window.StartButton()->click();  // OK
        QVERIFY(window.close());
    }

  private:
    // A summary of a successful run of the profile that ended at `end`, as a run leaves it.
    void WriteSummary(std::time_t end) {
        // The settings keep the logs under logs/, so this is where the window looks for summaries.
        // No run has created the folder yet.
        box_->MakeFolder(QStringLiteral("logs"));
        run::RunSummary summary;
        // Must be the same path that LoadProfile gets, as this field tells which profile the
        // summary belongs to.
        summary.profile = profile_.toStdString();
        summary.start = end - 60;
        summary.end = end;
        summary.result = run::kResultSuccess;
        std::string error;
        QVERIFY2(run::WriteRunSummary(
                     box_->Path(QStringLiteral("logs/tarvelo earlier.json")).toStdString(), summary,
                     error),
                 error.c_str());
    }

    std::unique_ptr<gui::test::Sandbox> box_;
    QString profile_;
};

TARVELO_GUI_TEST("last_success", LastSuccessTest);
#include "last_success_test.moc"
