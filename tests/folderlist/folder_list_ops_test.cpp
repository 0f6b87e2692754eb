// Tests of the folder-list operations and the folder options values.
#include "folderlist/folder_list_ops.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "folderlist/folder_options.h"
#include "support/test_support.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;

// Exercises bulk edits of a profile's folder list and the conversion between an entry's stored
// text and the values of an options form. A test builds a profile in memory with ProfileOf, runs
// an operation on it and reads one field per entry back through ActiveMarks or Folders, so content
// and order are checked together. Operations that work on rows also return row numbers, which are
// compared too. ProfileChangeCount is the state to watch, because deleting and applying options
// raise it while activation and date markers leave it at 0.
Profile ProfileOf(const std::vector<std::string>& folders) {
    Profile profile;
    for (const std::string& folder : folders) {
        FolderEntry entry;
        entry.Folder = folder;
        entry.DestinationFolder = "/dest/";
        profile.Entries.push_back(entry);
    }
    return profile;
}

std::vector<bool> ActiveMarks(const Profile& profile) {
    std::vector<bool> marks;
    for (const FolderEntry& entry : profile.Entries) {
        marks.push_back(entry.Active);
    }
    return marks;
}

std::vector<std::string> Folders(const Profile& profile) {
    std::vector<std::string> folders;
    for (const FolderEntry& entry : profile.Entries) {
        folders.push_back(entry.Folder);
    }
    return folders;
}

TEST(FolderListOpsTest, ActivationAppliesToAllOrToTheSelection) {
    Profile profile = ProfileOf({"a", "b", "c", "d"});
    // Row 1 starts out inactive, so clearing all marks has nothing to change there and the
    // returned rows skip it.
    profile.Entries[1].Active = false;
    // One selected: every entry; the rows named are those whose mark changed.
    EXPECT_THAT(Activate(profile, Activation::None, {2}), ElementsAre(0, 2, 3));
    EXPECT_THAT(ActiveMarks(profile), ElementsAre(false, false, false, false));
    // Two selected rows limit the call to those two, and the result is ascending although the
    // selection came as 2, 0.
    EXPECT_THAT(Activate(profile, Activation::All, {2, 0}), ElementsAre(0, 2));
    EXPECT_THAT(ActiveMarks(profile), ElementsAre(true, false, true, false));
    EXPECT_THAT(Activate(profile, Activation::All, {0, 2}), ElementsAre());
    // An empty selection means the whole list, just as a single row does.
    EXPECT_THAT(Activate(profile, Activation::Invert, {}), ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(ActiveMarks(profile), ElementsAre(false, true, false, true));
    EXPECT_EQ(profile.ProfileChangeCount, 0);
}

TEST(FolderListOpsTest, DeletingCountsChangesAndRemoveInvalidKeepsOrder) {
    Profile profile = ProfileOf({"a", "b", "c", "d", "e"});
    // Row 9 does not exist and is ignored. The numbers refer to the list before the call, so
    // removing "a" must not shift what 1 and 3 mean: "a", "b" and "d" go.
    EXPECT_THAT(DeleteEntries(profile, {3, 0, 1, 9}), ElementsAre(0, 1, 3));
    EXPECT_THAT(Folders(profile), ElementsAre("c", "e"));
    // Three removed entries give 6, which is two for each.
    EXPECT_EQ(profile.ProfileChangeCount, 6);

    // Validity depends on what exists on disk, so the directory must live until the check has run;
    // gone1 and gone2 are never created.
    test::TempDir tmp;
    std::filesystem::create_directories(tmp / "x");
    std::filesystem::create_directories(tmp / "y");
    Profile mixed = ProfileOf({tmp / "x", tmp / "gone1", tmp / "y", tmp / "gone2", tmp / "x"});
    mixed.Running = true;  // during a run nothing is counted
    EXPECT_THAT(RemoveInvalidEntries(mixed), ElementsAre(1, 3));
    EXPECT_EQ(mixed.ProfileChangeCount, 0);
    mixed.Running = false;
    EXPECT_THAT(Folders(mixed), ElementsAre(tmp / "x", tmp / "y", tmp / "x"));
}

TEST(FolderListOpsTest, DateMarkersAndDetails) {
    Profile profile = ProfileOf({"a", "b"});
    profile.Entries[1].DestinationFolder = "/plain";
    AddDateToAllDestinations(profile);
    EXPECT_EQ(profile.Entries[0].DestinationFolder, "/dest %date%");
    EXPECT_EQ(profile.Entries[1].DestinationFolder, "/plain %date%");
    profile.Entries[0].DestinationFolder = "/dest/";
    AddDelimiterDateToAllDestinations(profile);
    EXPECT_EQ(profile.Entries[0].DestinationFolder, "/dest/%date%");
    EXPECT_EQ(profile.Entries[1].DestinationFolder, "/plain %date%/%date%");
    // One change per marker action, so the edit is not lost at close; an empty list none.
    EXPECT_EQ(profile.ProfileChangeCount, 2);
    Profile empty;
    AddDateToAllDestinations(empty);
    AddDelimiterDateToAllDestinations(empty);
    EXPECT_EQ(empty.ProfileChangeCount, 0);

    FolderEntry entry;
    entry.DestinationFolder = "/d";
    EXPECT_EQ(FolderDetailsText(entry), "Include:*.* /d");
    entry.ExcludeMask = "*.tmp";
    EXPECT_EQ(FolderDetailsText(entry), "Include:*.* Exclude:*.tmp /d");
}

TEST(FolderListOpsTest, SortingFlipsPerColumnAndComparesTextAsShown) {
    Profile profile = ProfileOf({"b", "A", "c", "a"});
    // As text "10.01.2024" comes before "9.01.2023", the reverse of the calendar, and rows 0 and 3
    // share a value to produce a tie.
    profile.Entries[0].LastSuccess = "10.01.2024";
    profile.Entries[1].LastSuccess = "9.01.2023";
    profile.Entries[2].LastSuccess = "Error";
    profile.Entries[3].LastSuccess = "10.01.2024";
    ColumnSorter sorter;
    EXPECT_TRUE(sorter.Click(0));
    // Each row says where it came from, so a list model can carry its selection along.
    EXPECT_THAT(SortEntries(profile.Entries, 0, sorter.Ascending()), ElementsAre(1, 3, 0, 2));
    EXPECT_THAT(Folders(profile), ElementsAre("A", "a", "b", "c"));  // stable for equal texts
    EXPECT_EQ(profile.Entries[2].LastSuccess, "10.01.2024");
    EXPECT_EQ(sorter.HeaderImage(0), 1);
    EXPECT_FALSE(sorter.Click(0));
    // Descending order is not the ascending result reversed: "A" and "a" count as equal, so they
    // keep their current order, 0 before 1, behind "c" and "b".
    EXPECT_THAT(SortEntries(profile.Entries, 0, sorter.Ascending()), ElementsAre(3, 2, 0, 1));
    EXPECT_THAT(Folders(profile), ElementsAre("c", "b", "A", "a"));
    EXPECT_EQ(sorter.HeaderImage(0), 0);

    EXPECT_TRUE(sorter.Click(6));  // a column's first click sorts ascending
    EXPECT_EQ(sorter.HeaderImage(0), -1);
    SortEntries(profile.Entries, 6, true);
    EXPECT_THAT(Folders(profile), ElementsAre("b", "a", "A", "c"));  // text, not dates
}

TEST(FolderListOpsTest, ColumnWidthsDropTheFraction) {
    EXPECT_THAT(FolderColumnWidths(1000), ElementsAre(220, 50, 50, 220, 220, 50, 150));
    // Each width is a fixed share cut to whole pixels: 22 percent of 99 is 21.78 and gives 21, 5
    // percent is 4.95 and gives 4.
    EXPECT_THAT(FolderColumnWidths(99), ElementsAre(21, 4, 4, 21, 21, 4, 14));
    EXPECT_THAT(PreviewColumnWidths(99), ElementsAre(24, 24, 24, 9, 9));
    EXPECT_STREQ(kFolderColumnCaptions[6], "Last success");

    // Captions keep their room; the wide columns pay for it and the sum stays.
    const std::array<int, kFolderColumnCount> captions{90, 60, 62, 90, 110, 50, 80};
    // The plain widths are 158, 36, 36, 158, 158, 36 and 108, so the narrow columns lack 24, 26
    // and 14 pixels, 64 together. The wide ones have 68, 68 and 48 to spare beyond their captions
    // and are levelled to 40 each, giving up 28, 28 and 8. The last column has 28 to spare, below
    // that level, and pays nothing.
    EXPECT_THAT(FitColumnsToCaptions(FolderColumnWidths(720), captions),
                ElementsAre(130, 60, 62, 130, 150, 50, 108));
    EXPECT_THAT(FitColumnsToCaptions(FolderColumnWidths(1000), captions),
                ElementsAre(209, 60, 62, 209, 220, 50, 150))
        << "the 22 pixels the narrow columns need come from the two roomiest";
    EXPECT_THAT(FitColumnsToCaptions(FolderColumnWidths(200), captions),
                ElementsAre(90, 60, 62, 90, 110, 50, 80))
        << "too narrow for the captions: each keeps its caption, the list scrolls";
}

TEST(FolderOptionsTest, AttributeChoicesBothWays) {
    // The four slots stand for R, H, S and A in that order; 0 is written as plus, 1 as minus, and
    // 2 leaves the letter out.
    struct Case {
        const char* text;
        AttributeChoices choices;
        // Writing uses the fixed slot order, so "-A+R" returns as "+R-A", and when a letter is
        // given twice the later sign wins, as in "+R-R".
        const char* written;
    };
    const Case cases[] = {
        {"", {false, {2, 2, 2, 2}}, ""},
        {"Incremental", {true, {2, 2, 2, 2}}, "Incremental"},
        {"+H-S", {false, {2, 0, 1, 2}}, "+H-S"},
        {"-A+R", {false, {0, 2, 2, 1}}, "+R-A"},
        {"+R-R", {false, {1, 2, 2, 2}}, "-R"},
        {"+R+H+S+A", {false, {0, 0, 0, 0}}, "+R+H+S+A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AttributeChoicesFromText(c.text), c.choices);
        EXPECT_EQ(AttributesFromChoices(c.choices), c.written);
    }
    EXPECT_EQ(AttributesFromChoices({false, {-1, 1, 2, 2}}), "+R-H");
}

TEST(FolderOptionsTest, ApplyWritesBackAndCountsTwo) {
    Profile profile = ProfileOf({"a"});
    FolderOptionsValues values = FolderOptionsFromEntry(profile.Entries[0]);
    EXPECT_EQ(values.FileMask, "*.*");
    values.ArchiveName = "";
    values.DestinationFolder = AppendDelimiterDateMarker("/x/");
    values.ExcludeMask = AddExcludedFolder(AddExcludedFolder("", "/tmp"), "/var/");
    values.Attributes.Choice = {2, 1, 2, 0};
    ASSERT_TRUE(ApplyFolderOptions(profile, 0, values));
    const FolderEntry& entry = profile.Entries[0];
    EXPECT_EQ(entry.ArchiveName, "");
    EXPECT_EQ(entry.DestinationFolder, "/x/%date%");
    EXPECT_EQ(entry.ExcludeMask, "/tmp/*.*;/var/*.*");
    EXPECT_EQ(entry.Attributes, "-H+A");
    // The whole set of edited values counts as 2, not one for each field.
    EXPECT_EQ(profile.ProfileChangeCount, 2);
    EXPECT_FALSE(ApplyFolderOptions(profile, 1, values));
    EXPECT_EQ(AppendDateMarker("/x/"), "/x/%date%");
}

}  // namespace
}  // namespace tarvelo
