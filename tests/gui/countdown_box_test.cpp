// The self-closing boxes: the default answer when the time runs out, the visible countdown, and
// a key that stops it.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>

#include "gui/countdown_box.h"
#include "gui_test_support.h"

using namespace tarvelo::gui;

// These tests let real seconds pass. Boxes built directly get their countdown from the
// constructor, while the Ask functions get theirs from SetBoxSecondsForTesting.
class CountdownBoxTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The seconds are shared by the whole program, so they are reset after each test, even a
    // failed one, to keep a short countdown out of the next.
    void cleanup() { SetBoxSecondsForTesting(0); }

    void countdownLineNamesSeconds() {
        QCOMPARE(CountdownBox::CountdownLine(1),
                 QStringLiteral("This dialog is closing in 1 second."));
        QCOMPARE(CountdownBox::CountdownLine(10),
                 QStringLiteral("This dialog is closing in 10 seconds."));
    }

    void unansweredQuestionsTakeTheirDefault_data() {
        // Both defaults are tried, since a box that returned the same fixed answer on timeout
        // would pass with only one of them.
        QTest::addColumn<bool>("defaultYes");
        QTest::newRow("default yes") << true;
        QTest::newRow("default no") << false;
    }
    void unansweredQuestionsTakeTheirDefault() {
        QFETCH(bool, defaultYes);
        SetBoxSecondsForTesting(1);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(AskYesNo(nullptr, QStringLiteral("Continue?"), defaultYes), defaultYes);
        // The countdown takes 1 second, so the limit leaves 4 seconds for a slow machine.
        QVERIFY2(clock.elapsed() < 5000, "the question did not close by itself");
    }

    void saveQuestionCountsDownToNo() {
        SetBoxSecondsForTesting(2);
        QString seen;
        // The callback only reads the text and presses nothing, so the No below can only come from
        // the countdown running out.
        test::OnNextDialog<CountdownBox>([&seen](CountdownBox* box) { seen = box->text(); });
        QCOMPARE(AskSaveChanges(nullptr), QMessageBox::No);
        QVERIFY2(seen.startsWith(QStringLiteral("Profile has changed. Save it now?")),
                 qPrintable(seen));
        QVERIFY2(seen.contains(QStringLiteral("This dialog is closing in 2 seconds.")),
                 qPrintable(seen));
    }

    void aKeyStopsTheCountdown() {
        CountdownBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                         QStringLiteral("Read me slowly"), QMessageBox::Ok, QMessageBox::Ok, 2,
                         nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.CountingDown());
        // Shift alone neither presses a button nor closes the box, so the only effect to be seen
        // is the stopped countdown.
        QTest::keyClick(&box, Qt::Key_Shift);
        QVERIFY(!box.CountingDown());
        QVERIFY(!box.text().contains(QStringLiteral("closing in")));
        // Well past the countdown the box still waits for the user.
        QTest::qWait(2500);
        QVERIFY(box.isVisible());
        box.button(QMessageBox::Ok)->click();
        QVERIFY(!box.isVisible());
    }

    void aClickStopsTheCountdown() {
        CountdownBox box(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Sure?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, 1, nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The point lies in the margin near the corner, away from the buttons, so the click stops
        // the countdown without answering the question.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(1500);
        QVERIFY(box.isVisible());
        // No is not the default here, so the result proves that the user's answer counted and not
        // the timeout, which would have given Yes.
        box.button(QMessageBox::No)->click();
        QCOMPARE(box.result(), static_cast<int>(QMessageBox::No));
    }

    // A user clicks a button while the countdown still runs: press and release land on the same
    // spot of the screen, and the click must count although the countdown line goes away.
    void theFirstClickOnAButtonCounts_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("the default button") << static_cast<int>(QMessageBox::Yes);
        QTest::newRow("the other button") << static_cast<int>(QMessageBox::No);
    }
    void theFirstClickOnAButtonCounts() {
        QFETCH(int, button);
        // With 30 seconds the countdown can't run out within the 5-second waits below. Otherwise a
        // timeout could supply Yes and hide a lost click on the default button.
        CountdownBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                         QStringLiteral("Replace the archive?"), QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Yes, 30, nullptr);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.CountingDown());
        QAbstractButton* target = box.button(static_cast<QMessageBox::StandardButton>(button));
        // The events go to the native window, so Qt works out which widget lies under the point,
        // as with a real mouse. Sent straight to the button, they would reach it even if it had
        // moved. The handle is available because the box has been shown.
        QWindow* window = box.windowHandle();
        // Worked out once and used for both press and release. If the box changed its layout on
        // the press, the button would slide away and the release would miss it.
        const QPoint spot = target->mapTo(&box, target->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, spot);
        // The press alone stops the countdown, so it can't run out while the button is held down.
        QVERIFY(!box.CountingDown());
        QTest::mouseRelease(window, Qt::LeftButton, {}, spot);
        QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), 5000);
        QCOMPARE(box.result(), button);
        // Afterwards the countdown line is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!box.text().contains(QStringLiteral("closing in")), 5000);
    }
};

TARVELO_GUI_TEST("countdown_box", CountdownBoxTest);
#include "countdown_box_test.moc"
