// The Preferences dialog over a real settings file: every control shows its key and writes its
// edit back, OK's refusals in order with the balloon at the field, Cancel and an OK without
// edits leave the file as it was, the page buttons, and the dialog opened from the window's
// menu and after a run stopped by an archiver that is not where the settings say.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <map>

#include "gui/balloon_hint.h"
#include "gui/countdown_box.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/preferences/preferences_dialog.h"
#include "gui_test_support.h"
#include "profile/profile_options.h"
#include "profile/stored_password.h"
#include "util/date_time.h"
#include "util/text_format.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

using gui::test::FileBytes;
using gui::test::StoredValues;

// Decides whether a control's value is handled as text, and with it whether the settings file
// keeps the value in quotes. Line edits and editable combo boxes count, and so does a fixed list
// whose object name ends in "Format", such as cbWinRARFormat. Any other combo box, such as
// cbDefaultDestination, is handled by item index.
bool IsTextControl(QWidget* control) {
    auto* box = qobject_cast<QComboBox*>(control);
    return qobject_cast<QLineEdit*>(control) != nullptr || (box != nullptr && box->isEditable()) ||
           (box != nullptr && box->objectName().endsWith(QStringLiteral("Format")));
}

// A control's value as the table writes it: text, "True"/"False", a number or an item index.
QString Shown(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        return check->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        return QString::number(spin->value());
    }
    auto* box = qobject_cast<QComboBox*>(control);
    // A "Format" box gives its item's text, such as "ZIP", while cbDefaultDestination gives its
    // index, such as "2". The table in showsEveryKeyAndWritesEditsBack relies on this split.
    return IsTextControl(box) ? box->currentText() : QString::number(box->currentIndex());
}

// What the user does to give a control `value`.
void Enter(QWidget* control, const QString& value) {
    // The kinds are told apart as in Shown, so that a value entered here can be read back there in
    // the same form. Line edits get real key events instead of setText(), so that input limits and
    // the signals for user edits act as they do for a user.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // With the whole text selected, the first key replaces the old value instead of adding to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, value);
        // An empty value sends no keys at all, so the selected text would stay. Delete removes it.
        if (value.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Delete);
        }
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // click() toggles, so it is sent just when the state differs: "True" on a box that is
        // already checked does nothing.
        if (check->isChecked() != (value == QStringLiteral("True"))) {
            check->click();
        }
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(value.toInt());
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        if (box->isEditable()) {
            // An editable box takes text that is not among its items, which the tests need for
            // date formats such as "yyyy/mm/dd".
            box->setEditText(value);
        } else if (IsTextControl(box)) {
            // On a box that is not editable, setCurrentText() selects the item with this text and
            // changes nothing when there is none. A value used here has to be one the box offers.
            box->setCurrentText(value);
        } else {
            box->setCurrentIndex(value.toInt());
        }
    }
}

}  // namespace

// QTest runs each private slot as a test, with init() before it and cleanup() after it. The
// helpers are therefore under plain "private", where they are not taken for tests. The callbacks
// from Services() write into the members, and the tests read there what the dialog asked for.
class PreferencesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        // A new sandbox for each test, so that no settings file or sound is carried over from the
        // one before.
        box_ = std::make_unique<test::Sandbox>();
        // Both sounds have to exist, because OK refuses a sound file that is not found.
        sound_ = box_->MakeFile(QStringLiteral("sounds/done.wav"), 100);
        failSound_ = box_->MakeFile(QStringLiteral("sounds/failed.wav"), 100);
        chosen_.clear();
        played_.clear();
        opened_.clear();
    }
    void cleanup() {
        // QTest calls cleanup() after a failed test too, so the 30 seconds set by the menu test do
        // not reach the next one.
        SetBoxSecondsForTesting(0);
        box_.reset();
    }

    // One row per control: the key's value in the file is shown, the edit is written back in
    // the key's stored form, and the password only ever in the obscured form. A field that a
    // box enables (user and password, log folder) comes before the box is cleared.
    void showsEveryKeyAndWritesEditsBack() {
        const QString logs = box_->MakeFolder(QStringLiteral("logs"));
        const QString start = box_->MakeFolder(QStringLiteral("start"));
        struct Row {
            const char* control;
            const char* key;
            QString before;
            QString after;
        };
        // Each row names the control, its key, the value to load and the value to enter. Every
        // "after" value must be one that OK accepts, since a single refusal would keep the dialog
        // open and fail the test for all rows. That is why the sound rows use the files made in
        // init(). The cbWinZipFormat row has the same value twice and checks that it survives the
        // round trip.
        const std::vector<Row> rows = {
            {"edWinRARPath", "WinRARPath", "/opt/rar/rar", "/usr/local/bin/rar"},
            {"cbWinRARFormat", "WinRARFormat", "ZIP", "RAR"},
            {"edWinRARParameters", "WinRARParameters", "-r -m3", "-r -m5 -s"},
            {"ed7ZIPPath", "7ZIPPath", "/opt/7z/7zz", "/usr/bin/7z"},
            {"cb7ZIPFormat", "7ZIPFormat", "TAR", "ZIP"},
            {"ed7ZIPParameters", "7ZIPParameters", "-r -ttar", "-r -tzip -mx=9"},
            {"edWinZipPath", "WinZipPath", "/opt/wz/wzzip", "/usr/bin/wzzip"},
            {"cbWinZipFormat", "WinZipFormat", "ZIP", "ZIP"},
            {"edWinZipParameters", "WinZipParameters", "-ex", "-ex -rp"},
            {"edSMTPServer", "SMTPServer", "old.example.org", "mail.example.org"},
            {"edSMTPPort", "SMTPPort", "25", "2525"},
            {"edSMTPUser", "SMTPUser", "backup", "archivist"},
            {"edSMTPPassword", "SMTPPassword", "old secret", "new secret"},
            {"cbSMTPAuthenticate", "SMTPAuthenticate", "True", "False"},
            {"edEMailFrom", "SMTPEMail", "old@example.org", "tarvelo@example.org"},
            {"chkSMTPUseTLS", "SMTPUseTLS", "True", "False"},
            {"edSuccessSound", "SuccessSound", "", sound_},
            {"edFailSound", "FailSound", sound_, failSound_},
            {"edLogSaveFolder", "LogFolder", logs + "/", start + "/"},
            {"chkSaveLogs", "SaveLogs", "True", "False"},
            {"cbDateFormat", "DateFormat", "yyyy_mm_dd_hhnn", "dd mmm yyyy"},
            {"edReplaceInvalidChar", "ReplaceInvalidCharacterWith", "_", "-"},
            {"chkUnderscores", "SpacesToUnderscores", "True", "False"},
            {"chkLowercaseArchive", "LowercaseFilenames", "False", "True"},
            {"cbDefaultArchiveName", "DefaultArchiveName", "0", "1"},
            {"cbDefaultDestination", "DefaultDestinationFolder", "2", "1"},
            {"edStartupFolder", "DefaultStartupFolder", "", start},
            {"chkDisableProfileChanged", "DisableProfileChangedWarning", "False", "True"},
            {"chkNeverUpdate", "NeverCheckForUpdates", "True", "False"},
            {"chkFTPUseTLS", "FTPUseTLS", "False", "True"},
            {"chkNotifyOnSuccess", "NotifyOnSuccess", "False", "True"},
        };
        const QString password = QStringLiteral("SMTPPassword");
        SettingsFile settings = Load([&] {
            QStringList lines;
            for (const Row& row : rows) {
                // The password goes into the file obscured, so the dialog has to reveal it before
                // the field can show "old secret".
                QString stored =
                    row.key == password
                        ? QString::fromStdString(ObscureStoredPassword(row.before.toStdString()))
                        : row.before;
                // Text values are written here without quotes, while other tests load them with
                // quotes. Loading has to accept both forms.
                lines << QStringLiteral("%1=%2").arg(QLatin1String(row.key), stored);
            }
            return lines;
        }());
        PreferencesDialog dialog(settings, Services(), nullptr);
        dialog.show();
        // Each control is checked, edited and checked again before the next row, so a row sees the
        // effects of the edits above it. A field disabled by an earlier row would ignore the keys
        // and fail the second comparison.
        for (const Row& row : rows) {
            // Controls are found by object name, so renaming one in the dialog has to be followed
            // in these tables.
            auto* control = dialog.findChild<QWidget*>(QLatin1String(row.control));
            QVERIFY2(control != nullptr, row.control);
            QCOMPARE(Shown(control), row.before);
            Enter(control, row.after);
            QCOMPARE(Shown(control), row.after);
        }
        auto* passwordField = dialog.findChild<QLineEdit*>(QStringLiteral("edSMTPPassword"));
        QCOMPARE(passwordField->echoMode(), QLineEdit::Password);
        // A tooltip with the field's text would show what the echo mode hides.
        QVERIFY(passwordField->toolTip().isEmpty());
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The checks below read the file and not the settings object, so the accepted values have
        // to be saved first.
        QVERIFY(settings.Save());

        const std::map<QString, QString> stored = StoredValues(box_->SettingsPath());
        for (const Row& row : rows) {
            const QString key = QLatin1String(row.key);
            QWidget* control = dialog.findChild<QWidget*>(QLatin1String(row.control));
            // A key that is absent from the file reads as empty and fails the comparison, where
            // at() alone would throw.
            const QString value = stored.count(key) != 0 ? stored.at(key) : QString();
            // The stored password is in quotes, so the first and last characters are cut off
            // before it is revealed: a value of 10 characters gives the 8 in the middle. Comparing
            // the revealed text keeps the test independent of what the obscured form looks like.
            if (key == password) {
                const QString revealed = QString::fromStdString(
                    RevealStoredPassword(value.mid(1, value.size() - 2).toStdString()));
                QCOMPARE(revealed, row.after);
                continue;
            }
            // Text controls are stored in quotes, as in "-r -m5 -s" for WinRARParameters. Check
            // box states and item indexes stand bare, such as False or 1.
            const bool quoted = IsTextControl(control);
            QCOMPARE(value, quoted ? QLatin1Char('"') + row.after + QLatin1Char('"') : row.after);
        }
        // The search covers the whole file, so a plain password would be found under any key, not
        // just its own.
        QVERIFY(!FileBytes(box_->SettingsPath()).contains("new secret"));
        QVERIFY(!FileBytes(box_->SettingsPath()).contains("old secret"));
        QCOMPARE(settings.Values.DefaultDestinationFolder, 1);
    }

    // Each refusal with every later one present too, so the first failing check is the one
    // shown: its page in front, the balloon at its field, and nothing stored. Then an empty
    // replacement text is accepted as "_", a stored archive type the box does not offer is
    // replaced by its first item, and a default destination out of range reads as "ask".
    void okRefusesInOrderWithTheBalloonAtTheField() {
        // These are the sole two keys in the file, so the other settings have their default
        // values. Both values are ones the dialog has to replace, which the last part of the test
        // checks.
        SettingsFile settings = Load(
            {QStringLiteral("WinRARFormat=\"CAB\""), QStringLiteral("DefaultDestinationFolder=7")});
        const QByteArray storeBefore = StoreText(settings);
        struct Refusal {
            const char* field;
            QString value;
            const char* page;
            const char* message;
        };
        // The rows stand in the order in which OK makes its checks, and the loop depends on it. A
        // new check needs its row at the matching place. "-EP2" is in capitals although the
        // message says -ep2, so the check has to ignore case.
        const std::vector<Refusal> refusals = {
            {"edWinRARParameters", QStringLiteral("-r -EP2"), "tsWinRAR",
             "Expand path command (-ep2) not allowed. Tarvelo will add this automatically."},
            {"edSuccessSound", box_->Path(QStringLiteral("sounds/missing.wav")), "tsSound",
             "Sound file not found."},
            {"edFailSound", box_->Path(QStringLiteral("sounds/gone.wav")), "tsSound",
             "Sound file not found."},
            {"cbDateFormat", QStringLiteral("yyyy/mm/dd"), "tsSettings",
             "\\/:*?\"<>| not allowed in date format."},
            {"edReplaceInvalidChar", QStringLiteral("/"), "tsSettings",
             "\\/:*?\"<>| not allowed as replacement character."},
        };
        // Round 0 enters all five bad values and expects the refusal of edWinRARParameters. Round
        // 1 leaves that one out and expects edSuccessSound, and so on until round 4 enters the
        // replacement character alone.
        for (size_t first = 0; first < refusals.size(); ++first) {
            // A new dialog for each round starts from the unchanged settings, so bad values of the
            // round before are gone.
            PreferencesDialog dialog(settings, Services(), nullptr);
            dialog.show();
            for (size_t i = first; i < refusals.size(); ++i) {
                Enter(dialog.findChild<QWidget*>(QLatin1String(refusals[i].field)),
                      refusals[i].value);
            }
            dialog.OkButton()->click();
            const Refusal& expected = refusals[first];
            // Rejected is also the result of a dialog that has not been closed yet, so the visible
            // dialog is what tells a refusal from a Cancel.
            QVERIFY2(dialog.isVisible(), expected.field);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            BalloonHint* balloon = dialog.Balloon();
            QVERIFY(balloon->isVisible());
            QCOMPARE(balloon->Header(), QStringLiteral("Warning"));
            QCOMPARE(balloon->Text(), Wrapped(expected.message));
            QCOMPARE(balloon->Field()->objectName(), QLatin1String(expected.field));
            QCOMPARE(dialog.Pages()->currentWidget()->objectName(), QLatin1String(expected.page));
            // The dialog's own focusWidget() is used because it does not depend on the dialog
            // being the active window.
            QCOMPARE(dialog.focusWidget(), balloon->Field());
            // The text of the store and the typed value are compared separately, so an edit that
            // reached just one of them is noticed. The expected parameters are the default, since
            // the file has no such key.
            QCOMPARE(StoreText(settings), storeBefore);
            QCOMPARE(settings.Values.WinRARParameters, std::string("-r -dh -m5 -s"));
            if (expected.field == std::string("edReplaceInvalidChar")) {
                QCOMPARE(Shown(balloon->Field()), QStringLiteral("_"));  // reset by the check
            }
        }
        PreferencesDialog dialog(settings, Services(), nullptr);
        dialog.show();
        Enter(dialog.findChild<QWidget*>(QStringLiteral("edReplaceInvalidChar")), QString());
        // Read before OK is clicked: the boxes already show the replacements when the dialog
        // opens. The comparisons after OK show that these are also what gets stored.
        QCOMPARE(Shown(dialog.findChild<QWidget*>(QStringLiteral("cbWinRARFormat"))),
                 QStringLiteral("RAR"));
        QCOMPARE(Shown(dialog.findChild<QWidget*>(QStringLiteral("cbDefaultDestination"))),
                 QStringLiteral("0"));
        dialog.OkButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.Values.ReplaceInvalidCharacterWith, std::string("_"));
        QCOMPARE(settings.Values.WinRARFormat, std::string("RAR"));
        QCOMPARE(settings.Values.DefaultDestinationFolder, 0);
    }

    // Cancel after edits, and OK without edits, leave the settings file byte for byte as it
    // was, the obscured password included.
    void cancelAndUntouchedOkLeaveTheFileAsItWas() {
        // ZIP and 2 are not the first items of their boxes. An OK that stored a box's first item
        // instead of the loaded value would therefore change the file.
        const QString path = box_->WriteSettings(
            {QStringLiteral("SMTPServer=\"mail.example.org\""), QStringLiteral("SMTPPort=587"),
             QStringLiteral("SMTPAuthenticate=True"),
             QStringLiteral("SMTPPassword=\"%1\"")
                 .arg(QString::fromStdString(ObscureStoredPassword("kept"))),
             QStringLiteral("WinRARFormat=\"ZIP\""), QStringLiteral("DefaultDestinationFolder=2")});
        {
            // Loading and saving once gives the file the layout that Save() writes. Without this
            // the first Save() below could change the handwritten lines, and the byte comparison
            // would fail without the dialog having done anything.
            SettingsFile canonical;  // the file as the program writes it at close
            QVERIFY(canonical.Load(path.toStdString()));
            QVERIFY(canonical.Save());
        }
        const QByteArray before = FileBytes(path);
        for (const bool ok : {false, true}) {
            SettingsFile settings;
            // Each round loads the file again, so the OK round does not start from an object the
            // Cancel round has used.
            QVERIFY(settings.Load(path.toStdString()));
            PreferencesDialog dialog(settings, Services(), nullptr);
            dialog.show();
            if (ok) {
                dialog.OkButton()->click();
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
            } else {
                Enter(dialog.findChild<QWidget*>(QStringLiteral("edSMTPServer")),
                      QStringLiteral("other.example.org"));
                Enter(dialog.findChild<QWidget*>(QStringLiteral("edSMTPPassword")),
                      QStringLiteral("changed"));
                dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                QCOMPARE(dialog.result(), int(QDialog::Rejected));
                QCOMPARE(settings.Values.SMTPServer, std::string("mail.example.org"));
            }
            // Saved after Cancel as well: an edit that had leaked into the settings object would
            // reach the file here and fail the comparison.
            QVERIFY(settings.Save());
            QCOMPARE(FileBytes(path), before);
        }
    }

    // The buttons of the pages: browsing starts at the field's text and fills the field, the
    // preview plays an existing sound and warns at a missing one, the help and home-page
    // buttons open their document and page, and the date example follows the format typed.
    void pageButtonsAndTheDateExample() {
        SettingsFile settings = Load({QStringLiteral("WinRARPath=\"/opt/rar/rar\"")});
        PreferencesDialog dialog(settings, Services(), nullptr);
        dialog.show();
        // QApplication::focusWidget() gives a widget just when a window of the program has the
        // focus, so the dialog has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Pages()->currentWidget()->objectName(), QStringLiteral("tsWinRAR"));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edWinRARPath"));

        // The fake choosers return this text at once, so no file dialog opens. It has to be set
        // before the browse button is clicked.
        answer_ = QStringLiteral("/usr/bin/rar");
        dialog.findChild<QToolButton*>(QStringLiteral("btnWinRARPathBrowse"))->click();
        // chosen_ holds the start path and then the filter. value() gives an empty string if the
        // chooser was not called, so the test fails here instead of reading past the end.
        QCOMPARE(chosen_.value(0), QStringLiteral("/opt/rar/rar"));
        QVERIFY(chosen_.value(1).contains(QStringLiteral("rar")));
        QCOMPARE(Shown(dialog.findChild<QWidget*>(QStringLiteral("edWinRARPath"))), answer_);
        answer_ = box_->Path(QStringLiteral("logs"));
        dialog.findChild<QToolButton*>(QStringLiteral("btnLogSaveFolderBrowse"))->click();
        QCOMPARE(Shown(dialog.findChild<QWidget*>(QStringLiteral("edLogSaveFolder"))), answer_);

        dialog.findChild<QPushButton*>(QStringLiteral("act7ZIPInformation"))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("actWinZipHomePage"))->click();
        // Documents and web pages are recorded in one list, which checks the order of the clicks
        // too. A document arrives here by its bare name and a page by its full address.
        QCOMPARE(opened_, QStringList({QStringLiteral("7-zip parameters.txt"),
                                       QStringLiteral("https://www.winzip.com/")}));

        Enter(dialog.findChild<QWidget*>(QStringLiteral("edSuccessSound")), sound_);
        Enter(dialog.findChild<QWidget*>(QStringLiteral("edFailSound")),
              box_->Path(QStringLiteral("sounds/none.wav")));
        dialog.findChild<QPushButton*>(QStringLiteral("btnPreviewSuccess"))->click();
        QCOMPARE(played_, QStringList{sound_});
        QVERIFY(!dialog.Balloon()->isVisible());
        dialog.findChild<QPushButton*>(QStringLiteral("btnPreviewFail"))->click();
        // The list still has its one entry from the first preview, so the missing sound was not
        // handed to the player.
        QCOMPARE(played_, QStringList{sound_});
        QVERIFY(dialog.Balloon()->isVisible());
        QCOMPARE(dialog.Balloon()->Field()->objectName(), QStringLiteral("edFailSound"));
        QCOMPARE(dialog.Balloon()->Text(), Wrapped("Sound file not found."));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edFailSound"));

        auto* sample = dialog.findChild<QLabel*>(QStringLiteral("lblSampleDate"));
        auto* format = dialog.findChild<QWidget*>(QStringLiteral("cbDateFormat"));
        Enter(format, QStringLiteral("dd mmm yyyy"));
        // The format has no time of day, so the label and this line, which read the clock a moment
        // apart, give the same text. FormatDateTime gives a result that must hold a value before
        // it is dereferenced, as it does for this valid format.
        const std::string today = *util::FormatDateTime("dd mmm yyyy", util::Now());
        QCOMPARE(sample->text(), QStringLiteral("Example: ") + QString::fromStdString(today));
        // The quote is opened and not closed, which makes the format invalid.
        Enter(format, QStringLiteral("yyyy\"mm"));
        QCOMPARE(sample->text(), QStringLiteral("Invalid date format"));
        dialog.reject();
    }

    // File > Preferences opens the dialog over the window's settings; a run stopped because
    // the WinRAR program is not where the settings say opens it after the warning.
    void openedFromTheMenuAndAfterTheArchiverCheck() {
        SetBoxSecondsForTesting(30);
        // Nothing creates this path in the sandbox, so the program is missing whatever is
        // installed on the machine.
        box_->WriteSettings(
            {QStringLiteral("WinRARPath=\"%1\"").arg(box_->Path(QStringLiteral("no/rar")))});
        const QString data = box_->MakeFolder(QStringLiteral("data"));
        // The entry uses the WinRAR format, so the run needs that program and the check for it
        // applies.
        const QString profile = test::WriteProfile(
            box_->Path(QStringLiteral("rar.kvf")), {data}, {QStringLiteral("data")},
            box_->Path(QStringLiteral("out")), kFormatWinRAR);
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction* preferences = window.Actions()->actPreferences;
        QVERIFY(window.menuBar()->actions().front()->menu()->actions().contains(preferences));

        QString shownPath;
        // The handler has to be in place before the action is triggered, because trigger() returns
        // after the dialog is closed and it is the handler that closes it. This is also why
        // shownPath can be compared on the line after trigger().
        test::OnNextDialog<PreferencesDialog>([&](PreferencesDialog* dialog) {
            shownPath = Shown(dialog->findChild<QWidget*>(QStringLiteral("edWinRARPath")));
            dialog->findChild<QPushButton*>(QStringLiteral("actWinRARInformation"))->click();
            dialog->reject();
        });
        preferences->trigger();
        QCOMPARE(shownPath, box_->Path(QStringLiteral("no/rar")));
        // Here the window's own services are at work and not those of Services(), so the document
        // arrives as an address ending in its path under docs.
        QVERIFY(box_->recorded->openedUrls.value(0).endsWith(
            QStringLiteral("/docs/winrar parameters.txt")));

        QVERIFY(window.LoadProfile(profile));
        QString warning;
        bool reopened = false;
        // Both answers are set up before Start: first the warning box, then the dialog that opens
        // once the box is closed.
        test::AnswerNextBox(QMessageBox::Ok, &warning);
        test::OnNextDialog<PreferencesDialog>([&](PreferencesDialog* dialog) {
            reopened = true;
            dialog->reject();
        });
        window.Actions()->actStart->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(reopened, 20000);
        QVERIFY2(
            warning.startsWith(QStringLiteral("WinRAR executable not found. check preferences.")),
            qPrintable(warning));
        // The failed check brings the window back to Idle, ready for another Start.
        QCOMPARE(window.Phase(), MainWindow::RunPhase::Idle);
        window.close();
    }

  private:
    // A settings file of `lines` alone, loaded as the window loads it.
    SettingsFile Load(const QStringList& lines) {
        // Replaces the sandbox's settings file, so whatever an earlier call wrote is gone. The
        // returned object keeps the path it was loaded from, which Save() and StoreText() use.
        QFile file(box_->SettingsPath());
        file.open(QIODevice::WriteOnly);
        file.write((QStringLiteral("[Application]\r\n") + lines.join(QStringLiteral("\r\n")) +
                    QStringLiteral("\r\n"))
                       .toUtf8());
        file.close();
        SettingsFile settings;
        settings.Load(box_->SettingsPath().toStdString());
        return settings;
    }

    // Gives the text the store would have on disk, without touching the real settings file: it is
    // saved under the same name with ".probe" added and read back. Two results that are equal mean
    // that the store has not changed in between.
    static QByteArray StoreText(SettingsFile& settings) {
        const std::string probe = settings.Path() + ".probe";
        settings.Store().Save(probe);
        return FileBytes(QString::fromStdString(probe));
    }

    // Breaks the message at the balloon's own column, so the tables can hold it as one line. The
    // wrapped text has CR LF line ends and the balloon's text has LF, hence the replacement.
    static QString Wrapped(const char* message) {
        return QString::fromStdString(util::WrapAtColumn(message, BalloonHint::kWrapColumns))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    // The callbacks keep a pointer to this test object and write into its members, so a dialog
    // that uses them must not outlive it. The tests keep their dialogs as local variables.
    PreferencesServices Services() {
        PreferencesServices services;
        services.chooseFile = [this](const QString&, const QString& start, const QString& filter) {
            // Each call replaces the list, so chosen_ describes the latest browse, while played_
            // and opened_ collect everything since init().
            chosen_ = QStringList{start, filter};
            return answer_;
        };
        services.chooseFolder = [this](const QString&, const QString& start) {
            chosen_ = QStringList{start};
            return answer_;
        };
        services.playSound = [this](const QString& file) { played_ << file; };
        services.openUrl = [this](const QUrl& url) {
            opened_ << url.toString();
            return true;
        };
        services.openDocument = [this](const QString& name) { opened_ << name; };
        return services;
    }

    std::unique_ptr<test::Sandbox> box_;
    QString sound_;
    QString failSound_;
    // What both choosers return. init() does not clear it, so a test that browses sets it before
    // each click.
    QString answer_;
    QStringList chosen_;
    QStringList played_;
    QStringList opened_;
};

// The class has Q_OBJECT inside a .cpp file, so its moc output is included after it.
TARVELO_GUI_TEST("preferences", PreferencesTest);
#include "preferences_test.moc"
