// Tests of the multi-edit preview: which entries are taken, the boxes, choices and OK.
#include "folderlist/multi_edit_preview.h"

#include <gmock/gmock.h>

#include "support/test_support.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;

// Exercises a preview in which bulk edits change a set of rows first and reach the profile when
// Apply is called. SetUp provides three entries that differ in trailing slashes, spaces and
// repeated values, since the naming rules and the suggestion boxes depend on these. Switching a
// choice works out its column anew instead of building on the previous result, so the keep choices
// bring the original values back. Each row remembers the position of its entry, which lets the
// preview be sorted without mixing up the write-back.
class MultiEditPreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The spaces around this exclude mask matter: the box offers it trimmed and merged with
        // the third entry's "*.tmp", while the row itself must keep them.
        Add("/data/Work/", "work", "/backup/", "*.doc", " *.tmp ");
        Add("/data/Play", "play", "/backup/", "*.*", "");
        Add("/srv/Music Box", "work", "/other", "*.doc", "*.tmp");
    }
    void Add(const std::string& folder, const std::string& name, const std::string& destination,
             const std::string& include, const std::string& exclude) {
        FolderEntry entry;
        entry.Folder = folder;
        entry.ArchiveName = name;
        entry.DestinationFolder = destination;
        entry.FileMask = include;
        entry.ExcludeMask = exclude;
        profile.Entries.push_back(entry);
    }
    // Taking a pointer to member lets one helper read whichever text column a test needs; the
    // values follow the current row order, which sorting changes.
    std::vector<std::string> Column(const MultiEditPreview& preview,
                                    std::string PreviewRow::*field) {
        std::vector<std::string> values;
        for (const PreviewRow& row : preview.Rows()) {
            values.push_back(row.*field);
        }
        return values;
    }
    Profile profile;
    FileNameRules rules;
};

TEST_F(MultiEditPreviewTest, TakesAllOrTheSelectedEntriesAndFillsTheBoxes) {
    MultiEditPreview one(profile, {1}, {"/recent"}, rules);
    // One selected row is treated like no selection, so all three entries are taken.
    EXPECT_EQ(one.Rows().size(), 3u);
    EXPECT_THAT(one.ArchiveNameList(), ElementsAre("work", "play"));
    // Recent folders come before those of the entries, and "/backup/", used twice, is offered
    // once.
    EXPECT_THAT(one.DestinationList(), ElementsAre("/recent", "/backup/", "/other"));
    EXPECT_THAT(one.IncludeMaskList(), ElementsAre("*.doc", "*.*"));
    EXPECT_THAT(one.ExcludeMaskList(), ElementsAre("*.tmp"));

    MultiEditPreview two(profile, {2, 0}, {}, rules);
    ASSERT_EQ(two.Rows().size(), 2u);
    // The selection was given as 2, 0, but the rows follow the profile's order.
    EXPECT_EQ(two.Rows()[0].Position, 0u);
    EXPECT_EQ(two.Rows()[1].Position, 2u);
}

TEST_F(MultiEditPreviewTest, ArchiveChoicesAreReversible) {
    MultiEditPreview preview(profile, {}, {}, rules);
    preview.SetArchiveChoice(kCompletePathArchiveName);
    // Each slash and space turns into an underscore, so the trailing slash of "/data/Work/"
    // survives as a final underscore; the last-folder choice below ignores that slash.
    EXPECT_THAT(Column(preview, &PreviewRow::ArchiveName),
                ElementsAre("_data_Work_", "_data_Play", "_srv_Music_Box"));
    preview.SetArchiveChoice(kLastFolderArchiveName);
    EXPECT_THAT(Column(preview, &PreviewRow::ArchiveName),
                ElementsAre("Work", "Play", "Music_Box"));
    preview.SetArchiveChoice(kOneArchiveName);  // the box's first item, converted
    EXPECT_THAT(Column(preview, &PreviewRow::ArchiveName), ElementsAre("work", "work", "work"));
    preview.SetArchiveNameText("All of it");
    EXPECT_THAT(Column(preview, &PreviewRow::ArchiveName),
                ElementsAre("All_of_it", "All_of_it", "All_of_it"));
    preview.SetArchiveChoice(kKeepArchiveName);
    EXPECT_THAT(Column(preview, &PreviewRow::ArchiveName), ElementsAre("work", "play", "work"));

    preview.NextArchiveChoice();
    EXPECT_EQ(preview.ArchiveChoice(), 1);
    preview.PreviousArchiveChoice();
    // Stepping wraps at both ends: from 1 back to 0, then to 3, and forward from 3 to 0 again.
    preview.PreviousArchiveChoice();
    EXPECT_EQ(preview.ArchiveChoice(), 3);
    preview.NextArchiveChoice();
    EXPECT_EQ(preview.ArchiveChoice(), 0);
}

TEST_F(MultiEditPreviewTest, DestinationsAndMasks) {
    MultiEditPreview preview(profile, {}, {"/recent/"}, rules);
    preview.SetDestinationChoice(kParentDestination);
    EXPECT_THAT(Column(preview, &PreviewRow::DestinationFolder),
                ElementsAre("/data", "/data", "/srv"));
    preview.SetDestinationChoice(kSourceDestination);
    EXPECT_EQ(preview.Rows()[0].DestinationFolder, "/data/Work/");
    preview.SetDestinationChoice(kOneDestination);
    EXPECT_EQ(preview.Rows()[2].DestinationFolder, "/recent/");
    preview.AddDelimiterDateToDestination();
    EXPECT_EQ(preview.Rows()[1].DestinationFolder, "/recent/%date%");
    preview.SetDestinationText("/x");
    // A slash is inserted because "/x" has none, whereas "/recent/" above took the marker
    // directly. AddDateToDestination inserts nothing and gives "/x%date%".
    preview.AddDelimiterDateToDestination();
    EXPECT_EQ(preview.DestinationText(), "/x/%date%");
    preview.SetDestinationText("/x");
    preview.AddDateToDestination();
    EXPECT_EQ(preview.Rows()[0].DestinationFolder, "/x%date%");
    preview.SetDestinationChoice(kKeepDestination);
    EXPECT_THAT(Column(preview, &PreviewRow::DestinationFolder),
                ElementsAre("/backup/", "/backup/", "/other"));

    preview.SetIncludeMasks(true, "*.txt");
    // With the flag on, an empty text is a real value and clears the column; turning the flag off
    // restores each entry's own mask.
    preview.SetExcludeMasks(true, "");
    EXPECT_THAT(Column(preview, &PreviewRow::FileMask), ElementsAre("*.txt", "*.txt", "*.txt"));
    EXPECT_THAT(Column(preview, &PreviewRow::ExcludeMask), ElementsAre("", "", ""));
    preview.SetIncludeMasks(false, "*.txt");
    preview.SetExcludeMasks(false, "");
    EXPECT_THAT(Column(preview, &PreviewRow::FileMask), ElementsAre("*.doc", "*.*", "*.doc"));
    EXPECT_THAT(Column(preview, &PreviewRow::ExcludeMask), ElementsAre(" *.tmp ", "", "*.tmp"));
}

TEST_F(MultiEditPreviewTest, SortedPreviewStillWritesEachRowToItsEntry) {
    MultiEditPreview preview(profile, {}, {}, rules);
    preview.SetArchiveChoice(kLastFolderArchiveName);
    // Descending order puts the third entry in row 0, so writing back by row number would give the
    // first entry the name "Music_Box".
    preview.SortRows(0, false);
    EXPECT_EQ(preview.Rows()[0].Folder, "/srv/Music Box");
    preview.Apply(profile);
    EXPECT_EQ(profile.Entries[0].ArchiveName, "Work");
    EXPECT_EQ(profile.Entries[1].ArchiveName, "Play");
    EXPECT_EQ(profile.Entries[2].ArchiveName, "Music_Box");
    EXPECT_EQ(profile.Entries[0].FileMask, "*.doc");
    // Writing three rows counts as a single change.
    EXPECT_EQ(profile.ProfileChangeCount, 1);
}

}  // namespace
}  // namespace tarvelo
