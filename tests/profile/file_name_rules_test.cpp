// Tests of the file-name rules and of splitting mask lists.
#include "profile/file_name_rules.h"

#include <gmock/gmock.h>

#include "support/test_support.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the steps from a folder path to a usable archive name, and the splitting of mask lists.
// ValidateFileName replaces what a file name may not hold, ConvertFileName adds the space and
// lower-case rules, and FileMaskToSL cuts at semicolons without trimming.
TEST(FileNameRulesTest, ValidateFileNameReplacesInOrder) {
    struct Case {
        const char* text;
        const char* replacement;
        const char* expected;
    };
    // ":\" is replaced as one unit, giving "C_Data_Work" and not "C__Data_Work", and the leading
    // "\\" of a server path is dropped. The replacement itself is not checked again, so a
    // backslash survives in the last row.
    const Case cases[] = {
        {"C:\\Data\\Work", "_", "C_Data_Work"},
        {"C:\\Data\\", "_", "C_Data_"},
        {"\\\\server\\share\\dir", "_", "server_share_dir"},
        {"/home/user/My Files", "_", "_home_user_My Files"},
        {"a:b*c?d\"e<f>g|h", "-", "a-b-c-d-e-f-g-h"},
        {"Report.2024", "_", "Report.2024"},
        {"C:\\x", "", "Cx"},
        {"a\\b", "\\", "a\\b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidateFileName(c.text, c.replacement), c.expected) << c.text;
    }
}

TEST(FileNameRulesTest, ConvertFileNameAppliesSpacesAndLowerCase) {
    FileNameRules rules;
    EXPECT_EQ(ConvertFileName("C:\\My Data\\Work", rules), "C_My_Data_Work");
    rules.SpacesToUnderscores = false;
    rules.LowercaseFilenames = true;
    rules.ReplaceInvalidCharacterWith = std::string(1, '+');
    // Only ASCII letters are lowered: "W" changes and "Ä" stays.
    EXPECT_EQ(ConvertFileName("C:\\My Data\\ÄWork", rules), "c+my data+Äwork");
}

TEST(FileNameRulesTest, FileMaskToSLSplitsWithoutTrimming) {
    EXPECT_THAT(FileMaskToSL(""), IsEmpty());
    EXPECT_THAT(FileMaskToSL("  \t "), IsEmpty());
    EXPECT_THAT(FileMaskToSL("*.*"), ElementsAre("*.*"));
    EXPECT_THAT(FileMaskToSL("*.txt; *.doc"), ElementsAre("*.txt", " *.doc"));
    EXPECT_THAT(FileMaskToSL("a;;b"), ElementsAre("a", "", "b"));
    // A trailing semicolon adds no empty entry, unlike a leading or a doubled one.
    EXPECT_THAT(FileMaskToSL("a;"), ElementsAre("a"));
    EXPECT_THAT(FileMaskToSL(";a"), ElementsAre("", "a"));
    EXPECT_THAT(FileMaskToSL(" a ;"), ElementsAre(" a "));
}

}  // namespace
}  // namespace tarvelo
