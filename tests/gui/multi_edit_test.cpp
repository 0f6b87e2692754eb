// The multi-entry edit dialog through the window: the entries it takes, the name and destination
// choices with previous and next, the mask boxes, the date markers and browsing, and OK writing
// each preview row to its own entry after the preview was sorted; Cancel changes nothing, and an
// empty list opens no dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "gui/folder_list_view.h"
#include "gui/folder_model.h"
#include "gui/folder_page.h"
#include "gui/main_actions.h"
#include "gui/main_window.h"
#include "gui/multi_edit_dialog.h"
#include "gui_test_support.h"

using namespace tarvelo;
using namespace tarvelo::gui;

namespace {

// Rows are read from top to bottom as displayed, so after a sort the texts come in the sorted
// order.
QStringList Column(QTreeWidget* preview, int column) {
    QStringList texts;
    for (int row = 0; row < preview->topLevelItemCount(); ++row) {
        texts << preview->topLevelItem(row)->text(column);
    }
    return texts;
}

void ClickHeader(QTreeWidget* preview, int column) {
    QHeaderView* header = preview->header();
    // The click goes to the header's viewport, where its sections are drawn. The point lies 5
    // pixels inside the column's left and top edges.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, 5));
}

void Click(MultiEditDialog* dialog, const char* button) {
    // The lookup is by object name, so the strings passed in must match the names the dialog gives
    // its buttons.
    dialog->findChild<QToolButton*>(QString::fromLatin1(button))->click();
}

void Press(MultiEditDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

}  // namespace

class MultiEditTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() {
        box_ = std::make_unique<test::Sandbox>();
        box_->WriteSettings();
        window_ = std::make_unique<MainWindow>(box_->Options());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Three entries whose folders exist, with names, destinations and masks of their own.
        const char* names[3] = {"Photos 2026", "Briefe \"alt\"", "dräi"};
        // These names differ from the folder names, so a preview can tell an entry's own name from
        // one derived from its folder.
        const char* archives[3] = {"photos", "letters", "three"};
        const char* masks[3] = {"*.jpg", "*.doc;*.odt", "*.*"};
        // One mask is empty and one has spaces around it, to tell the stored text from the trimmed
        // text the mask box offers.
        const char* excludes[3] = {"", "*.tmp", " *.bak "};
        // The entries are put straight into the profile, behind the window's back; the Reload
        // below makes the list show them.
        Profile& profile = window_->CurrentProfile();
        for (int i = 0; i < 3; ++i) {
            FolderEntry entry;
            entry.Folder = box_->MakeFolder(QStringLiteral("data/") + QString::fromUtf8(names[i]))
                               .toStdString();
            entry.ArchiveName = archives[i];
            entry.DestinationFolder = box_->Path(QStringLiteral("backup")).toStdString();
            entry.FileMask = masks[i];
            entry.ExcludeMask = excludes[i];
            profile.Entries.push_back(entry);
        }
        window_->Model()->Reload();
        // Starts the count at 0, so whatever a test finds there came from the dialog.
        profile.ProfileChangeCount = 0;
        // A copy by value, which stays as it is while the tests change the profile.
        original_ = profile.Entries;
    }
    void cleanup() {
        // Marks the profile as unchanged before closing. The window then goes before the sandbox,
        // whose folder holds its settings file.
        window_->CurrentProfile().ProfileChangeCount = 0;
        window_->close();
        window_.reset();
        box_.reset();
    }

    void sortedPreviewWritesEachRowToItsOwnEntry() {
        window_->Folders()->List()->SelectRows({0});  // one selected: every entry is taken
        QStringList shownFolders;
        test::OnNextDialog<MultiEditDialog>([&](MultiEditDialog* dialog) {
            QTreeWidget* preview = dialog->PreviewList();
            QCOMPARE(preview->topLevelItemCount(), 3);
            // Names come from the last part of each folder, with characters unfit for a name
            // replaced one by one: in `Briefe "alt"` the space and both quotes become underscores,
            // giving "Briefe__alt_".
            dialog->ArchiveChoiceBox()->setCurrentIndex(kLastFolderArchiveName);
            dialog->IncludeMasksCheck()->setChecked(true);
            dialog->IncludeMasksBox()->setEditText(QStringLiteral("*.txt;*.md"));
            // Sorted by archive name twice: descending, "Photos_2026", "dräi", "Briefe__alt_".
            ClickHeader(preview, 1);
            ClickHeader(preview, 1);
            // Has to be read before OK, since the preview belongs to the dialog.
            shownFolders = Column(preview, 0);
            Press(dialog, QDialogButtonBox::Ok);
        });
        window_->Actions()->actEditAllFolderOptions->trigger();

        const Profile& profile = window_->CurrentProfile();
        // The sorted preview lists the entries as 0, 2, 1, which proves that the rows really were
        // out of entry order when OK was pressed.
        QCOMPARE(shownFolders, QStringList({QString::fromStdString(original_[0].Folder),
                                            QString::fromStdString(original_[2].Folder),
                                            QString::fromStdString(original_[1].Folder)}));
        // These are in entry order. Writing the rows back by position would give entry 1 the name
        // "dräi" and entry 2 "Briefe__alt_".
        const char* expectedNames[3] = {"Photos_2026", "Briefe__alt_", "dräi"};
        for (size_t i = 0; i < 3; ++i) {
            const FolderEntry& entry = profile.Entries[i];
            QCOMPARE(entry.Folder, original_[i].Folder);
            QCOMPARE(QString::fromStdString(entry.ArchiveName),
                     QString::fromUtf8(expectedNames[i]));
            QCOMPARE(entry.FileMask, std::string("*.txt;*.md"));
            // Only the include masks were checked and the destination choice was left alone, so
            // these two fields must keep their values.
            QCOMPARE(entry.ExcludeMask, original_[i].ExcludeMask);
            QCOMPARE(entry.DestinationFolder, original_[i].DestinationFolder);
        }
        // One change for the whole edit, shown in the caption; the list shows the new names.
        QCOMPARE(profile.ProfileChangeCount, 1);
        QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" *")));
        // Row 1, column 3 is the second entry's archive name; reading it through the model shows
        // that the list was refreshed after OK.
        QCOMPARE(window_->Model()->index(1, 3).data().toString(), QStringLiteral("Briefe__alt_"));
    }

    void choicesCycleAndGoBackToTheOriginals() {
        window_->Folders()->List()->SelectRows({0, 2});  // two selected: only those two
        QStringList oneName, parents, cycled;
        test::OnNextDialog<MultiEditDialog>([&](MultiEditDialog* dialog) {
            QTreeWidget* preview = dialog->PreviewList();
            QCOMPARE(Column(preview, 0),
                     QStringList({QString::fromStdString(original_[0].Folder),
                                  QString::fromStdString(original_[2].Folder)}));
            // isHidden() tells whether the box itself was hidden, regardless of whether its
            // parents are on screen.
            QVERIFY(dialog->ArchiveNameBox()->isHidden());
            // Previous from the first choice goes to the last: one name for all, the first
            // listed name, converted.
            Click(dialog, "btnPreviousArchive");
            // The int{} conversion gives both sides the same type, as QCOMPARE needs.
            QCOMPARE(dialog->ArchiveChoiceBox()->currentIndex(), int{kOneArchiveName});
            QVERIFY(!dialog->ArchiveNameBox()->isHidden());
            QCOMPARE(dialog->ArchiveNameBox()->currentText(), QStringLiteral("photos"));
            dialog->ArchiveNameBox()->setEditText(QStringLiteral("all my data"));
            // The preview follows the edit at once and shows the converted name, "all_my_data", in
            // both rows.
            oneName = Column(preview, 1);
            // Next from the last goes to the first: every own name again.
            Click(dialog, "btnNextArchive");
            QCOMPARE(dialog->ArchiveChoiceBox()->currentIndex(), int{kKeepArchiveName});
            cycled = Column(preview, 1);
            // Two steps on from the initial choice lead to the parent folder: "data/Photos 2026"
            // gives "data".
            Click(dialog, "btnNextDestination");
            Click(dialog, "btnNextDestination");
            QCOMPARE(dialog->DestinationChoiceBox()->currentIndex(), int{kParentDestination});
            parents = Column(preview, 2);
            // Masks checked and unchecked again show the originals.
            dialog->ExcludeMasksCheck()->setChecked(true);
            // Entry 0 has no exclude mask, so the box offers that of entry 2 without its spaces.
            // Entry 1's "*.tmp" is not among the selected entries.
            QCOMPARE(dialog->ExcludeMasksBox()->currentText(), QStringLiteral("*.bak"));
            QCOMPARE(Column(preview, 4),
                     QStringList({QStringLiteral("*.bak"), QStringLiteral("*.bak")}));
            dialog->ExcludeMasksCheck()->setChecked(false);
            // Unchecking brings back the stored masks exactly, with the spaces around "*.bak".
            QCOMPARE(Column(preview, 4), QStringList({QString(), QStringLiteral(" *.bak ")}));
            Press(dialog, QDialogButtonBox::Cancel);
        });
        window_->Actions()->actEditAllFolderOptions->trigger();

        QCOMPARE(oneName,
                 QStringList({QStringLiteral("all_my_data"), QStringLiteral("all_my_data")}));
        QCOMPARE(cycled, QStringList({QStringLiteral("photos"), QStringLiteral("three")}));
        QCOMPARE(parents, QStringList({box_->Path(QStringLiteral("data")),
                                       box_->Path(QStringLiteral("data"))}));
        // Cancel: nothing changed, nothing counted.
        QCOMPARE(window_->CurrentProfile().Entries, original_);
        QCOMPARE(window_->CurrentProfile().ProfileChangeCount, 0);
    }

    void dateMarkersAndBrowsingSetOneDestination() {
        // Set before the dialog opens, because it fills its destination list from here. The folder
        // does not have to exist.
        window_->SettingsStore().Values.FolderMRU = {"/srv/recent backups"};
        const QString chosen = box_->MakeFolder(QStringLiteral("chosen ö"));
        // The folder chooser will answer with this path when the browse button is clicked.
        box_->destinationAnswer = chosen;
        QStringList listed, marked, delimited, browsed;
        test::OnNextDialog<MultiEditDialog>([&](MultiEditDialog* dialog) {
            QComboBox* destinations = dialog->DestinationBox();
            for (int i = 0; i < destinations->count(); ++i) {
                // All three entries share one destination, yet it is listed once.
                listed << destinations->itemText(i);
            }
            dialog->DestinationChoiceBox()->setCurrentIndex(kOneDestination);
            QVERIFY(!destinations->isHidden());
            // This action appends the marker directly to the text, while actAddBSDate puts a "/"
            // before it, also when the text already ends in a marker.
            dialog->findChild<QAction*>(QStringLiteral("actAddDate"))->trigger();
            marked << destinations->currentText() << Column(dialog->PreviewList(), 2).first();
            dialog->findChild<QAction*>(QStringLiteral("actAddBSDate"))->trigger();
            delimited << destinations->currentText();
            dialog->findChild<QAction*>(QStringLiteral("actAddBSDate"))->trigger();
            delimited << destinations->currentText();
            // Browsing replaces the whole text, so the markers added so far are gone and all three
            // rows show the bare folder.
            Click(dialog, "btnDestinationFolder");
            browsed = Column(dialog->PreviewList(), 2);
            dialog->findChild<QAction*>(QStringLiteral("actAddBSDate"))->trigger();
            Press(dialog, QDialogButtonBox::Ok);
        });
        window_->Actions()->actEditAllFolderOptions->trigger();

        // The recent destinations come first, also when no entry uses them.
        QCOMPARE(listed, QStringList({QStringLiteral("/srv/recent backups"),
                                      box_->Path(QStringLiteral("backup"))}));
        QCOMPARE(marked, QStringList({QStringLiteral("/srv/recent backups%date%"),
                                      QStringLiteral("/srv/recent backups%date%")}));
        QCOMPARE(delimited,
                 QStringList({QStringLiteral("/srv/recent backups%date%/%date%"),
                              QStringLiteral("/srv/recent backups%date%/%date%/%date%")}));
        QCOMPARE(browsed, QStringList({chosen, chosen, chosen}));
        // The marker is stored as typed, not replaced by a date.
        for (const FolderEntry& entry : window_->CurrentProfile().Entries) {
            QCOMPARE(QString::fromStdString(entry.DestinationFolder),
                     chosen + QStringLiteral("/%date%"));
        }
        // The browsed folder heads the recent destinations.
        QCOMPARE(QString::fromStdString(window_->SettingsStore().Values.FolderMRU.front()), chosen);
        QCOMPARE(window_->CurrentProfile().ProfileChangeCount, 1);
    }

    void emptyListOpensNothing() {
        window_->CurrentProfile().Entries.clear();
        window_->Model()->Reload();
        window_->CurrentProfile().SetChangeCount(0);
        // A dialog that showed would be cancelled here, and recorded.
        bool opened = false;
        QTimer watch;
        watch.setSingleShot(true);
        connect(&watch, &QTimer::timeout, [&opened] {
            if (auto* dialog = qobject_cast<MultiEditDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        // A timer of 0 ms fires as soon as an event loop runs. A modal dialog would run one inside
        // trigger(), be noted and be rejected, so the test could not hang. Without a dialog
        // trigger() simply returns.
        watch.start(0);
        window_->Actions()->actEditAllFolderOptions->trigger();
        QVERIFY(!opened);
        QCOMPARE(window_->CurrentProfile().ProfileChangeCount, 0);
    }

  private:
    // Declared before the window, so even without cleanup() the window would be destroyed first,
    // while its files still exist.
    std::unique_ptr<test::Sandbox> box_;
    std::unique_ptr<MainWindow> window_;
    // The entries as init() left them, which the tests compare with the profile after the dialog.
    std::vector<FolderEntry> original_;
};

TARVELO_GUI_TEST("multi_edit", MultiEditTest);
#include "multi_edit_test.moc"
