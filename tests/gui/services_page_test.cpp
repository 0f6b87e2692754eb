// The services page in the window over the service-manager test double: the available services
// as the manager lists them (as far as a failing listing got), the stop list and the restart
// sequence kept in step by add, remove and remove all, moves, each edit counted, the two panels
// a third of the page each, the lists saved and read back, and the page hidden without a
// reachable service manager.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "gui/countdown_box.h"
#include "gui/main_window.h"
#include "gui/options/services_page.h"
#include "gui/options_page.h"
#include "gui/progress_page.h"
#include "gui_test_support.h"
#include "service_manager_double.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

using gui::test::FileBytes;

// Drives the services page through a real main window whose service manager comes from a factory
// in the window options. Small helpers read a list widget, select rows by text and send mouse
// double-clicks. One test walks through editing, saving and loading and compares the visible lists
// with the profile's change count, one runs an archive and checks the recorded stops and starts,
// and one supplies a manager that reports itself unavailable. Each test takes its options from a
// sandbox that init() creates first.
QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    return items;
}

// Replaces the selection with the named rows; the last name becomes the current item. A failed
// check in here returns from this helper only, so the calling test goes on after the failure is
// recorded.
void Select(QListWidget* list, const QStringList& names) {
    list->clearSelection();
    for (const QString& name : names) {
        QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY2(item != nullptr, qPrintable(name));
        // The Select flag adds to the selection, so several names end up selected together; the
        // old selection is cleared once, before the loop.
        list->setCurrentItem(item, QItemSelectionModel::Select);
    }
}

void DoubleClick(QListWidget* list, const QString& name) {
    QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
    QVERIFY2(item != nullptr, qPrintable(name));
    // visualItemRect() is in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the list itself.
    const QPoint at = list->visualItemRect(item).center();
    // A plain click comes first, as with a real mouse, so the item has already been pressed when
    // the double-click arrives.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Each double gets its own copy, so a state changed in one test does not reach the next. The print
// spooler is the only service that begins stopped, which the run test depends on.
const std::vector<test::ServiceDouble> kServices = {
    {"Database server", "postgresql.service", system::kServiceRunning},
    {"Mail server", "postfix.service", system::kServiceRunning},
    {"Print spooler", "cups.service", system::kServiceStopped},
    {"Web server", "nginx.service", system::kServiceRunning},
};

}  // namespace

class ServicesPageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
    }
    // Qt Test calls this after a failed test as well, so the next one does not inherit the box
    // setting or the sandbox.
    void cleanup() {
        SetBoxSecondsForTesting(0);
        box_.reset();
    }

    // One window goes through all stages, and each stage starts from the lists and the count the
    // previous one left. Inserting or removing an edit therefore shifts the expected values
    // further down.
    void editsTheListsInStepAndCountsEachEdit() {
        WindowOptions options = box_->Options();
        test::ServiceManagerDouble* manager = nullptr;
        // The factory's caller owns the double; the raw pointer only borrows it, for use while the
        // window keeps its manager alive.
        options.serviceManager = [&manager] {
            auto double_ = std::make_unique<test::ServiceManagerDouble>(kServices);
            manager = double_.get();
            return double_;
        };
        MainWindow window(options);
        window.resize(1020, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ShowOptionsPage();
        QVERIFY(window.Options()->SelectCategory(QStringLiteral("Services")));
        QCOMPARE(window.Options()->InfoText(),
                 QStringLiteral("Select services to be stopped and started before and after "
                                "archiving"));
        ServicesPage* page = window.Services();
        QVERIFY(page != nullptr && page->isVisible());
        Profile& profile = window.CurrentProfile();
        QCOMPARE(Items(page->AvailableList()),
                 (QStringList{QStringLiteral("Database server"), QStringLiteral("Mail server"),
                              QStringLiteral("Print spooler"), QStringLiteral("Web server")}));
        const int third = page->width() / 3;
        QCOMPARE(page->StopPanel()->width(), third);
        QCOMPARE(page->RestartPanel()->width(), third);
        // Nothing is selected yet, so there is nothing to add.
        QVERIFY(!page->actAddService->isEnabled());

        // Added by the action and by a double-click: both lists, in that order.
        for (const QString& name : {QStringLiteral("Web server"), QStringLiteral("Mail server"),
                                    QStringLiteral("Database server")}) {
            Select(page->AvailableList(), {name});
            page->actAddService->trigger();
        }
        DoubleClick(page->AvailableList(), QStringLiteral("Print spooler"));
        const QStringList four{QStringLiteral("Web server"), QStringLiteral("Mail server"),
                               QStringLiteral("Database server"), QStringLiteral("Print spooler")};
        QCOMPARE(Items(page->StopList()), four);
        QCOMPARE(Items(page->RestartList()), four);
        // One count per added service, although every add changes two lists.
        QCOMPARE(profile.ProfileChangeCount, 4);

        // A name the stop list holds in another letter case is not added again.
        page->AvailableList()->addItem(QStringLiteral("MAIL SERVER"));
        // The exact match is case-sensitive, so this picks the row just added and not "Mail
        // server".
        Select(page->AvailableList(), {QStringLiteral("MAIL SERVER")});
        page->actAddService->trigger();
        QCOMPARE(Items(page->StopList()), four);
        QCOMPARE(profile.ProfileChangeCount, 4);

        // Moves: the selection follows; the first cannot go up, the last not down.
        Select(page->RestartList(), {QStringLiteral("Database server")});
        // Database server climbs from index 2 to 0, giving Database, Web, Mail, Print. The second
        // trigger works only because the selection moved along with the row.
        page->actMoveUp->trigger();
        page->actMoveUp->trigger();
        QVERIFY(!page->actMoveUp->isEnabled());
        Select(page->RestartList(), {QStringLiteral("Web server")});
        // Web server now sits at index 1 and goes down to 3, giving Database, Mail, Print, Web.
        page->actMoveDown->trigger();
        page->actMoveDown->trigger();
        QVERIFY(!page->actMoveDown->isEnabled());
        page->actMoveDown->trigger();  // the last stays, and nothing is counted
        QCOMPARE(page->RestartList()->currentItem()->text(), QStringLiteral("Web server"));
        QCOMPARE(Items(page->RestartList()),
                 (QStringList{QStringLiteral("Database server"), QStringLiteral("Mail server"),
                              QStringLiteral("Print spooler"), QStringLiteral("Web server")}));
        // Four adds and four effective moves make 8; the trigger on the last row adds nothing.
        QCOMPARE(profile.ProfileChangeCount, 8);

        // Removing two selected services removes both from the restart sequence too.
        Select(page->StopList(), {QStringLiteral("Mail server"), QStringLiteral("Print spooler")});
        page->actServicesRemove->trigger();
        QCOMPARE(Items(page->StopList()),
                 (QStringList{QStringLiteral("Web server"), QStringLiteral("Database server")}));
        // The restart sequence keeps its own order after the removal, here the reverse of the stop
        // list.
        QCOMPARE(Items(page->RestartList()),
                 (QStringList{QStringLiteral("Database server"), QStringLiteral("Web server")}));
        // Removal counts per service and not per command: 8 plus 2.
        QCOMPARE(profile.ProfileChangeCount, 10);
        DoubleClick(page->StopList(), QStringLiteral("Web server"));
        QCOMPARE(Items(page->StopList()), QStringList{QStringLiteral("Database server")});
        QCOMPARE(Items(page->RestartList()), QStringList{QStringLiteral("Database server")});
        QCOMPARE(profile.ProfileChangeCount, 11);

        // Saved and read back; saved again untouched: the same bytes.
        Select(page->AvailableList(), {QStringLiteral("Mail server")});
        page->actAddService->trigger();
        const QString kvf = box_->Path(QStringLiteral("services.kvf"));
        box_->saveAnswer = kvf;
        QVERIFY(window.SaveProfileAs());
        const QByteArray saved = FileBytes(kvf);
        // The restart keys are numbered from 0 in sequence order, followed by their count, with
        // CRLF line ends.
        QVERIFY(
            saved.contains("RestartService0=\"Database server\"\r\n"
                           "RestartService1=\"Mail server\"\r\nRestartServiceCount=2\r\n"));
        window.NewProfile();
        // Emptying the page first proves that the names checked next come from the file.
        QCOMPARE(page->StopList()->count(), 0);
        QVERIFY(window.LoadProfile(kvf));
        QCOMPARE(Items(page->StopList()),
                 (QStringList{QStringLiteral("Database server"), QStringLiteral("Mail server")}));
        QCOMPARE(Items(page->RestartList()), Items(page->StopList()));
        QVERIFY(window.SaveProfileCommand());
        QCOMPARE(FileBytes(kvf), saved);

        page->actServicesRemoveAll->trigger();
        QCOMPARE(page->StopList()->count() + page->RestartList()->count(), 0);
        // Removing all counts one for each of the two services, on top of a count that loading
        // left at 0.
        QCOMPARE(profile.ProfileChangeCount, 2);
        QVERIFY(!page->actServicesRemoveAll->isEnabled());

        // A listing that fails part-way shows what it got.
        manager->listFailsAfter = 2;
        // The limit of 2 lets the first two names through. The hand-added "MAIL SERVER" row is
        // gone too, so a refresh replaces the old rows.
        page->actRefreshServices->trigger();
        QCOMPARE(Items(page->AvailableList()),
                 (QStringList{QStringLiteral("Database server"), QStringLiteral("Mail server")}));
        // Editing the lists must not stop or start any service; only a run does.
        QVERIFY(manager->calls.empty());
        // Clears the pending edits so that closing has no unsaved changes to ask about.
        profile.SetChangeCount(0);
        window.close();
    }

    // What the page set up is what a run from the window stops and starts again, in order; a
    // service already stopped is only reported and not started.
    void aRunStopsAndRestartsWhatThePageSetUp() {
        const QString data = box_->MakeFolder(QStringLiteral("data"));
        box_->MakeFile(QStringLiteral("data/a.txt"), 1000);
        const QString out = box_->MakeFolder(QStringLiteral("out"));
        WindowOptions options = box_->Options();
        test::ServiceManagerDouble* manager = nullptr;
        options.serviceManager = [&manager] {
            auto double_ = std::make_unique<test::ServiceManagerDouble>(kServices);
            manager = double_.get();
            return double_;
        };
        MainWindow window(options);
        bool finished = false;
        connect(&window, &MainWindow::runFinished, &window, [&] { finished = true; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ServicesPage* page = window.Services();
        for (const QString& name :
             {QStringLiteral("Database server"), QStringLiteral("Print spooler"),
              QStringLiteral("Mail server")}) {
            Select(page->AvailableList(), {name});
            page->actAddService->trigger();
        }
        Select(page->RestartList(), {QStringLiteral("Mail server")});
        // Two moves turn Database, Print, Mail into Mail, Database, Print, so the restart order
        // differs from the stop order and the two cannot be confused.
        page->actMoveUp->trigger();
        page->actMoveUp->trigger();

        Profile& profile = window.CurrentProfile();
        profile.Entries.push_back(FolderEntry{});
        profile.Entries.back().Folder = data.toStdString();
        profile.Entries.back().ArchiveName = "data";
        profile.Entries.back().DestinationFolder = out.toStdString();
        profile.Options.ArchiveFormat = kFormatBuiltInZip;
        // Without a date in the name, the archive is exactly data.zip, which is looked for below.
        profile.Options.AppendDateTime = false;
        profile.SetChangeCount(0);
        window.StartButton()->click();
        // Keeps the event loop turning until runFinished arrives, for at most two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
        // Stops follow the stop list and starts the restart sequence. The print spooler appears in
        // neither half, since the run did not stop it.
        QCOMPARE(manager->calls,
                 (std::vector<std::string>{"stop postgresql.service", "stop postfix.service",
                                           "start postfix.service", "start postgresql.service"}));
        const QString log = window.Progress()->LogText();
        QVERIFY2(log.contains(QStringLiteral("[Warning] Service \"Print spooler\" is already "
                                             "stopped")),
                 qPrintable(log));
        QVERIFY(QFile::exists(out + QStringLiteral("/data.zip")));
        window.AcknowledgeRun();
        // The run recorded its success in the entry: not to be saved here.
        test::AnswerNextBox(QMessageBox::No);
        // The answer has to be arranged before close(), which does not return while its question
        // is open.
        QVERIFY(window.close());
    }

    // A manager object is supplied here but reports itself unavailable, and that alone must keep
    // the page from being created.
    void hiddenWithoutAServiceManager() {
        WindowOptions options = box_->Options();
        options.serviceManager = [] {
            return std::make_unique<test::ServiceManagerDouble>(kServices, false);
        };
        MainWindow window(options);
        window.show();
        QVERIFY(window.Services() == nullptr);
        QVERIFY(!window.Options()->SelectCategory(QStringLiteral("Services")));
        auto* tree = window.Options()->findChild<QTreeWidget*>(QStringLiteral("tvOptions"));
        QVERIFY(tree->findItems(QStringLiteral("Services"), Qt::MatchExactly).isEmpty());
        // Finding another category shows that the tree is filled, so the empty result for Services
        // is meaningful.
        QVERIFY(!tree->findItems(QStringLiteral("Clear files"), Qt::MatchExactly).isEmpty());
        window.close();
    }

  private:
    std::unique_ptr<test::Sandbox> box_;
};

TARVELO_GUI_TEST("services_page", ServicesPageTest);
#include "services_page_test.moc"
