// Tests of clear-files rules: parts, the editor's checks, change counting and ".kvl" files.
#include "profile/clear_files_list.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "support/test_support.h"

namespace tarvelo {
namespace {

using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;

// Clear-files rules, each a path with a mask plus a days text, are followed through their whole
// life here. Editor values are checked, turned into a rule and turned back; rules are added,
// replaced and deleted in a Profile, whose ProfileChangeCount records the edits; and lists are
// saved to and loaded from a text file. Loading adds to the rules a profile already has, so the
// later counts in a test depend on the earlier calls.
TEST(ClearFilesRuleTest, PartsAndDays) {
    ClearFilesRule windows{"C:\\Temp\\*.tmp", "7"};
    // The folder part keeps its trailing separator and the mask part starts right after it. The
    // separator is passed here because the default used for the second rule is the slash.
    EXPECT_EQ(windows.FolderPart('\\'), "C:\\Temp\\");
    EXPECT_EQ(windows.MaskPart('\\'), "*.tmp");
    EXPECT_EQ(windows.DaysLimit(), 7);
    ClearFilesRule posix{"/var/tmp/*.log", "All"};
    EXPECT_EQ(posix.FolderPart(), "/var/tmp/");
    EXPECT_EQ(posix.MaskPart(), "*.log");
    EXPECT_EQ(posix.DaysLimit(), std::nullopt);
    // An empty days text means no limit, just as "All" does. A path without a separator is all
    // mask, so its folder part is empty.
    EXPECT_EQ((ClearFilesRule{"x", ""}).DaysLimit(), std::nullopt);
    EXPECT_EQ((ClearFilesRule{"x", ""}).FolderPart(), "");
}

class ClearFilesListTest : public test::TempDirTest {};

TEST_F(ClearFilesListTest, EditorChecksAndValues) {
    using Field = ClearFilesEditorProblem::Field;
    // Checks field and message together, and ties Failed() to the field: it must be true exactly
    // when a field is named.
    auto expect = [](const ClearFilesEditorValues& values, Field field, const char* message) {
        const ClearFilesEditorProblem problem = CheckClearFilesEditor(values);
        EXPECT_EQ(problem.At, field) << message;
        EXPECT_EQ(problem.Message, message);
        EXPECT_EQ(problem.Failed(), field != Field::None);
    };
    ClearFilesEditorValues values;
    // From here each step mends the field just reported and then spoils the next one, so the same
    // values object walks through folder, mask and days in turn.
    values.Folder = tmp / "missing";
    expect(values, Field::Folder, "The selected folder does not exist.");
    values.Folder = tmp.path();
    values.Mask = "";
    expect(values, Field::Mask, "A mask is required.");
    values.Mask = "*.tmp";
    values.DaysChecked = true;
    values.Days = -2;
    expect(values, Field::Days, "You have entered an invalid number of days (<= 0).");
    // Zero is the edge of the refused range: -2 and 0 both fail, while 3 passes.
    values.Days = 0;
    expect(values, Field::Days, "You have entered an invalid number of days (<= 0).");
    values.Days = 3;
    expect(values, Field::None, "");
    ClearFilesRule rule = RuleFromEditorValues(values);
    // The folder was given without a trailing slash, so joining it to the mask has to supply one.
    // On the way back the slash stays with the folder, so that field does not return as the
    // identical text.
    EXPECT_EQ(rule.Path, tmp / "*.tmp");
    EXPECT_EQ(rule.Days, "3");
    // Days still holds 3, but the unchecked box wins and the rule gets an empty text. The rule
    // made earlier is a separate object and keeps "3" for the trip back below.
    values.DaysChecked = false;
    EXPECT_EQ(RuleFromEditorValues(values).Days, "");

    ClearFilesEditorValues back = EditorValuesFromRule(rule);
    EXPECT_EQ(back.Folder, tmp.path() + "/");
    EXPECT_EQ(back.Mask, "*.tmp");
    EXPECT_TRUE(back.DaysChecked);
    EXPECT_EQ(back.Days, 3);
    EXPECT_FALSE(EditorValuesFromRule({"/x/*", "All"}).DaysChecked);
}

TEST_F(ClearFilesListTest, EditsCountChanges) {
    Profile profile;
    SetClearFiles(profile, true);
    AddClearFilesRule(profile, {"/a/*", ""});
    AddClearFilesRule(profile, {"/b/*", "1"});
    AddClearFilesRule(profile, {"/c/*", "2"});
    // Switching the feature on counts as one change and each of the three added rules as another:
    // 1 + 3 = 4.
    EXPECT_EQ(profile.ProfileChangeCount, 4);
    // An edit that changes the rule counts; one that leaves it as it was does not.
    EXPECT_TRUE(ReplaceClearFilesRule(profile, 1, {"/b/*.x", "5"}));
    EXPECT_EQ(profile.ProfileChangeCount, 5);
    EXPECT_TRUE(ReplaceClearFilesRule(profile, 1, {"/b/*.x", "5"}));
    EXPECT_EQ(profile.ProfileChangeCount, 5);
    // With three rules the last index is 2, so 3 is just past the end. The refusal adds nothing to
    // the count, which is still 5 when the deletion starts.
    EXPECT_FALSE(ReplaceClearFilesRule(profile, 3, {"/d/*", ""}));
    EXPECT_EQ(DeleteClearFilesRules(profile, {0, 2}), 2);
    EXPECT_EQ(profile.ProfileChangeCount, 7);
    ASSERT_EQ(profile.ClearFileRules.size(), 1u);
    EXPECT_EQ(profile.ClearFileRules[0].Path, "/b/*.x");
}

TEST_F(ClearFilesListTest, SavedListLayoutAndLoadingAppends) {
    const std::string path = tmp / "rules.kvl";
    std::string error;
    EXPECT_EQ(CheckClearFilesListToSave({}), "An empty folder list can not be saved.");
    EXPECT_EQ(CheckClearFilesListToSave({{"/tmp/*", ""}}), "");
    EXPECT_FALSE(SaveClearFilesList({}, path, error));
    EXPECT_EQ(error, "An empty folder list can not be saved.");
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(SaveClearFilesList({{"/tmp/*.tmp", "7"}, {"/var/*.log", ""}}, path, error));
    // The exact text matters: lines end in CRLF, paths and days are quoted, an empty days value
    // has no quotes, and the count comes after the numbered keys.
    EXPECT_EQ(ReadFile(path),
              "[]\r\n0=\"/tmp/*.tmp\"\r\n1=\"/var/*.log\"\r\nDays0=\"7\"\r\nDays1=\r\n"
              "FolderCount=2\r\n\r\n");

    Profile profile;
    ASSERT_TRUE(LoadClearFilesList(profile, path, error)) << error;
    ASSERT_TRUE(LoadClearFilesList(profile, path, error)) << error;
    // Two loads of a two-rule file give four rules, so index 2 is the file's first rule again. The
    // change count rises by one for each rule added.
    ASSERT_EQ(profile.ClearFileRules.size(), 4u);
    EXPECT_EQ(profile.ClearFileRules[2], (ClearFilesRule{"/tmp/*.tmp", "7"}));
    EXPECT_EQ(profile.ProfileChangeCount, 4);

    // Entry 1 has an empty path and is skipped in spite of its days value, so a count of 3 yields
    // two rules. Entry 0 has no days key and gets "All". Values are accepted with or without
    // quotes.
    WriteFile(path, "FolderCount=3\n0=/a/*\n1=\nDays1=5\n2=/c/*\nDays2=\"2\"\n");
    Profile other;
    ASSERT_TRUE(LoadClearFilesList(other, path, error));
    EXPECT_THAT(other.ClearFileRules,
                ElementsAre(ClearFilesRule{"/a/*", "All"}, ClearFilesRule{"/c/*", "2"}));

    WriteFile(path, "FolderCount=x\n");
    EXPECT_FALSE(LoadClearFilesList(other, path, error));
    EXPECT_THAT(error, ::testing::HasSubstr("\"\\\\FolderCount\" as integer"));
    // The failed load leaves the two rules from the previous load in place.
    EXPECT_EQ(other.ClearFileRules.size(), 2u);
}

}  // namespace
}  // namespace tarvelo
