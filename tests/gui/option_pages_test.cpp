// The option pages over a real profile file: every control shows its key and writes its edit
// back, counted as a change; the enable rules; an untouched profile saved byte for byte; the
// profile defaults; the saved-site lookup; the E-mail page after a failed mail check; and a
// profile set up in the window that mails and uploads its archive to real servers.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <map>

#include "gui/countdown_box.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/options_page.h"
#include "gui/progress_page.h"
#include "gui_test_support.h"
#include "profile/profile_file.h"
#include "profile/stored_password.h"
#include "support/local_server.h"
#include "support/mail_folder.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

using gui::test::FileBytes;
using gui::test::StoredValues;

// Only a leading quote is tested; the last character is then dropped with it, so a value that
// opens with a quote must also close with one. The five characters "a b" become a b through mid(1,
// 3). Quotes inside the value stay as they are, and a number or True/False passes through
// unchanged.
QString Unquoted(const QString& text) {
    return text.startsWith(QLatin1Char('"')) ? text.mid(1, text.size() - 2) : text;
}

// Replaces the file's whole content. Lines are joined with CR LF and the last one is ended too, so
// the file has the same line ends that the tests look for in a saved profile.
void WriteText(const QString& path, const QStringList& lines) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

// A control's value as a key holds it: text, "True"/"False", a number or an item index.
QString Shown(QWidget* control) {
    // text() returns the typed characters even where the field masks them on screen, which lets
    // the password row be compared like any other text.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        return check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    }
    // Taken from value() because a spin box may display a word in place of a number, as
    // seKeepGenerations does with "all".
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        return QString::number(spin->value());
    }
    // The cast result is used without a test, so whatever gets this far has to be a combo box. A
    // new kind of control needs its own branch above.
    return QString::number(qobject_cast<QComboBox*>(control)->currentIndex());
}

// What the user does to give a control `value`.
void Enter(QWidget* control, const QString& value) {
    // Key events and clicks have no effect on a disabled widget, so a caller first has to set the
    // option that enables the control. Null or a widget of another kind falls through all the
    // branches and nothing happens.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setFocus();
        // With everything selected the first typed character replaces the old text; without this
        // the new value would be inserted into it.
        edit->selectAll();
        QTest::keyClicks(edit, value);
        // Typing an empty string sends no key at all, so the selected text would survive. Delete
        // removes the selection instead.
        if (value.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        }
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // A click toggles, so it is sent only when the box is not yet in the wanted state.
        // Entering True into a checked box leaves it alone and causes no change.
        if (check->isChecked() != (value == QStringLiteral("True"))) {
            check->click();
        }
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setFocus();
        spin->selectAll();
        // The digits go in one at a time, so the spin box may pass through values in between: 14
        // is reached by way of 1.
        QTest::keyClicks(spin, value);
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        // Selects by index, as the key stores it. Setting the index the box already has emits no
        // change signal.
        box->setCurrentIndex(value.toInt());
    }
}

// Searches the whole options page and everything below it by object name, so a control is found
// even when its category is not the one in view. The result is null for an unknown name, and
// callers cast it to the concrete type they need.
QWidget* Control(MainWindow& window, const char* name) {
    return window.Options()->findChild<QWidget*>(QLatin1String(name));
}

// Tells which values the saved file puts in quotes: those of line edits, not those of check boxes,
// spin boxes or combo boxes.
bool IsText(QWidget* control) {
    return qobject_cast<QLineEdit*>(control) != nullptr;
}

}  // namespace

// QtTest runs each private slot as a test of its own, with init() before it and cleanup() after
// it. The tests share nothing but box_, which is new each time, so they can run alone or in
// another order.
class OptionPagesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        // Each test gets its own sandbox with a settings file in it. A test that needs particular
        // settings calls WriteSettings() again, and does so before it builds its window.
        box_ = std::make_unique<gui::test::Sandbox>();
        box_->WriteSettings();
    }
    void cleanup() {
        // Undoes the value that aMissingAddressLeadsToItsField() sets. It belongs here and not at
        // the end of that test, because a failed check returns from the test at once while
        // cleanup() still runs.
        SetBoxSecondsForTesting(0);
        box_.reset();
    }

    // One row per control, on its page: the key's value in the file is shown, the edit counts
    // as a change and is saved in the key's stored form, the password only obscured. A control
    // that another option enables is edited before that option is cleared.
    void showsEveryOptionAndWritesEditsBack() {
        // One option as the file and the window see it. The values before and after differ in
        // every row, since entering the value already shown would not count as a change.
        struct Row {
            const char* page;
            const char* control;
            const char* key;
            QString before;
            QString after;
        };
        // The order matters, because the rows are edited one after another in one window.
        // cbArchiveFormat goes from 0 to 2 after the three controls of the built-in writer, which
        // that disables, and before chkMinimize, which it enables. For the same reason
        // chkSendEMail, chkMailFiles and chkFTP come after the fields they govern.
        const std::vector<Row> rows = {
            {"Archiving", "cbCompressionLevel", "CompressionLevel", "3", "1"},
            {"Archiving", "chkStoreEmptyFolders", "StoreEmptyFolders", "False", "True"},
            {"Archiving", "chkVerifyArchives", "VerifyArchives", "True", "False"},
            {"Archiving", "cbArchiveFormat", "ArchiveFormat", "0", "2"},
            {"Archiving", "chkMinimize", "MinimizeExternalArchiver", "False", "True"},
            {"Archiving", "cbPriority", "CPUPriority", "1", "0"},
            {"Archiving", "chkAppendDate", "AppendDateTime", "True", "False"},
            {"Archiving", "chkAlwaysFullPath", "AlwaysSaveAbsolutePath", "False", "True"},
            {"Archiving", "chkDeleteFolders", "DeleteFolders", "True", "False"},
            {"Archiving", "chkDeleteOnlyIfSuccessful", "DeleteOnlyIfSuccessful", "False", "True"},
            {"Archiving", "chEmptyFolders", "EmptyFolders", "True", "False"},
            {"Archiving", "seKeepGenerations", "KeepGenerations", "3", "5"},
            {"Archiving", "seMaxAgeDays", "MaxAgeDays", "30", "14"},
            {"Execute application", "edParameters", "ExecuteAfterCompleteParameters", "-a",
             "--to \"x y\""},
            {"Execute application", "chkExecuteIfSuccess", "ExecuteOnlyIfSuccess", "False", "True"},
            {"Execute application", "edExecute", "ExecuteAfterComplete", "/usr/bin/true",
             "/usr/bin/env"},
            {"E-mail", "edEMail", "EMailAddress", "old@example.org", "ops@example.org"},
            {"E-mail", "chkSendEMail", "SendEMail", "True", "False"},
            {"E-mail", "edMailFiles", "MailArchivesTo", "a@example.org", "vault@example.org"},
            {"E-mail", "chkMailFiles", "MailArchives", "True", "False"},
            {"FTP", "edFTPServer", "FTPServer", "old.example.org", "ftp.example.org"},
            {"FTP", "edFTPPort", "FTPPort", "21", "2121"},
            {"FTP", "edFTPUser", "FTPUser", "anonymous", "backup"},
            {"FTP", "edFTPPass", "FTPPass", "old secret", "new secret"},
            {"FTP", "edFTPFolder", "FTPFolder", "/in", ""},
            {"FTP", "chkFTP", "UploadToFTP", "True", "False"},
        };
        const QString password = QStringLiteral("FTPPass");
        const QString path = box_->Path(QStringLiteral("all.kvf"));
        QStringList lines{QStringLiteral("[]")};
        for (const Row& row : rows) {
            const QString key = QLatin1String(row.key);
            QString stored = row.before;
            // The file has to hold the password in its obscured form; one written in clear would
            // leave the field empty and the comparison with the row's first value would fail.
            if (key == password) {
                stored = QString::fromStdString(ObscureStoredPassword(row.before.toStdString()));
            }
            // No window exists yet to ask for the control's type, so the first letter of its name
            // decides. Names in ed get quotes; cb, ch and se do not. The port falls under this as
            // well: it is written as FTPPort="21" and still has to be shown as 21.
            const bool text = row.control[0] == 'e';
            lines << key + QLatin1Char('=') +
                         (text ? QLatin1Char('"') + stored + QLatin1Char('"') : stored);
        }
        WriteText(path, lines);

        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(path));
        window.ShowOptionsPage();
        for (const Row& row : rows) {
            // The page has to be brought to the front first, because a control on a hidden page
            // reports isVisible() as false.
            QVERIFY(window.Options()->SelectCategory(QLatin1String(row.page)));
            QWidget* control = Control(window, row.control);
            QVERIFY2(control != nullptr && control->isVisible(), row.control);
            QCOMPARE(Shown(control), row.before);
            // Checked before the edit, so a row placed after the option that disables it fails
            // here under its own name and not later with a puzzling value.
            QVERIFY2(control->isEnabled(), row.control);
            // Read anew for every row, so each control has to prove its own edit. Only a higher
            // count is asked for, because text typed key by key may count more than once.
            const int32_t changes = window.CurrentProfile().ProfileChangeCount;
            Enter(control, row.after);
            QCOMPARE(Shown(control), row.after);
            QVERIFY2(window.CurrentProfile().ProfileChangeCount > changes, row.control);
        }
        auto* passwordField = qobject_cast<QLineEdit*>(Control(window, "edFTPPass"));
        QCOMPARE(passwordField->echoMode(), QLineEdit::Password);
        // A tooltip with the field's text would reveal what the masked field hides.
        QVERIFY(passwordField->toolTip().isEmpty());
        QVERIFY(window.SaveProfile(path, false));
        QCOMPARE(window.CurrentProfile().ProfileChangeCount, 0);

        const std::map<QString, QString> stored = StoredValues(path);
        for (const Row& row : rows) {
            const QString key = QLatin1String(row.key);
            // Looked up first because at() throws for a missing key; this way the failure names
            // the key.
            QVERIFY2(stored.count(key) != 0, row.key);
            const QString value = stored.at(key);
            // The password is compared after it is revealed, so the test does not depend on what
            // the obscured text looks like.
            if (key == password) {
                QCOMPARE(
                    QString::fromStdString(RevealStoredPassword(Unquoted(value).toStdString())),
                    row.after);
                continue;
            }
            // An empty text is stored without quotes.
            const bool quoted = IsText(Control(window, row.control)) && !row.after.isEmpty();
            QCOMPARE(value, quoted ? QLatin1Char('"') + row.after + QLatin1Char('"') : row.after);
        }
        // The old and the new password both contain this word, so one search covers them both.
        QVERIFY(!FileBytes(path).contains("secret"));
        window.close();
    }

    // Each switch with the controls it enables, on the page the user sees.
    void controlsAreUsableOnlyWhereTheirOptionTakesEffect() {
        // One step: enter the value in the control, then expect the first list of names to be
        // usable and the second not to be. An empty list asks for nothing.
        struct Rule {
            const char* page;
            const char* control;
            QString value;
            QStringList enabled;
            QStringList disabled;
        };
        // These three and chkMinimize are opposites: the first rule swaps them one way and the
        // second swaps them back.
        const QStringList builtIn{QStringLiteral("cbCompressionLevel"),
                                  QStringLiteral("chkStoreEmptyFolders"),
                                  QStringLiteral("chkVerifyArchives")};
        const QStringList emptying{QStringLiteral("chkDeleteFolders"),
                                   QStringLiteral("chkDeleteOnlyIfSuccessful")};
        const QStringList execute{QStringLiteral("edParameters"),
                                  QStringLiteral("chkExecuteIfSuccess")};
        const QStringList ftp{QStringLiteral("DBLookup"),  QStringLiteral("edFTPServer"),
                              QStringLiteral("edFTPPort"), QStringLiteral("edFTPUser"),
                              QStringLiteral("edFTPPass"), QStringLiteral("edFTPFolder")};
        const QStringList minimize{QStringLiteral("chkMinimize")};
        // All rules run in one window, each starting from the state the one before it left. Format
        // 1 comes before 0 because a new profile already has the built-in writer, so starting with
        // 0 would switch nothing. In the same way each True or filled-in value is followed by its
        // False or empty one.
        const std::vector<Rule> rules = {
            {"Archiving", "cbArchiveFormat", "1", minimize, builtIn},
            {"Archiving", "cbArchiveFormat", "0", builtIn, minimize},
            {"Archiving", "chEmptyFolders", "True", emptying, {}},
            {"Archiving", "chEmptyFolders", "False", {}, emptying},
            // Destinations are per folder and may date the archives themselves (%date%).
            {"Archiving", "chkAppendDate", "False", {QStringLiteral("seKeepGenerations")}, {}},
            {"Execute application", "edExecute", "/usr/bin/true", execute, {}},
            {"Execute application", "edExecute", "", {}, execute},
            {"E-mail", "chkSendEMail", "True", {QStringLiteral("edEMail")}, {}},
            {"E-mail", "chkSendEMail", "False", {}, {QStringLiteral("edEMail")}},
            {"E-mail", "chkMailFiles", "True", {QStringLiteral("edMailFiles")}, {}},
            {"E-mail", "chkMailFiles", "False", {}, {QStringLiteral("edMailFiles")}},
            {"FTP", "chkFTP", "True", ftp, {}},
            {"FTP", "chkFTP", "False", {}, ftp},
        };
        // No profile is loaded here, so the pages show the values of a new one.
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ShowOptionsPage();
        // The defaults: the built-in writer, nothing mailed, run or uploaded, every archive
        // kept, overdue after a week; the count says which archives it counts.
        auto* keep = qobject_cast<QSpinBox*>(Control(window, "seKeepGenerations"));
        // The displayed text is compared, not the number, because the word is what tells the user
        // that no archive is removed.
        QCOMPARE(keep->text(), QStringLiteral("all"));
        QVERIFY(keep->toolTip().contains(QStringLiteral("%date%")));
        QCOMPARE(qobject_cast<QSpinBox*>(Control(window, "seMaxAgeDays"))->value(),
                 kDefaultMaxAgeDays);
        for (const char* name : {"cbCompressionLevel", "chkVerifyArchives"}) {
            QVERIFY2(Control(window, name)->isEnabled(), name);
        }
        for (const char* name : {"chkMinimize", "chkDeleteFolders", "edParameters", "edEMail",
                                 "edMailFiles", "edFTPServer", "edFTPPass"}) {
            QVERIFY2(!Control(window, name)->isEnabled(), name);
        }
        // A rule checks only the controls it names. One that should stay as it was, like
        // seKeepGenerations with the date switched off, has to be listed to be covered.
        for (const Rule& rule : rules) {
            QVERIFY(window.Options()->SelectCategory(QLatin1String(rule.page)));
            Enter(Control(window, rule.control), rule.value);
            for (const QString& name : rule.enabled) {
                QVERIFY2(Control(window, name.toLatin1())->isEnabled(), qPrintable(name));
            }
            for (const QString& name : rule.disabled) {
                QVERIFY2(!Control(window, name.toLatin1())->isEnabled(), qPrintable(name));
            }
        }
        // The edits are not meant to be kept. With the count at zero, close() finds nothing
        // unsaved.
        window.CurrentProfile().SetChangeCount(0);
        window.close();
    }

    // A profile written by the program, opened, every page looked at and saved again: the same
    // bytes, and no change counted on the way.
    void untouchedPagesSaveTheSameBytes() {
        // The values are mostly away from the defaults, so that a page which put a default back,
        // or left a key out, would alter the saved bytes.
        Profile profile;
        profile.Options.ArchiveFormat = kFormatSevenZip;
        profile.Options.SendEMail = true;
        profile.Options.EMailAddress = "ops@example.org";
        profile.Options.UploadToFTP = true;
        profile.Options.FTPServer = "ftp.example.org";
        // A port ends at 65535, so a field limited to that range cannot show this number. If a
        // page stored what it displays merely by being opened, the key would change from 70000 and
        // the last comparison would fail.
        profile.Options.FTPPort = 70000;  // beyond what the port field offers
        profile.Options.FTPPass = "pw";
        // The value has quotes of its own around a path with a space. Reading must not take them
        // for the quotes of the file, or they would be gone after the save.
        profile.Options.ExecuteAfterComplete = "\"/opt/my tools/notify\"";
        profile.KeepGenerations = 4;
        profile.MaxAgeDays = 30;
        FolderEntry entry;
        entry.Folder = box_->MakeFolder(QStringLiteral("data")).toStdString();
        entry.ArchiveName = "data";
        entry.DestinationFolder = box_->Path(QStringLiteral("out")).toStdString();
        profile.Entries.push_back(entry);
        const QString path = box_->Path(QStringLiteral("same.kvf"));
        std::string error;
        QVERIFY(SaveProfile(profile, path.toStdString(), false, error));
        const QByteArray before = FileBytes(path);
        // Makes sure that both numbers really are in the file. Without this, two files that both
        // lacked them would compare as equal.
        QVERIFY(before.contains("\r\nKeepGenerations=4\r\n"));
        QVERIFY(before.contains("\r\nMaxAgeDays=30\r\n"));

        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(path));
        window.ShowOptionsPage();
        for (const char* page : {"Archiving", "E-mail", "Execute application", "FTP"}) {
            // Each page is actually shown, since a control could be filled or adjusted at that
            // moment and so report an edit nobody made.
            QVERIFY(window.Options()->SelectCategory(QLatin1String(page)));
            QVERIFY(window.Options()->Page(QLatin1String(page))->isVisible());
        }
        // This has to come before the save, which sets the count back to zero and would hide a
        // change counted while the pages were opened.
        QCOMPARE(window.CurrentProfile().ProfileChangeCount, 0);
        QVERIFY(window.SaveProfileCommand());
        QCOMPARE(FileBytes(path), before);
        window.close();
    }

    // Options edited on the pages become the profile defaults; a new profile shows them again,
    // with the FTP password in the settings only in the obscured form.
    void profileDefaultsAreSavedAndShownAgain() {
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ShowOptionsPage();
        window.Options()->SelectCategory(QStringLiteral("Archiving"));
        Enter(Control(window, "cbArchiveFormat"), QStringLiteral("3"));
        window.Options()->SelectCategory(QStringLiteral("FTP"));
        // Goes before the two fields below, which take no typing until the upload is switched on.
        Enter(Control(window, "chkFTP"), QStringLiteral("True"));
        Enter(Control(window, "edFTPServer"), QStringLiteral("ftp.example.org"));
        Enter(Control(window, "edFTPPass"), QStringLiteral("default secret"));
        window.Actions()->actSaveProfileDefaults->trigger();
        // Read straight from the settings file, so the check does not rely on the window's own way
        // of loading the defaults.
        const std::map<QString, QString> stored = StoredValues(box_->SettingsPath());
        QCOMPARE(stored.at(QStringLiteral("ArchiveFormat")), QStringLiteral("3"));
        QCOMPARE(stored.at(QStringLiteral("FTPServer")), QStringLiteral("\"ftp.example.org\""));
        QVERIFY(!FileBytes(box_->SettingsPath()).contains("default secret"));

        // Saving the defaults is not saving the profile, so the edits above still count as
        // changes. They are dropped so that actNew finds nothing unsaved.
        window.CurrentProfile().SetChangeCount(0);
        window.Actions()->actNew->trigger();
        // Server and format are moved away from the saved defaults, so the checks after
        // actLoadProfileDefaults can pass only if the action puts them back: 0 has to become 3
        // again.
        Enter(Control(window, "edFTPServer"), QStringLiteral("other.example.org"));
        Enter(Control(window, "cbArchiveFormat"), QStringLiteral("0"));
        window.Actions()->actLoadProfileDefaults->trigger();
        QCOMPARE(Shown(Control(window, "cbArchiveFormat")), QStringLiteral("3"));
        // The enable rules have to follow values that are loaded, not only those a user enters:
        // format 3 is not the built-in writer, so the level must be out of use.
        QVERIFY(!Control(window, "cbCompressionLevel")->isEnabled());
        QCOMPARE(Shown(Control(window, "chkFTP")), QStringLiteral("True"));
        QCOMPARE(Shown(Control(window, "edFTPServer")), QStringLiteral("ftp.example.org"));
        QCOMPARE(Shown(Control(window, "edFTPPass")), QStringLiteral("default secret"));
        window.CurrentProfile().SetChangeCount(0);
        window.close();
    }

    // The lookup lists the saved sites by name; choosing one copies all five fields, an empty
    // remote folder included, and counts a change.
    void siteLookupCopiesTheSiteIntoTheProfile() {
        const auto obscured = [](const char* password) {
            return QString::fromStdString(ObscureStoredPassword(password));
        };
        // The first key gives the number of sites, and the number at the end of the other keys
        // counts from 1. The lookup counts from 0, so FTPSiteName1 is item 0 and FTPSiteName2 is
        // item 1. This runs before the window is built, so that the sites are there when it reads
        // its settings.
        box_->WriteSettings(
            {QStringLiteral("FTPSites=2"), QStringLiteral("FTPSiteName1=\"Backup host\""),
             QStringLiteral("FTPSiteHost1=\"backup.example.org\""),
             QStringLiteral("FTPSitePort1=2121"), QStringLiteral("FTPSiteUserName1=\"archivist\""),
             QStringLiteral("FTPSitePassword1=\"%1\"").arg(obscured("site pw")),
             QStringLiteral("FTPSiteRemoteDir1=\"\""), QStringLiteral("FTPSiteName2=\"Office\""),
             QStringLiteral("FTPSiteHost2=\"office.example.org\""),
             QStringLiteral("FTPSitePort2=21"), QStringLiteral("FTPSiteUserName2=\"me\""),
             QStringLiteral("FTPSitePassword2=\"%1\"").arg(obscured("x")),
             QStringLiteral("FTPSiteRemoteDir2=\"/in\"")});
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ShowOptionsPage();
        window.Options()->SelectCategory(QStringLiteral("FTP"));
        Enter(Control(window, "chkFTP"), QStringLiteral("True"));
        // Gives the first site's empty remote folder something to replace. If empty fields were
        // skipped in the copy, /old would remain and the folder check would fail.
        Enter(Control(window, "edFTPFolder"), QStringLiteral("/old"));
        auto* lookup = qobject_cast<QComboBox*>(Control(window, "DBLookup"));
        QCOMPARE(lookup->count(), 2);
        QCOMPARE(lookup->itemText(0), QStringLiteral("Backup host"));
        QCOMPARE(lookup->itemText(1), QStringLiteral("Office"));
        // Taken after the test's own two edits, so that only the choice of a site can raise it.
        const int32_t changes = window.CurrentProfile().ProfileChangeCount;
        lookup->setFocus();
        // The key moves one item down, so it reaches item 0 only if nothing was selected before. A
        // lookup that opened with the first site already chosen would go on to "Office" here.
        QTest::keyClick(lookup, Qt::Key_Down);  // the first site
        QCOMPARE(lookup->currentText(), QStringLiteral("Backup host"));
        QVERIFY(window.CurrentProfile().ProfileChangeCount > changes);
        QCOMPARE(Shown(Control(window, "edFTPServer")), QStringLiteral("backup.example.org"));
        QCOMPARE(Shown(Control(window, "edFTPPort")), QStringLiteral("2121"));
        QCOMPARE(Shown(Control(window, "edFTPUser")), QStringLiteral("archivist"));
        QCOMPARE(Shown(Control(window, "edFTPPass")), QStringLiteral("site pw"));
        QCOMPARE(Shown(Control(window, "edFTPFolder")), QString());
        // The fields are compared above and the profile here, because a page could show the site's
        // values without storing them. The profile holds the password in plain form; it is
        // obscured only when written.
        const ProfileOptions& o = window.CurrentProfile().Options;
        QCOMPARE(QString::fromStdString(o.FTPServer), QStringLiteral("backup.example.org"));
        QCOMPARE(o.FTPPort, 2121);
        QCOMPARE(QString::fromStdString(o.FTPPass), QStringLiteral("site pw"));
        QVERIFY(o.FTPFolder.empty());
        window.CurrentProfile().SetChangeCount(0);
        window.close();
    }

    // Start with the log to be mailed and no address: the warning, then the E-mail page with
    // the focus in the address; the same for the archives.
    void aMissingAddressLeadsToItsField() {
        SetBoxSecondsForTesting(30);
        // Server, port and sender are filled in so that the recipient's address is the one thing
        // the mail check finds missing.
        box_->WriteSettings({QStringLiteral("SMTPServer=\"127.0.0.1\""),
                             QStringLiteral("SMTPPort=25"),
                             QStringLiteral("SMTPEMail=\"tarvelo@example.org\"")});
        const QString data = box_->MakeFolder(QStringLiteral("data"));
        const QString profile =
            gui::test::WriteProfile(box_->Path(QStringLiteral("p.kvf")), {data},
                                    {QStringLiteral("data")}, box_->Path(QStringLiteral("out")));
        // The switch to turn on, the field that must end up with the focus, and the beginning of
        // the warning that leads there.
        struct Case {
            const char* box;
            const char* field;
            const char* message;
        };
        const Case cases[] = {
            {"chkSendEMail", "edEMail",
             "E-mailing of the log file option requires an e-mail address."},
            {"chkMailFiles", "edMailFiles",
             "E-mailing of archives option requires an e-mail address."},
        };
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(profile));
        for (const Case& c : cases) {
            window.ShowOptionsPage();
            window.Options()->SelectCategory(QStringLiteral("E-mail"));
            // With the log mail off, the switch of this case is the only one that can ask for an
            // address. In the first case the next line turns the same box on again.
            Enter(Control(window, "chkSendEMail"), QStringLiteral("False"));
            Enter(Control(window, c.box), QStringLiteral("True"));
            // Leaves the options first. Otherwise the page check after the run would hold even if
            // the window had not moved to them by itself.
            window.ShowFolderPage();
            QString warning;
            // Arranged before the start is triggered, so that the answer is ready when the warning
            // opens.
            gui::test::AnswerNextBox(QMessageBox::Ok, &warning);
            bool finished = false;
            // The lambda holds a reference to a variable of this round. The connection ends after
            // one signal, so the second round cannot reach back to the first round's variable,
            // which is gone by then.
            connect(
                &window, &MainWindow::runFinished, this, [&finished] { finished = true; },
                Qt::SingleShotConnection);
            window.Actions()->actStart->trigger();
            // The run reports its end through the event loop, which this macro keeps turning for
            // up to 20 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
            QVERIFY2(warning.startsWith(QLatin1String(c.message)), qPrintable(warning));
            QCOMPARE(window.CurrentPage(), MainWindow::Page::Options);
            QCOMPARE(window.Options()->CurrentCategory(), QStringLiteral("E-mail"));
            // The window's own focusWidget() is asked because it names the chosen child even when
            // another application has the keyboard.
            QCOMPARE(window.focusWidget(), Control(window, c.field));
            // Turns the switch off again, so that the next round does not stop at this address
            // once more.
            Enter(Control(window, c.box), QStringLiteral("False"));
        }
        window.CurrentProfile().SetChangeCount(0);
        window.close();
    }

    // The options of a profile set on the pages, saved, opened again in a new window and run
    // from it: the archive arrives by mail and on the FTP server, the log by mail.
    void aProfileSetUpInTheWindowMailsAndUploads() {
        // Both folders are made before the servers start, since each server is given its folder as
        // an argument. The upload's target, incoming, has to be there as well.
        QDir().mkpath(box_->Path(QStringLiteral("ftproot/incoming")));
        QDir().mkpath(box_->Path(QStringLiteral("mail")));
        ::tarvelo::test::LocalServer ftp(
            ::tarvelo::test::FtpServerScript(),
            {"--root", box_->Path(QStringLiteral("ftproot")).toStdString(), "--user", "backup",
             "--password", "s3cret pass"});
        ::tarvelo::test::LocalServer smtp(
            ::tarvelo::test::SmtpServerScript(),
            {"--folder", box_->Path(QStringLiteral("mail")).toStdString()});
        // Written after the mail server has started, because its port is known only then.
        box_->WriteSettings({QStringLiteral("SMTPServer=\"127.0.0.1\""),
                             QStringLiteral("SMTPPort=%1").arg(smtp.port()),
                             QStringLiteral("SMTPEMail=\"tarvelo@example.org\"")});
        box_->MakeFile(QStringLiteral("data/report.txt"), 20000);
        const QString out = box_->Path(QStringLiteral("out"));
        const QString profile = gui::test::WriteProfile(box_->Path(QStringLiteral("deliver.kvf")),
                                                        {box_->Path(QStringLiteral("data"))},
                                                        {QStringLiteral("report")}, out);
        struct Edit {
            const char* page;
            const char* control;
            QString value;
        };
        // Each switch stands before the fields it enables, since a disabled field takes no typing.
        const std::vector<Edit> edits = {
            {"E-mail", "chkMailFiles", QStringLiteral("True")},
            {"E-mail", "edMailFiles", QStringLiteral("vault@example.org")},
            {"E-mail", "chkSendEMail", QStringLiteral("True")},
            {"E-mail", "edEMail", QStringLiteral("ops@example.org")},
            {"FTP", "chkFTP", QStringLiteral("True")},
            {"FTP", "edFTPServer", QStringLiteral("127.0.0.1")},
            {"FTP", "edFTPPort", QString::number(ftp.port())},
            {"FTP", "edFTPUser", QStringLiteral("backup")},
            {"FTP", "edFTPPass", QStringLiteral("s3cret pass")},
            {"FTP", "edFTPFolder", QStringLiteral("incoming")},
        };
        {
            // This window lives only in the inner block. It is destroyed before the second one is
            // built, so what the second window shows can have come only from the saved file.
            MainWindow window(box_->Options());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(window.LoadProfile(profile));
            window.ShowOptionsPage();
            for (const Edit& edit : edits) {
                window.Options()->SelectCategory(QLatin1String(edit.page));
                Enter(Control(window, edit.control), edit.value);
                QCOMPARE(Shown(Control(window, edit.control)), edit.value);
            }
            QVERIFY(window.CurrentProfile().ProfileChangeCount > 0);
            QVERIFY(window.SaveProfileCommand());
            // close() returns false when the window refuses to close, so this also shows that the
            // save left nothing pending.
            QVERIFY(window.close());
        }
        QVERIFY(!FileBytes(profile).contains("s3cret"));

        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(profile));
        window.ShowOptionsPage();
        for (const Edit& edit : edits) {
            // No page has to be selected for this: the controls are found by name, and their
            // values can be read while they are hidden.
            QCOMPARE(Shown(Control(window, edit.control)), edit.value);
        }
        window.StartButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.Phase(), MainWindow::RunPhase::Finished, 120000);
        // Waited for separately, because the phase may reach Finished while the run is still
        // winding up.
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 10000);
        const QString log = window.Progress()->LogText();
        QVERIFY2(log.contains(QStringLiteral("Uploading 1 file(s)")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Log successfully e-mailed to ops@example.org")),
                 qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("s3cret")));

        // The local archive is the reference. The uploaded file and the mail attachment both have
        // to match it byte for byte.
        const QByteArray archive = FileBytes(out + QStringLiteral("/report.zip"));
        QVERIFY(!archive.isEmpty());
        QCOMPARE(FileBytes(box_->Path(QStringLiteral("ftproot/incoming/report.zip"))), archive);
        const auto mails =
            ::tarvelo::test::ReadStoredMails(box_->Path(QStringLiteral("mail")).toStdString());
        // The order is part of the check: the archive goes to the first address before the log,
        // which reports the outcome of the task, goes to the second.
        QCOMPARE(mails.size(), size_t(2));  // the archive, then the log
        QCOMPARE(mails[0].envelopeTo, std::vector<std::string>{"vault@example.org"});
        QCOMPARE(mails[0].attachments.size(), size_t(1));
        QVERIFY(QByteArray::fromStdString(mails[0].attachments[0]) == archive);
        QCOMPARE(mails[1].envelopeTo, std::vector<std::string>{"ops@example.org"});
        QVERIFY(QString::fromStdString(mails[1].subject)
                    .startsWith(QStringLiteral("Tarvelo task successful")));
        window.StartButton()->click();  // OK
        QVERIFY(window.close());

        // The headless runner runs the same profile the same way.
        QFile::remove(box_->Path(QStringLiteral("ftproot/incoming/report.zip")));
        QString output;
        // The runner is given the sandbox's settings file, which holds the port of the test's mail
        // server. Zero is the expected exit code.
        QCOMPARE(gui::test::RunProgram(
                     QStringLiteral(TARVELO_RUN_BIN),
                     {QStringLiteral("--settings"), box_->SettingsPath(), profile}, &output),
                 0);
        QVERIFY2(output.contains(QStringLiteral("Uploading 1 file(s)")), qPrintable(output));
        // The earlier upload was deleted before this run, so a file found here was sent by the
        // runner. The local archive is read again because the run may have written it anew with
        // other bytes.
        QCOMPARE(FileBytes(box_->Path(QStringLiteral("ftproot/incoming/report.zip"))),
                 FileBytes(out + QStringLiteral("/report.zip")));
        const auto again =
            ::tarvelo::test::ReadStoredMails(box_->Path(QStringLiteral("mail")).toStdString());
        // The mail folder is not emptied between the runs, so the two mails of the window's run
        // are still there and the runner's two follow as items 2 and 3.
        QCOMPARE(again.size(), size_t(4));
        QCOMPARE(again[2].envelopeTo, std::vector<std::string>{"vault@example.org"});
        QCOMPARE(again[3].envelopeTo, std::vector<std::string>{"ops@example.org"});
    }

    // A profile that holds the FTP password in clear: the field stays empty with a note, and
    // the password typed in is stored obscured in its place.
    void aPasswordHeldInClearIsNeitherShownNorKept() {
        const QString path = box_->Path(QStringLiteral("clear.kvf"));
        // The upload is switched on in the file because the password field has to accept typing
        // further down.
        WriteText(path, {QStringLiteral("[]"), QStringLiteral("UploadToFTP=True"),
                         QStringLiteral("FTPPass=\"plain secret\"")});
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.LoadProfile(path));
        window.ShowOptionsPage();
        window.Options()->SelectCategory(QStringLiteral("FTP"));
        QWidget* note = Control(window, "lblFTPPassNotStored");
        QVERIFY(note->isVisible());
        QCOMPARE(Shown(Control(window, "edFTPPass")), QString());
        Enter(Control(window, "edFTPPass"), QStringLiteral("typed anew"));
        // The note belongs to a password that was left out, so it has to go as soon as a new one
        // is typed, before any save.
        QVERIFY(!note->isVisible());
        QVERIFY(window.SaveProfileCommand());
        QVERIFY(!FileBytes(path).contains("plain secret"));
        // The new password must not be in clear either. That it is there at all is shown by the
        // last comparison, which reveals the stored value.
        QVERIFY(!FileBytes(path).contains("typed anew"));
        QCOMPARE(QString::fromStdString(RevealStoredPassword(
                     Unquoted(StoredValues(path).at(QStringLiteral("FTPPass"))).toStdString())),
                 QStringLiteral("typed anew"));
        window.close();
    }

  private:
    // Made by init() and released by cleanup(), so it is valid only while a test runs. The windows
    // are local to the test functions and are gone before their files are.
    std::unique_ptr<gui::test::Sandbox> box_;
};

TARVELO_GUI_TEST("option_pages", OptionPagesTest);

#include "option_pages_test.moc"
