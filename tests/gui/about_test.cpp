// The about box (version with build date, links, the installed licence text, Escape closes it)
// and the update notice: shown at start-up when the last check is over 14 days old and on
// Help > Check for updates, saying how updates come, and storing the time so it does not nag.
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include "gui/about_dialog.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "util/about_texts.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// A file that can't be opened yields an empty array, the same as an empty file. A check that some
// text is absent would pass on either, so the caller first checks that a known key is present.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Searches the window's descendants by object name and gives null while no notice exists, so
// callers test the pointer before asking for its visibility.
QMessageBox* Notice(MainWindow& window) {
    return window.findChild<QMessageBox*>(QStringLiteral("frmUpdate"));
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { box_ = std::make_unique<test::Sandbox>(); }
    void cleanup() { box_.reset(); }

    void aboutBoxShowsTheVersionLinksAndLicence() {
        box_->WriteSettings();
        const QString docs = box_->MakeFolder(QStringLiteral("docs"));
        // The licence file has to exist before the window is built with this folder as its
        // document folder. The exact text compared below can then only come from this file.
        QFile licence(docs + QStringLiteral("/licence.txt"));
        QVERIFY(licence.open(QIODevice::WriteOnly));
        licence.write("Sample licence text for the test.\n");
        licence.close();
        WindowOptions options = box_->Options();
        options.documentFolder = docs;
        MainWindow window(std::move(options));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QString version, licencePage;
        int page = -1;
        bool closedByEscape = false;
        // Registered before the action is triggered, since the dialog is handled while the trigger
        // runs. The callback only collects values: a failing QVERIFY in a lambda would return from
        // the lambda alone, so the checks wait until afterwards.
        test::OnNextDialog<AboutDialog>([&](AboutDialog* dialog) {
            version = dialog->VersionLabel()->text();
            licencePage = dialog->LicenceLabel()->text();
            page = dialog->Pages()->currentIndex();
            auto* support = dialog->findChild<QLabel*>(QStringLiteral("lblSupportEmail"));
            // The signal is emitted directly with a placeholder link. The mailto address checked
            // below must therefore come from the handler, not from the link it is given.
            Q_EMIT support->linkActivated(QStringLiteral("#"));
            QTest::keyClick(dialog, Qt::Key_Escape);
            closedByEscape = !dialog->isVisible();
            // If Escape fails, the dialog is still closed here, so the test reaches its failing
            // check instead of leaving the dialog open.
            if (!closedByEscape) {
                dialog->reject();
            }
        });
        window.Actions()->actAbout->trigger();

        QVERIFY2(version.startsWith(QStringLiteral("Version " TARVELO_VERSION " (Built on ")),
                 qPrintable(version));
        QVERIFY(version.contains(QStringLiteral(" at ")));
        QCOMPARE(page, 0);
        QCOMPARE(licencePage, QStringLiteral("Sample licence text for the test.\n"));
        QVERIFY(closedByEscape);
        // The support message carries the version.
        QCOMPARE(box_->recorded->openedUrls.size(), 1);
        // The recorded URL is percent-encoded, so the sentence with its spaces is only found after
        // decoding.
        const QString mail = QUrl::fromPercentEncoding(box_->recorded->openedUrls[0].toUtf8());
        QVERIFY2(mail.startsWith(QStringLiteral("mailto:")), qPrintable(mail));
        QVERIFY2(mail.contains(QStringLiteral("I am using Tarvelo version " TARVELO_VERSION)),
                 qPrintable(mail));
        window.close();
    }

    void updateNoticeAtStartWhenDueThenNotAgain() {
        box_->WriteSettings({QStringLiteral("LastUpdateCheck=\"2020-01-01 00:00:00\"")});
        {
            // The inner block destroys the first window before the second is built, so the second
            // start can know of the check only through the settings file.
            MainWindow window(box_->Options());
            window.show();
            QTRY_VERIFY(Notice(window) != nullptr && Notice(window)->isVisible());
            QCOMPARE(Notice(window)->text(), QString::fromUtf8(util::kUpdateNoticeText));
            // Stored at once: the next start does not nag.
            const QByteArray stored = Contents(box_->SettingsPath());
            QVERIFY(stored.contains("LastUpdateCheck="));
            QVERIFY(!stored.contains("2020-01-01"));
            Notice(window)->close();
            window.close();
        }
        MainWindow again(box_->Options());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // Gives a notice queued during start-up its chance to appear. Without this, the null check
        // could pass merely because it came too early.
        QCoreApplication::processEvents();
        QVERIFY(Notice(again) == nullptr);
        // Asked for, it comes whenever.
        again.Actions()->actCheckUpdate->trigger();
        QTRY_VERIFY(Notice(again) != nullptr && Notice(again)->isVisible());
        QVERIFY(Notice(again)->text().contains(QStringLiteral("distribution's packages")));
        Notice(again)->close();
        again.close();
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

TARVELO_GUI_TEST("about", AboutTest);
#include "about_test.moc"
