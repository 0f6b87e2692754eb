// The folder list in the window: caption and change count, adding from the explorer and by
// drops, sorting with its indicator, deleting with the Delete key, the folder options dialog,
// activation, and page switching.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_model.h"
#include "gui/folder_options_dialog.h"
#include "gui/folder_page.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/options_page.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// Drives the main window with real folders, actions, mouse clicks and keys, then compares the
// profile behind it with what the widgets show. Each test gets a fresh sandbox and window from
// init. Entries usually come in by selecting a folder in the explorer and triggering the add
// action, after which Folders reads their order back from the profile. Dialogs and message boxes
// hold up the code that opens them, so the handler or answer for one has to be registered before
// the step that brings it up.
QStringList Folders(const Profile& profile) {
    QStringList folders;
    for (const FolderEntry& entry : profile.Entries) {
        folders << QString::fromStdString(entry.Folder);
    }
    return folders;
}

// Imitates a drop from the desktop by sending the events straight to the target. The events hold a
// pointer to the mime data and do not own it, so it has to stay alive until the last one has been
// delivered.
void Drop(QWidget* target, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    QMimeData mime;
    mime.setUrls(urls);
    // What the desktop's drag and drop delivers: enter, move, drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the enter event would get no move or drop from a real desktop, so
    // there is no point in sending them.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

}  // namespace

class FolderListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        // The sandbox and its settings come first because the window is built from the sandbox's
        // options.
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
        window_ = std::make_unique<MainWindow>(box_->Options());
        // In this mode a new entry's destination is its own source folder, which the caption test
        // and the details text of the options test rely on.
        window_->Actions()->actSourceFolder->setChecked(true);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        // Unsaved changes would bring up the save question on closing, and nobody is there to
        // answer it.
        window_->CurrentProfile().ProfileChangeCount = 0;
        window_->close();
        // The window goes before the sandbox, since it was set up with the sandbox's options and
        // may still refer to its folders.
        window_.reset();
        box_.reset();
    }

    void captionCountsChangesUntilSaved() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tarvelo - Untitled.kvf"));
        const QString folder = box_->MakeFolder(QStringLiteral("My Documents"));
        QVERIFY(window_->Folders()->Explorer()->SelectFolder(folder));
        window_->Actions()->actAddSelectedFolder->trigger();
        QCOMPARE(Folders(window_->CurrentProfile()), QStringList{folder});
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tarvelo - Untitled.kvf *"));
        // The source-folder mode puts the archive beside the files.
        QCOMPARE(QString::fromStdString(window_->CurrentProfile().Entries[0].DestinationFolder),
                 folder);

        // The save action takes its file name from here, so this must be set before the trigger.
        box_->saveAnswer = box_->Path(QStringLiteral("saved.kvf"));
        window_->Actions()->actSaveProfile->trigger();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tarvelo - ") + box_->saveAnswer);
        QFile saved(box_->saveAnswer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY(text.startsWith("[]"));
        // The path has a space in it and is compared as UTF-8 bytes, directly followed by the bar
        // and the closing quote.
        QVERIFY(text.contains(("Folder0=\"" + folder + "|\"").toUtf8()));
    }

    void addsAllSubFoldersOfTheExplorerSelection() {
        const QString root = box_->MakeFolder(QStringLiteral("data"));
        // A space and a letter outside ASCII check that names survive the way from the disk into
        // the profile's std::string fields and back.
        for (const char* name : {"one", "two words", "dräi"}) {
            box_->MakeFolder(QStringLiteral("data/") + QString::fromUtf8(name));
        }
        // A plain file next to the folders must not become an entry.
        box_->MakeFile(QStringLiteral("data/not a folder.txt"), 10);
        QVERIFY(window_->Folders()->Explorer()->SelectFolder(root));
        window_->Actions()->actAddSubFolders->trigger();
        QStringList added = Folders(window_->CurrentProfile());
        // The order in which subfolders are added is not part of this test, so the list is sorted
        // before comparing.
        added.sort();
        QCOMPARE(added, QStringList({root + QStringLiteral("/dräi"), root + QStringLiteral("/one"),
                                     root + QStringLiteral("/two words")}));
        // The model has to follow the profile; a missed update would leave the view with an old
        // row count.
        QCOMPARE(window_->Model()->rowCount(), 3);
    }

    void dropsAddFoldersOrOpenAProfile() {
        const QString a = box_->MakeFolder(QStringLiteral("a"));
        const QString b = box_->MakeFolder(QStringLiteral("b"));
        const QString file = box_->MakeFile(QStringLiteral("file.txt"), 5);
        // Qt's scrolling views receive drag and drop events on their viewport, not on the outer
        // widget.
        QWidget* viewport = window_->Folders()->List()->viewport();
        // The file sits between the two folders to show that it is skipped without ending the
        // drop: "a" and "b" are both added.
        Drop(viewport, {a, file, b});
        QCOMPARE(Folders(window_->CurrentProfile()), QStringList({a, b}));

        // A profile dropped together with a folder is ignored; dropped alone it opens.
        const QString profile = test::WriteProfile(box_->Path(QStringLiteral("dropped.kvf")), {b},
                                                   {QStringLiteral("bee")}, b);
        Drop(viewport, {profile, a});
        // Folder "a" is added a second time, making three entries, so a folder already in the list
        // is accepted again.
        QCOMPARE(window_->CurrentProfile().Entries.size(), size_t{3});
        // The drops above left unsaved changes, so opening the profile asks first. Answering No
        // discards them, and the list then holds just the "b" of the dropped profile.
        test::AnswerNextBox(QMessageBox::No);  // the save question
        Drop(viewport, {profile});
        QCOMPARE(QString::fromStdString(window_->CurrentProfile().CurrentProfile), profile);
        QCOMPARE(Folders(window_->CurrentProfile()), QStringList{b});
    }

    void headerClicksSortWithAnIndicator() {
        // The names are added out of order, and the capital G matters: sorting by character code
        // would put "Gamma" before "alpha", while sorting without regard to case puts it last.
        for (const char* name : {"beta", "alpha", "Gamma"}) {
            window_->Folders()->Explorer()->SelectFolder(
                box_->MakeFolder(QString::fromLatin1(name)));
            window_->Actions()->actAddSelectedFolder->trigger();
        }
        QHeaderView* header = window_->Folders()->List()->header();
        const auto click = [header](int column) {
            // Mouse events for a header go to its viewport, and the section's viewport position
            // allows for horizontal scrolling; five pixels further in lies inside the section.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
        };
        click(0);
        const QString root = box_->Path();
        QCOMPARE(Folders(window_->CurrentProfile()),
                 QStringList({root + "/alpha", root + "/beta", root + "/Gamma"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // A second click on the same column turns the direction around, and the indicator has to
        // turn with it.
        click(0);
        QCOMPARE(Folders(window_->CurrentProfile()),
                 QStringList({root + "/Gamma", root + "/beta", root + "/alpha"}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // The view shows the model's new order.
        QCOMPARE(window_->Model()->index(0, 0).data().toString(), root + "/Gamma");
    }

    void columnResetLeavesEveryCaptionReadable() {
        window_->resize(800, 600);
        window_->Actions()->actResetColumns->trigger();
        QHeaderView* header = window_->Folders()->List()->header();
        // Measured with the header's own font, which can differ from that of the list.
        const QFontMetrics metrics(header->font());
        for (int column = 0; column < header->count(); ++column) {
            const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
            // The section must be wider than the bare text, since a header also needs some margin
            // around its caption.
            QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(caption),
                     qPrintable(caption + " is clipped"));
        }
    }

    // A loaded list shows its folder paths whole while every column still fits the list.
    void folderNameColumnShowsThePaths() {
        window_->resize(1400, 800);
        FolderListView* list = window_->Folders()->List();
        QTRY_VERIFY(list->viewport()->width() > 900);
        window_->Actions()->actResetColumns->trigger();
        const QString folder = box_->MakeFolder(QStringLiteral("Documents/Letters"));
        const QString profile = test::WriteProfile(box_->Path(QStringLiteral("paths.kvf")),
                                                   {folder}, {QStringLiteral("letters")}, folder);
        QVERIFY(window_->LoadProfile(profile));
        const QFontMetrics metrics(list->font());
        // The check box and the margins come on top of the text.
        QTRY_VERIFY2(list->columnWidth(0) > metrics.horizontalAdvance(folder) + 20,
                     qPrintable(QString::number(list->columnWidth(0))));
        int total = 0;
        for (int column = 0; column < list->header()->count(); ++column) {
            total += list->columnWidth(column);
        }
        QVERIFY2(total <= list->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(total).arg(list->viewport()->width())));
        window_->Actions()->actResetColumns->trigger();
        QVERIFY(list->columnWidth(0) > metrics.horizontalAdvance(folder) + 20);
    }

    void deleteKeyRemovesTheSelectedEntries() {
        for (const char* name : {"x1", "x2", "x3"}) {
            window_->Folders()->Explorer()->SelectFolder(
                box_->MakeFolder(QString::fromLatin1(name)));
            window_->Actions()->actAddSelectedFolder->trigger();
        }
        // Adding the folders already raised the count, so it is cleared to make the star checked
        // below come from the deletion.
        window_->CurrentProfile().SetChangeCount(0);
        FolderListView* list = window_->Folders()->List();
        // The rows are not adjacent: if row 0 went first and the other number were not adjusted,
        // row 2 would no longer mean "x3".
        list->SelectRows({0, 2});
        // The Delete key is meant for the list, so the list takes the focus before the key is
        // sent.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Folders(window_->CurrentProfile()), QStringList{box_->Path("x2")});
        QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" *")));
    }

    void folderOptionsDialogEditsTheEntry() {
        const QString folder = box_->MakeFolder(QStringLiteral("photos"));
        window_->Folders()->Explorer()->SelectFolder(folder);
        window_->Actions()->actAddSelectedFolder->trigger();
        window_->CurrentProfile().SetChangeCount(0);
        FolderListView* list = window_->Folders()->List();
        list->SelectRows({0});
        // This has to be registered before F2 is pressed, because the key press does not return
        // until the dialog has closed.
        test::OnNextDialog<FolderOptionsDialog>([](FolderOptionsDialog* dialog) {
            dialog->IncludeEdit()->setText(QStringLiteral("*.jpg;*.png"));
            dialog->ExcludeEdit()->setText(QStringLiteral("*.tmp"));
            // Groups are numbered R, H, S, A and the button numbers are the stored choices, so
            // button 1 of group 1 gives "-H" and button 0 of group 3 gives "+A".
            dialog->AttributeGroup(1)->button(1)->setChecked(true);  // hidden: must not have
            dialog->AttributeGroup(3)->button(0)->setChecked(true);  // archive: must have
            dialog->accept();
        });
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        const FolderEntry& entry = window_->CurrentProfile().Entries[0];
        QCOMPARE(QString::fromStdString(entry.FileMask), QStringLiteral("*.jpg;*.png"));
        QCOMPARE(QString::fromStdString(entry.Attributes), QStringLiteral("-H+A"));
        // What matters here is that accepting counts as a change; the exact amount is checked in
        // the tests of the folder options values.
        QVERIFY(window_->CurrentProfile().ProfileChangeCount > 0);
        QVERIFY(window_->Folders()->DetailsVisible());
        // The text ends with the destination, which equals the source folder because of the mode
        // chosen in init.
        QCOMPARE(window_->Folders()->DetailsText(2),
                 QStringLiteral("Include:*.jpg;*.png Exclude:*.tmp ") + folder);

        // Cancel changes nothing.
        test::OnNextDialog<FolderOptionsDialog>([](FolderOptionsDialog* dialog) {
            dialog->IncludeEdit()->setText(QStringLiteral("nothing"));
            dialog->reject();
        });
        // Opens the dialog by a direct call this time; the rejected text must not reach the entry,
        // so the mask accepted earlier is still there.
        window_->EditFolder(true);
        QCOMPARE(QString::fromStdString(window_->CurrentProfile().Entries[0].FileMask),
                 QStringLiteral("*.jpg;*.png"));
    }

    void activationTicksAllOrTheSelection() {
        for (const char* name : {"p", "q", "r"}) {
            window_->Folders()->Explorer()->SelectFolder(
                box_->MakeFolder(QString::fromLatin1(name)));
            window_->Actions()->actAddSelectedFolder->trigger();
        }
        window_->CurrentProfile().SetChangeCount(0);
        FolderListView* list = window_->Folders()->List();
        // Two selected rows restrict the action to these two, so "r" keeps its tick.
        list->SelectRows({0, 1});
        window_->Actions()->actActivateNone->trigger();
        // The states are read through the model's check role, so the test sees what the view would
        // draw and not just the profile's marks.
        const auto checks = [this] {
            QList<int> states;
            for (int row = 0; row < window_->Model()->rowCount(); ++row) {
                states << window_->Model()->index(row, 0).data(Qt::CheckStateRole).toInt();
            }
            return states;
        };
        QCOMPARE(checks(), QList<int>({Qt::Unchecked, Qt::Unchecked, Qt::Checked}));
        // A single selected row stands for the whole list, so inverting turns off, off, on into
        // on, on, off.
        list->SelectRows({1});
        window_->Actions()->actActivateInvert->trigger();
        QCOMPARE(checks(), QList<int>({Qt::Checked, Qt::Checked, Qt::Unchecked}));
        // Ticks are not unsaved changes.
        QCOMPARE(window_->CurrentProfile().ProfileChangeCount, 0);
    }

    void pagesSwitchAndKeepTheSelection() {
        window_->Folders()->Explorer()->SelectFolder(box_->MakeFolder(QStringLiteral("kept")));
        window_->Actions()->actAddSelectedFolder->trigger();
        window_->Folders()->List()->SelectRows({0});
        QVERIFY(window_->Folders()->DetailsVisible());
        window_->Actions()->actOptions->trigger();
        QCOMPARE(window_->CurrentPage(), MainWindow::Page::Options);
        // The folder page is hidden while the options page is shown, and the checks further down
        // expect it to return with its state.
        QVERIFY(!window_->Folders()->isVisible());
        QVERIFY(window_->Options()->SelectCategory(QStringLiteral("E-mail")));
        QCOMPARE(window_->Options()->InfoText(),
                 QStringLiteral("Select e-mail options (SMTP must be defined in preferences)"));
        // An unknown category is refused, and the one chosen before stays current.
        QVERIFY(!window_->Options()->SelectCategory(QStringLiteral("Nothing")));
        QCOMPARE(window_->Options()->CurrentCategory(), QStringLiteral("E-mail"));
        window_->Actions()->actSelectFolders->trigger();
        QCOMPARE(window_->CurrentPage(), MainWindow::Page::Folders);
        // The selected row and its details survive the trip to the other page and back, so
        // switching must not reset the list.
        QCOMPARE(window_->Folders()->List()->SelectedRows(), std::vector<size_t>{0});
        QVERIFY(window_->Folders()->DetailsVisible());
        // The options page remembers its category.
        window_->Actions()->actOptions->trigger();
        QCOMPARE(window_->Options()->CurrentCategory(), QStringLiteral("E-mail"));
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
    std::unique_ptr<MainWindow> window_;
};

TARVELO_GUI_TEST("folder_list", FolderListTest);
#include "folder_list_test.moc"
