// Path helpers, with the Windows examples verbatim and their POSIX twins.
#include "util/path_utils.h"

#include "support/test_support.h"

namespace tarvelo::util {
namespace {

// The delimiter travels with each row, so the Windows and POSIX forms both run on any host.
struct PathCase {
    const char* path;
    const char* expected;
    char delimiter;
};

TEST(PathUtilsTest, ExtractParentFolder) {
    const PathCase cases[] = {
        {"C:\\Data\\Sub\\", "C:\\Data", '\\'},
        {"C:\\Data", "C:\\", '\\'},
        {"C:\\", "C:\\", '\\'},
        {"Data", "Data\\", '\\'},
        {"", "\\", '\\'},
        {"/data/sub/", "/data", '/'},
        {"/data", "/", '/'},
        {"/", "/", '/'},
        {"data/sub", "data/", '/'},
        {"data", "data/", '/'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ExtractParentFolder(c.path, c.delimiter)) << c.path;
    }
    EXPECT_EQ("/home", ExtractParentFolder("/home/user")) << "'/' is the default";
}

TEST(PathUtilsTest, ExtractLastFolderName) {
    const PathCase cases[] = {
        {"C:\\Data\\Sub\\", "Sub", '\\'},
        {"C:\\Data\\Sub", "Sub", '\\'},
        {"Sub", "Sub", '\\'},
        {"", "", '\\'},
        {"C:\\", "C:", '\\'},
        {"/data/sub/", "sub", '/'},
        {"/", "", '/'},
        {"sub//", "", '/'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ExtractLastFolderName(c.path, c.delimiter)) << c.path;
    }
}

TEST(PathUtilsTest, TrailingDelimitersAndJoin) {
    EXPECT_EQ("C:\\Data\\", AddTrailingBackslash("C:\\Data", '\\'));
    EXPECT_EQ("C:\\Data\\", AddTrailingBackslash("C:\\Data\\", '\\'));
    EXPECT_EQ("/data/", AddTrailingBackslash("/data"));
    EXPECT_EQ("/", AddTrailingBackslash(""));

    EXPECT_EQ("C:\\Data", RemoveTrailingBackslash("C:\\Data\\", '\\'));
    EXPECT_EQ("C:\\Data\\", RemoveTrailingBackslash("C:\\Data\\\\", '\\')) << "only one";
    EXPECT_EQ("/data", RemoveTrailingBackslash("/data"));
    EXPECT_EQ("", RemoveTrailingBackslash("/"));
    EXPECT_EQ("", RemoveTrailingBackslash(""));

    EXPECT_EQ("C:\\Data\\a.txt", JoinPath("C:\\Data", "a.txt", '\\'));
    EXPECT_EQ("C:\\Data\\a.txt", JoinPath("C:\\Data\\", "a.txt", '\\'));
    EXPECT_EQ("/data/a.txt", JoinPath("/data/", "a.txt"));
    EXPECT_EQ("/data/a.txt", JoinPath("/data", "a.txt"));
    // An empty folder still gets its delimiter, so the result is an absolute path, not one
    // relative to the current folder.
    EXPECT_EQ("/a.txt", JoinPath("", "a.txt"));
}

TEST(PathUtilsTest, InvalidFileNameCharsAndFolderExists) {
    // Looping over a std::string stops before the terminating NUL, which a loop over the bare
    // literal would also visit. Both slashes are in the set, so the check suits a single name, not
    // a path.
    for (char c : std::string("\\/:*?\"<>|")) {
        EXPECT_TRUE(HasInvalidFileNameChars(std::string("name") + c + "x")) << c;
    }
    EXPECT_FALSE(HasInvalidFileNameChars("Backup 2024-01-02 (copy).zip"));
    EXPECT_FALSE(HasInvalidFileNameChars(""));

    test::TempDir tmp;
    test::WriteFile(tmp / "file", "x");
    EXPECT_TRUE(FolderExists(tmp.path()));
    EXPECT_FALSE(FolderExists(tmp / "file"));
    EXPECT_FALSE(FolderExists(tmp / "missing"));
    EXPECT_FALSE(FolderExists(""));
}

}  // namespace
}  // namespace tarvelo::util
