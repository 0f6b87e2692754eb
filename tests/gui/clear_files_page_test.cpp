// The clear-files page in the window over real profile and ".kvl" files: the switch, adding,
// editing and deleting rules through the mask editor, each edit counted; saved lists as the
// file holds them, loading adding to the list, the empty list refused; and the mask editor's
// three refusals in order, each keeping it open.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "gui/countdown_box.h"
#include "gui/main_window.h"
#include "gui/mask_editor_dialog.h"
#include "gui/options/clear_files_page.h"
#include "gui/options_page.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

using gui::test::FileBytes;

QStringList Rows(QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1);
    }
    return rows;
}

// Fills the next mask editor as given (days < 0: box unchecked) and presses OK.
void FillNextEditor(const QString& folder, const QString& mask, int days,
                    std::shared_ptr<ClearFilesEditorValues> shown = nullptr) {
    test::OnNextDialog<MaskEditorDialog>([=](MaskEditorDialog* editor) {
        // Read before the fields are overwritten, so the caller sees what the editor opened with.
        // The shared pointer is captured by value because the callback runs after this helper has
        // returned.
        if (shown) {
            *shown = editor->Values();
        }
        editor->FolderEdit()->setText(folder);
        editor->MaskEdit()->setText(mask);
        editor->DaysBox()->setChecked(days >= 0);
        // Both -1 and 0 put 0 into the field; only the check box tells them apart. With -1 the
        // days are off, with 0 they are on and invalid.
        editor->DaysEdit()->setValue(std::max(days, 0));
        editor->OkButton()->click();
    });
}

}  // namespace

class ClearFilesPageTest : public QObject {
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

    // OK checks the folder, then the mask, then the days, and stays open on each failure.
    void maskEditorRefusesInOrder() {
        const QString folder = box_->MakeFolder(QStringLiteral("temp"));
        // The expected field is a function rather than a pointer, because each case builds its own
        // editor and the widget doesn't exist yet when the table is filled.
        struct Case {
            QString folder;
            QString mask;
            int days;  // < 0: unchecked
            QString warning;
            std::function<QWidget*(const MaskEditorDialog&)> field;
        };
        // Each case mends the fault the one before it was refused for. The first has a missing
        // folder, an empty mask and 0 days, so its folder warning proves that the folder is
        // checked first; the second leaves mask and days wrong, the third only the days.
        const Case cases[] = {
            {box_->Path(QStringLiteral("gone")), QString(), 0,
             QStringLiteral("The selected folder does not exist."),
             [](const MaskEditorDialog& d) -> QWidget* { return d.FolderEdit(); }},
            {folder, QString(), 0, QStringLiteral("A mask is required."),
             [](const MaskEditorDialog& d) -> QWidget* { return d.MaskEdit(); }},
            {folder, QStringLiteral("*.tmp"), 0,
             QStringLiteral("You have entered an invalid number of days (<= 0)."),
             [](const MaskEditorDialog& d) -> QWidget* { return d.DaysEdit(); }},
        };
        for (const Case& c : cases) {
            MaskEditorDialog editor(
                ClearFilesEditorValues{}, [](const QString&) { return QString(); }, nullptr);
            editor.show();
            editor.FolderEdit()->setText(c.folder);
            editor.MaskEdit()->setText(c.mask);
            editor.DaysBox()->setChecked(c.days >= 0);
            editor.DaysEdit()->setValue(std::max(c.days, 0));
            editor.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            QString warning;
            // The answer is arranged before the click, because the warning opens during the click
            // and has to be closed for it to return.
            test::AnswerNextBox(QMessageBox::Ok, &warning);
            editor.OkButton()->click();
            QVERIFY2(warning.startsWith(c.warning), qPrintable(warning));
            QVERIFY(editor.isVisible());
            // Zero is also the result of a dialog that has not finished, so this check means
            // something only together with the visibility check above it.
            QCOMPARE(editor.result(), 0);
            QCOMPARE(editor.focusWidget(), c.field(editor));
        }
        // The browse button starts at the field's folder and puts the chosen one in.
        QString startedAt;
        MaskEditorDialog editor(
            ClearFilesEditorValues{},
            [&](const QString& start) {
                startedAt = start;
                return folder;
            },
            nullptr);
        // The folder doesn't exist, yet it is handed to the browse function as typed: existence
        // matters only when OK is pressed.
        editor.FolderEdit()->setText(QStringLiteral("/nowhere"));
        editor.BrowseButton()->click();
        QCOMPARE(startedAt, QStringLiteral("/nowhere"));
        QCOMPARE(editor.FolderEdit()->text(), folder);
        // The mask was never set here, so this is the default from an empty set of values, and
        // browsing must leave it alone.
        QCOMPARE(editor.MaskEdit()->text(), QStringLiteral("*.*"));
        QVERIFY(!editor.DaysEdit()->isEnabled());
        editor.DaysBox()->click();
        QVERIFY(editor.DaysEdit()->isEnabled());
        editor.DaysEdit()->setValue(7);
        editor.OkButton()->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

    void editsRulesAndCountsEachEdit() {
        const QString temp = box_->MakeFolder(QStringLiteral("temp"));
        const QString logs = box_->MakeFolder(QStringLiteral("logs"));
        MainWindow window(box_->Options());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ShowOptionsPage();
        QVERIFY(window.Options()->SelectCategory(QStringLiteral("Clear files")));
        ClearFilesPage* page = window.ClearFiles();
        QVERIFY(page->isVisible());
        QTreeWidget* list = page->List();
        // This reference is read again after NewProfile and LoadProfile further down, so the
        // window has to refill the same Profile object rather than replace it with another.
        Profile& profile = window.CurrentProfile();
        QVERIFY(!page->DeleteFilesBox()->isChecked());
        QVERIFY(!list->isVisible());

        page->DeleteFilesBox()->click();
        QVERIFY(list->isVisible());
        QVERIFY(profile.ClearFiles);
        QCOMPARE(profile.ProfileChangeCount, 1);

        // The editor's input is queued before the action, since the editor opens and is answered
        // while the trigger runs. The same order holds for each add and edit below.
        FillNextEditor(temp, QStringLiteral("*.tmp"), 7);
        page->actClearFoldersAdd->trigger();
        FillNextEditor(logs, QStringLiteral("*.log"), -1);
        page->actClearFoldersAdd->trigger();
        QCOMPARE(Rows(list), (QStringList{temp + QStringLiteral("/*.tmp|7"),
                                          logs + QStringLiteral("/*.log|")}));
        // One change for the switch and one for each of the two added rules: 1 + 2 = 3.
        QCOMPARE(profile.ProfileChangeCount, 3);
        QVERIFY(window.windowTitle().endsWith(QStringLiteral(" *")));

        // A double-click edits the rule; the editor opens with its parts.
        auto shown = std::make_shared<ClearFilesEditorValues>();
        FillNextEditor(temp, QStringLiteral("*.bak"), 3, shown);
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        // Item views receive mouse events on their viewport, and visualItemRect gives viewport
        // coordinates, so both the point and the target of the clicks belong to the viewport.
        const QPoint first = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
        // A rule is one path, split after its last slash for editing. The folder went in without a
        // trailing slash and comes back with one; the row check below shows that joining the parts
        // again gives exactly one slash.
        QCOMPARE(QString::fromStdString(shown->Folder), temp + QLatin1Char('/'));
        QCOMPARE(QString::fromStdString(shown->Mask), QStringLiteral("*.tmp"));
        QVERIFY(shown->DaysChecked);
        QCOMPARE(shown->Days, 7);
        QCOMPARE(list->topLevelItem(0)->text(0), temp + QStringLiteral("/*.bak"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("3"));
        QCOMPARE(profile.ProfileChangeCount, 4);

        // Deleting the selected rules: one change each.
        list->selectAll();
        page->actClearFoldersDelete->trigger();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(profile.ClearFileRules.empty());
        // One trigger removes two rules and counts both, so the count goes from 4 to 6 rather than
        // to 5.
        QCOMPARE(profile.ProfileChangeCount, 6);
        QVERIFY(!page->actClearFoldersDelete->isEnabled());

        // Unchecking hides the list; the rules stay in the profile.
        FillNextEditor(temp, QStringLiteral("*"), -1);
        page->actClearFoldersAdd->trigger();
        page->DeleteFilesBox()->click();
        QVERIFY(!list->isVisible());
        QCOMPARE(profile.ClearFileRules.size(), size_t{1});

        // Saved, reopened: the profile has them; saved again untouched: the same bytes.
        const QString kvf = box_->Path(QStringLiteral("rules.kvf"));
        // The sandbox supplies the file name that the save command would otherwise ask for, so it
        // must be set before the command runs.
        box_->saveAnswer = kvf;
        QVERIFY(window.SaveProfileAs());
        const QByteArray saved = FileBytes(kvf);
        // The rule is written even though the switch is off and saved as False. Dropping it here
        // would lose the user's rules as soon as the profile is reopened.
        QVERIFY(saved.contains("ClearFile0=\"" + temp.toUtf8() + "/*\""));
        QVERIFY(saved.contains("ClearFiles=False"));
        // Empties the window first, so that the rows compared after loading come from the file and
        // are not left over from the edits.
        window.NewProfile();
        QVERIFY(window.LoadProfile(kvf));
        QCOMPARE(Rows(list), QStringList{temp + QStringLiteral("/*|")});
        QVERIFY(!page->DeleteFilesBox()->isChecked());
        // Filling the page from a loaded profile sets its widgets, and none of that may count as
        // an edit.
        QCOMPARE(profile.ProfileChangeCount, 0);
        QVERIFY(window.SaveProfileCommand());
        // Compares raw bytes, so a changed key order, line ending or quoting in the second save
        // would show up too.
        QCOMPARE(FileBytes(kvf), saved);
        window.close();
    }

    void savesAndLoadsRuleLists() {
        MainWindow window(box_->Options());
        window.show();
        ClearFilesPage* page = window.ClearFiles();
        Profile& profile = window.CurrentProfile();

        QString warning;
        test::AnswerNextBox(QMessageBox::Ok, &warning);
        page->actClearFoldersSave->trigger();
        QVERIFY2(warning.startsWith(QStringLiteral("An empty folder list can not be saved.")),
                 qPrintable(warning));

        // A list written by hand: a missing Days reads "All", an empty path is skipped.
        const QString hand = box_->Path(QStringLiteral("hand.kvl"));
        QFile file(hand);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[]\r\n0=\"/var/tmp/*.tmp\"\r\n1=\r\n2=\"/var/log/*.old\"\r\nDays2=\"30\"\r\n"
            "FolderCount=3\r\n");
        file.close();
        box_->openAnswer = hand;
        // Opened twice to show that loading appends and keeps duplicates. FolderCount is 3 but
        // index 1 has no path, so each load adds two rules and counts two changes, 4 in all. Days2
        // stays with path 2 although that rule becomes the second row: days are matched by index
        // in the file, not by row.
        page->actClearFoldersOpen->trigger();
        page->actClearFoldersOpen->trigger();
        const QStringList twice{
            QStringLiteral("/var/tmp/*.tmp|All"), QStringLiteral("/var/log/*.old|30"),
            QStringLiteral("/var/tmp/*.tmp|All"), QStringLiteral("/var/log/*.old|30")};
        QCOMPARE(Rows(page->List()), twice);
        QCOMPARE(profile.ProfileChangeCount, 4);

        // A rule loaded with "All" opens the editor with the days box unchecked.
        auto shown = std::make_shared<ClearFilesEditorValues>();
        test::OnNextDialog<MaskEditorDialog>([shown](MaskEditorDialog* editor) {
            *shown = editor->Values();
            // A rejected editor must leave the rule and the change count as they were, which the
            // count of 4 below confirms.
            editor->reject();
        });
        page->List()->setCurrentItem(page->List()->topLevelItem(0));
        page->EditRule();
        QVERIFY(!shown->DaysChecked);
        QCOMPARE(profile.ProfileChangeCount, 4);

        // Saving adds ".kvl" and writes the keys in the file's order.
        box_->saveAnswer = box_->Path(QStringLiteral("saved"));
        page->actClearFoldersSave->trigger();
        // The rules are numbered afresh from 0 to 3, so the gap at index 1 of the loaded file is
        // gone. The paths come first, then the days, then the count, and "All" is written out even
        // where the loaded file had no days key.
        QCOMPARE(FileBytes(box_->Path(QStringLiteral("saved.kvl"))),
                 QByteArray("[]\r\n0=\"/var/tmp/*.tmp\"\r\n1=\"/var/log/*.old\"\r\n"
                            "2=\"/var/tmp/*.tmp\"\r\n3=\"/var/log/*.old\"\r\nDays0=\"All\"\r\n"
                            "Days1=\"30\"\r\nDays2=\"All\"\r\nDays3=\"30\"\r\nFolderCount=4\r\n"
                            "\r\n"));

        // A file that cannot be read is named in the error.
        QFile bad(box_->Path(QStringLiteral("bad.kvl")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The count is not a number, so the file is refused as a whole.
        bad.write("FolderCount=many\r\n");
        bad.close();
        box_->openAnswer = bad.fileName();
        QString error;
        test::AnswerNextBox(QMessageBox::Ok, &error);
        page->actClearFoldersOpen->trigger();
        QVERIFY2(error.contains(QStringLiteral("bad.kvl")), qPrintable(error));
        // The four rows from before are still there: a failed load neither clears the list nor
        // adds part of a file.
        QCOMPARE(page->List()->topLevelItemCount(), 4);

        // The keys of the list: Delete deletes the selected rule, Insert opens the editor.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.ShowOptionsPage();
        window.Options()->SelectCategory(QStringLiteral("Clear files"));
        // The list is hidden while the switch is off, and a hidden widget can't take the focus
        // that the keys below rely on.
        page->DeleteFilesBox()->click();
        page->List()->setFocus();
        page->List()->setCurrentItem(page->List()->topLevelItem(3));
        QTest::keyClick(page->List(), Qt::Key_Delete);
        QCOMPARE(page->List()->topLevelItemCount(), 3);
        bool opened = false;
        test::OnNextDialog<MaskEditorDialog>([&opened](MaskEditorDialog* editor) {
            opened = true;
            editor->reject();
        });
        QTest::keyClick(page->List(), Qt::Key_Insert);
        QVERIFY(opened);
        QCOMPARE(page->List()->topLevelItemCount(), 3);
        // The edits above are still counted as unsaved. With the count at zero, the close below
        // has no changes to ask about.
        profile.SetChangeCount(0);
        window.close();
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

TARVELO_GUI_TEST("clear_files_page", ClearFilesPageTest);
#include "clear_files_page_test.moc"
