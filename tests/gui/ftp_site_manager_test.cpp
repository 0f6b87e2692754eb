// The FTP site manager over the window's live site table and a real settings file: new sites
// with their defaults, edits posted on moving and closing, Cancel, Anonymous, the lookup by
// name, deleting; the sites written at close in name order with the passwords obscured only,
// read back at the next start, and left byte for byte as they were when nothing changed.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "gui/countdown_box.h"
#include "gui/ftp_site_manager_dialog.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "profile/stored_password.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// The lines of the settings file that hold the FTP sites.
QStringList SiteLines(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("FTPSite"))) {
            lines << line;
        }
    }
    return lines;
}

QString SiteValue(const QStringList& lines, const QString& key) {
    for (const QString& line : lines) {
        if (line.startsWith(key + QLatin1Char('='))) {
            QString value = line.mid(key.size() + 1);
            return value.startsWith(QLatin1Char('"')) ? value.mid(1, value.size() - 2) : value;
        }
    }
    return QStringLiteral("<missing>");
}

void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QStringList LookupNames(QComboBox* lookup) {
    QStringList names;
    for (int i = 0; i < lookup->count(); ++i) {
        names << lookup->itemText(i);
    }
    return names;
}

// Opens the manager from the window's menu action and runs `act` in it, then closes it.
void InManager(MainWindow& window, std::function<void(FtpSiteManagerDialog*)> act) {
    bool ran = false;
    test::OnNextDialog<FtpSiteManagerDialog>([&](FtpSiteManagerDialog* dialog) {
        act(dialog);
        ran = true;
        dialog->CloseButton()->click();
    });
    window.Actions()->actFTPManager->trigger();
    QVERIFY(ran);
}

}  // namespace

class FtpSiteManagerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
    }
    void cleanup() {
        SetBoxSecondsForTesting(0);
        box_.reset();
    }

    void editsTheSitesAndStoresThemAtClose() {
        {
            MainWindow window(box_->Options());
            window.show();
            InManager(window, [](FtpSiteManagerDialog* d) {
                QVERIFY(!d->NameEdit()->isEnabled());
                QVERIFY(!d->NavigatorButton(QStringLiteral("Delete"))->isEnabled());
                QCOMPARE(d->PasswordEdit()->echoMode(), QLineEdit::Password);

                // A new site has its defaults at once and is open for editing.
                d->NavigatorButton(QStringLiteral("Add"))->click();
                QCOMPARE(d->NameEdit()->text(), QStringLiteral("FTP site 1"));
                QCOMPARE(d->PortEdit()->value(), 21);
                QCOMPARE(d->RemoteDirEdit()->text(), QStringLiteral("/"));
                QVERIFY(d->Editing());
                Type(d->NameEdit(), QStringLiteral("B"));
                Type(d->ServerEdit(), QStringLiteral("b.example.org"));
                Type(d->UserEdit(), QStringLiteral("bob"));
                Type(d->PasswordEdit(), QStringLiteral("b-secret"));

                // Adding the next posts the first; the second is named after the count.
                d->NavigatorButton(QStringLiteral("Add"))->click();
                QCOMPARE(d->NameEdit()->text(), QStringLiteral("FTP site 2"));
                Type(d->NameEdit(), QStringLiteral("A"));
                d->PortEdit()->setValue(2121);
                d->NavigatorButton(QStringLiteral("Post"))->click();
                QVERIFY(!d->Editing());
                QCOMPARE(LookupNames(d->Lookup()),
                         (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
                QCOMPARE(d->Lookup()->currentText(), QStringLiteral("A"));
                QVERIFY(!d->NavigatorButton(QStringLiteral("Prior"))->isEnabled());

                // Anonymous sets the login; Cancel takes it back.
                d->AnonymousButton()->click();
                QCOMPARE(d->UserEdit()->text(), QStringLiteral("anonymous"));
                QCOMPARE(d->PasswordEdit()->text(), QStringLiteral("a@b"));
                QVERIFY(d->Editing());
                d->NavigatorButton(QStringLiteral("Cancel"))->click();
                QCOMPARE(d->UserEdit()->text(), QString());
                d->AnonymousButton()->click();

                // The lookup picks B (posting A's login); Next is at its end there.
                d->Lookup()->activated(1);
                QCOMPARE(d->NameEdit()->text(), QStringLiteral("B"));
                QCOMPARE(d->ServerEdit()->text(), QStringLiteral("b.example.org"));
                QCOMPARE(d->PasswordEdit()->text(), QStringLiteral("b-secret"));
                QVERIFY(!d->NavigatorButton(QStringLiteral("Next"))->isEnabled());

                // A third site, deleted after the question.
                d->NavigatorButton(QStringLiteral("Add"))->click();
                QCOMPARE(d->NameEdit()->text(), QStringLiteral("FTP site 3"));
                QString question;
                test::AnswerNextBox(QMessageBox::Yes, &question);
                d->NavigatorButton(QStringLiteral("Delete"))->click();
                QVERIFY2(question.startsWith(QStringLiteral("Delete the site \"FTP site 3\"?")),
                         qPrintable(question));
                QCOMPARE(LookupNames(d->Lookup()),
                         (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

                // What the fields hold at Close is kept.
                d->NavigatorButton(QStringLiteral("First"))->click();
                Type(d->RemoteDirEdit(), QStringLiteral("/upload"));
            });
            const auto& sites = window.FtpSites().Sites();
            QCOMPARE(sites.size(), size_t{2});
            QCOMPARE(QString::fromStdString(sites[0].remotedir), QStringLiteral("/upload"));
            QCOMPARE(QString::fromStdString(sites[0].username), QStringLiteral("anonymous"));
            QVERIFY(window.close());
        }
        const QStringList lines = SiteLines(box_->SettingsPath());
        QCOMPARE(SiteValue(lines, QStringLiteral("FTPSites")), QStringLiteral("2"));
        QCOMPARE(SiteValue(lines, QStringLiteral("FTPSiteName1")), QStringLiteral("A"));
        QCOMPARE(SiteValue(lines, QStringLiteral("FTPSitePort1")), QStringLiteral("2121"));
        QCOMPARE(SiteValue(lines, QStringLiteral("FTPSiteRemoteDir1")), QStringLiteral("/upload"));
        QCOMPARE(SiteValue(lines, QStringLiteral("FTPSiteName2")), QStringLiteral("B"));
        QCOMPARE(SiteValue(lines, QStringLiteral("FTPSiteHost2")), QStringLiteral("b.example.org"));
        // Passwords only in the stored form.
        const QString stored = SiteValue(lines, QStringLiteral("FTPSitePassword2"));
        QVERIFY(IsStoredPassword(stored.toStdString()));
        QCOMPARE(QString::fromStdString(RevealStoredPassword(stored.toStdString())),
                 QStringLiteral("b-secret"));
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("b-secret")));
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("a@b")));

        // The next start reads them; a look without edits leaves their keys as they were.
        {
            MainWindow window(box_->Options());
            window.show();
            InManager(window, [](FtpSiteManagerDialog* d) {
                QCOMPARE(LookupNames(d->Lookup()),
                         (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
                QCOMPARE(d->UserEdit()->text(), QStringLiteral("anonymous"));
                d->NavigatorButton(QStringLiteral("Last"))->click();
                QCOMPARE(d->PasswordEdit()->text(), QStringLiteral("b-secret"));
                QVERIFY(!d->Editing());
            });
            QVERIFY(window.close());
        }
        QCOMPARE(SiteLines(box_->SettingsPath()), lines);
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

TARVELO_GUI_TEST("ftp_site_manager", FtpSiteManagerTest);
#include "ftp_site_manager_test.moc"
