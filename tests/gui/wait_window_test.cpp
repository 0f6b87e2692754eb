// The wait window that stands in for the hidden main window while an external archiver runs:
// in the bottom right corner of the screen's work area, with the run's text and percentage.
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>

#include "gui/wait_window.h"
#include "gui_test_support.h"

using namespace tarvelo::gui;

class WaitWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void sitsInTheCornerAndShowsTheRunsProgress() {
        WaitWindow window(nullptr);
        window.ShowInCorner();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_COMPARE(window.frameGeometry().bottomRight(), area.bottomRight());

        auto* text = window.findChild<QLabel*>(QStringLiteral("lProgress"));
        auto* bar = window.findChild<QProgressBar*>(QStringLiteral("pbWaiting"));
        window.Update(QStringLiteral("Processing 2 of 4 folders"), 50);
        QCOMPARE(text->text(), QStringLiteral("Processing 2 of 4 folders"));
        QCOMPARE(bar->value(), 50);
        // Nothing new to say keeps what is shown.
        window.Update(QString(), -1);
        QCOMPARE(text->text(), QStringLiteral("Processing 2 of 4 folders"));
        QCOMPARE(bar->value(), 50);
    }
};

TARVELO_GUI_TEST("wait_window", WaitWindowTest);
#include "wait_window_test.moc"
