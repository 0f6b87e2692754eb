// The folder list's extra actions through the window: the date markers for every entry (each a
// change), Locate, Remove invalid folders (the list only; nothing on disk goes), the window-size
// presets, and column widths the user set surviving resizes.
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QTest>

#include "gui/explorer_pane.h"
#include "gui/folder_list_view.h"
#include "gui/folder_model.h"
#include "gui/folder_page.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

class FolderListExtrasTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
        window_ = std::make_unique<MainWindow>(box_->Options());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        window_->CurrentProfile().ProfileChangeCount = 0;
        window_->close();
        window_.reset();
        box_.reset();
    }

    void dateMarkersForEveryEntryCountAsAChange() {
        Add(box_->MakeFolder(QStringLiteral("Mes documents")), box_->Path("out/"));
        Add(box_->MakeFolder(QStringLiteral("Fotos \"2026\"")), box_->Path("out 2"));
        Profile& profile = window_->CurrentProfile();
        profile.SetChangeCount(0);
        window_->Actions()->actAddDate->trigger();
        QCOMPARE(Destinations(),
                 QStringList({box_->Path("out %date%"), box_->Path("out 2 %date%")}));
        QCOMPARE(profile.ProfileChangeCount, 1);
        QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" *")));
        QCOMPARE(window_->Model()->index(0, 4).data().toString(), box_->Path("out %date%"));
        window_->Actions()->actAddBackslashDate->trigger();
        QCOMPARE(Destinations(),
                 QStringList({box_->Path("out %date%/%date%"), box_->Path("out 2 %date%/%date%")}));
        QCOMPARE(profile.ProfileChangeCount, 2);

        // Counted, the edit is what Save writes.
        box_->saveAnswer = box_->Path(QStringLiteral("dated.kvf"));
        window_->Actions()->actSaveProfile->trigger();
        QFile saved(box_->saveAnswer);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains((box_->Path("out 2 %date%/%date%")).toUtf8()));
    }

    void removeInvalidTakesOnlyMissingFoldersOffTheList() {
        const QString kept = box_->MakeFolder(QStringLiteral("kept ü"));
        const QString file = box_->MakeFile(QStringLiteral("kept ü/only copy.txt"), 100);
        const QString gone = box_->MakeFolder(QStringLiteral("gone"));
        Add(kept, kept);
        Add(gone, kept);
        Add(kept, box_->Path("elsewhere"));
        QVERIFY(QDir(gone).removeRecursively());
        window_->CurrentProfile().SetChangeCount(0);
        window_->Actions()->actRemoveInvalidFolders->trigger();
        QCOMPARE(Folders(), QStringList({kept, kept}));
        QCOMPARE(window_->Model()->rowCount(), 2);
        QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" *")));
        // Only the list changed: the folder and its file are where they were.
        QVERIFY(QFile::exists(file));
    }

    void locateShowsTheSelectedEntryInTheExplorer() {
        const QString deep = box_->MakeFolder(QStringLiteral("a/b c/dëep"));
        const QString other = box_->MakeFolder(QStringLiteral("other"));
        Add(deep, deep);
        Add(other, other);
        QVERIFY(window_->Folders()->Explorer()->SelectFolder(box_->Path()));
        window_->Folders()->List()->SelectRows({0});
        window_->Actions()->actLocateFolder->trigger();
        QCOMPARE(window_->Folders()->Explorer()->SelectedFolder(), deep);
        // With two selected it cannot tell which: the explorer stays.
        window_->Folders()->List()->SelectRows({0, 1});
        window_->Actions()->actLocateFolder->trigger();
        QCOMPARE(window_->Folders()->Explorer()->SelectedFolder(), deep);
    }

    void windowSizePresets() {
        const struct {
            QAction* action;
            QSize size;
        } presets[] = {{window_->Actions()->act1024by768, {1024, 768}},
                       {window_->Actions()->act640by480, {640, 480}},
                       {window_->Actions()->act800by600, {800, 600}}};
        for (const auto& preset : presets) {
            preset.action->trigger();
            QTRY_COMPARE(window_->size(), preset.size);
        }
    }

    void columnWidthsTheUserSetSurviveResizes() {
        window_->resize(900, 600);
        QTRY_COMPARE(window_->size(), QSize(900, 600));
        QHeaderView* header = window_->Folders()->List()->header();
        header->resizeSection(0, 333);
        header->resizeSection(3, 111);
        for (const QSize size : {QSize(1200, 800), QSize(700, 500)}) {
            window_->resize(size);
            QTRY_COMPARE(window_->size(), size);
            QCOMPARE(header->sectionSize(0), 333);
            QCOMPARE(header->sectionSize(3), 111);
        }
    }

  private:
    void Add(const QString& folder, const QString& destination) {
        FolderEntry entry;
        entry.Folder = folder.toStdString();
        entry.ArchiveName = QDir(folder).dirName().toStdString();
        entry.DestinationFolder = destination.toStdString();
        window_->CurrentProfile().Entries.push_back(entry);
        window_->CurrentProfile().IncrementChanges();
        window_->Model()->Reload();
    }
    QStringList Folders() const {
        QStringList folders;
        for (const FolderEntry& entry : window_->CurrentProfile().Entries) {
            folders << QString::fromStdString(entry.Folder);
        }
        return folders;
    }
    QStringList Destinations() const {
        QStringList destinations;
        for (const FolderEntry& entry : window_->CurrentProfile().Entries) {
            destinations << QString::fromStdString(entry.DestinationFolder);
        }
        return destinations;
    }

    std::unique_ptr<test::Sandbox> box_;
    std::unique_ptr<MainWindow> window_;
};

TARVELO_GUI_TEST("folder_list_extras", FolderListExtrasTest);
#include "folder_list_extras_test.moc"
