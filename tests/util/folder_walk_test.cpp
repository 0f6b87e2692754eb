// Folder walkers on real trees: listing, clearing attributes, deleting by mask and whole trees.
#include "util/folder_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/platform.h"
#include "support/test_support.h"
#include "util/file_mask.h"

namespace tarvelo::util {
namespace {

using test::TempDirTest;
using test::WriteFile;

// "*.*" also matches names without a dot, while "*." matches only those. The mask must cover the
// whole name, so "*.txt" refuses a.txt.bak, and a star may stand for nothing, as all but the
// needed letters do in "a*b*c*" against abc.
TEST(FileMaskTest, StarsQuestionMarksAndCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool expected;
    } cases[] = {
        {"a.txt", "*.*", true},
        {"README", "*.*", true},
        {"README", "*", true},
        {"README", "*.", true},
        {"a.txt", "*.", false},
        {"a.TXT", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"ab.txt", "?.txt", false},
        {"a.txt", "?.txt", true},
        {"report-2024.log", "report*2024*", true},
        {"", "*", true},
        {"abc", "a*b*c*", true},
        {"abc", "a*d", false},
        {".hidden", "*.*", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, MatchesFileMask(c.name, c.mask)) << c.name << " ~ " << c.mask;
    }
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// temporary folder of its own.
class FolderWalkTest : public TempDirTest {};

TEST_F(FolderWalkTest, ListFolderTreeIsBreadthFirstWithHiddenFoldersAndNoLinks) {
    WriteFile(tmp / "root/a/a1/deep/f", "x");
    WriteFile(tmp / "root/.b/f", "x");
    WriteFile(tmp / "root/file.txt", "x");
    WriteFile(tmp / "outside/secret", "x");
    // Following this link would add the outside folder to the list; following the next one would
    // lead from a1 back to a again and again.
    symlink((tmp / "outside").c_str(), (tmp / "root/a/link").c_str());
    symlink("..", (tmp / "root/a/a1/loop").c_str());

    // The old entry shows that the list is replaced, not appended to.
    std::vector<std::string> folders{"stale entry"};
    ListFolderTree(tmp / "root", folders);
    // ASSERT and not EXPECT, because the indexes below would run past the end of a shorter list.
    // The five are root, .b, a, a1 and deep.
    ASSERT_EQ(5u, folders.size());
    EXPECT_EQ(tmp / "root", folders[0]);
    // One level before the next; inside a level the file system decides the order.
    std::vector<std::string> level1(folders.begin() + 1, folders.begin() + 3);
    std::sort(level1.begin(), level1.end());
    EXPECT_EQ((std::vector<std::string>{tmp / "root/.b", tmp / "root/a"}), level1);
    EXPECT_EQ(tmp / "root/a/a1", folders[3]);
    EXPECT_EQ(tmp / "root/a/a1/deep", folders[4]);

    // The same root with a trailing delimiter must give the same five folders.
    ListFolderTree(tmp / "root/", folders);
    ASSERT_EQ(5u, folders.size());
    for (const auto& folder : folders) {
        EXPECT_EQ(std::string::npos, folder.find("//")) << "delimiter doubled in " << folder;
    }
    // The starting folder is listed without regard to whether it exists, so a missing one gives a
    // list of one entry, not an empty list.
    ListFolderTree(tmp / "missing", folders);
    EXPECT_EQ(std::vector<std::string>{tmp / "missing"}, folders);
}

TEST_F(FolderWalkTest, ClearFileAttributesOnlyTouchesFilesDirectlyInTheFolder) {
    WriteFile(tmp / "d/ro.txt", "x");
    WriteFile(tmp / "d/.hidden", "x");
    WriteFile(tmp / "d/sub/inner.txt", "x");
    WriteFile(tmp / "target.txt", "x");
    ASSERT_TRUE(platform::SetFileAttributes(tmp / "d/ro.txt", platform::faReadOnly));
    ASSERT_TRUE(platform::SetFileAttributes(tmp / "d/sub/inner.txt", platform::faReadOnly));
    ASSERT_TRUE(platform::SetFileAttributes(tmp / "target.txt", platform::faReadOnly));
    symlink((tmp / "target.txt").c_str(), (tmp / "d/link").c_str());

    ASSERT_TRUE(ClearFileAttributes(tmp / "d"));
    EXPECT_EQ(0u, platform::GetFileAttributes(tmp / "d/ro.txt"));
    // The test never set this attribute: it follows from the leading dot of the name, so clearing
    // attributes cannot take it away.
    EXPECT_EQ(platform::faHidden, platform::GetFileAttributes(tmp / "d/.hidden"));
    EXPECT_EQ(platform::faReadOnly, platform::GetFileAttributes(tmp / "d/sub/inner.txt"));
    EXPECT_EQ(platform::faReadOnly, platform::GetFileAttributes(tmp / "target.txt"))
        << "a link's target outside the folder is left alone";

    ASSERT_EQ(0, mkdir((tmp / "empty").c_str(), 0755));
    EXPECT_TRUE(ClearFileAttributes(tmp / "empty"));
    EXPECT_TRUE(ClearFileAttributes(tmp / "missing")) << "no files at all";
}

TEST_F(FolderWalkTest, DeleteMatchingFilesCountsWhatItDeleted) {
    WriteFile(tmp / "d/a.tmp", "x");
    WriteFile(tmp / "d/B.TMP", "x");
    WriteFile(tmp / "d/.c.tmp", "x");
    WriteFile(tmp / "d/keep.txt", "x");
    WriteFile(tmp / "d/locked.tmp", "x");
    WriteFile(tmp / "d/dir.tmp/inner.tmp", "x");
    ASSERT_TRUE(platform::SetFileAttributes(tmp / "d/locked.tmp", platform::faReadOnly));

    // The three are a.tmp, B.TMP and .c.tmp: letter case is ignored and hidden files count.
    // locked.tmp and the folder dir.tmp match the mask too, but are neither deleted nor counted.
    EXPECT_EQ(3, DeleteMatchingFiles(tmp / "d/*.tmp"));
    EXPECT_TRUE(platform::FileExists(tmp / "d/keep.txt"));
    EXPECT_TRUE(platform::FileExists(tmp / "d/locked.tmp")) << "read-only is not deleted";
    EXPECT_TRUE(platform::FileExists(tmp / "d/dir.tmp/inner.tmp")) << "folders are skipped";
    EXPECT_FALSE(platform::FileExists(tmp / "d/.c.tmp"));

    // A missing folder and an empty mask both count as nothing deleted; there is no separate error
    // value for them.
    EXPECT_EQ(0, DeleteMatchingFiles(tmp / "missing/*.*"));
    EXPECT_EQ(0, DeleteMatchingFiles(""));

    // A relative mask is taken from the current folder.
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(0, chdir((tmp / "d").c_str()));
    EXPECT_EQ(1, DeleteMatchingFiles("*.*"));  // keep.txt; locked.tmp stays
    // The current folder belongs to the whole process and this one is removed with the fixture, so
    // later tests need the old one back.
    ASSERT_EQ(0, chdir(saved));
    // getcwd allocated this buffer itself because it was given a null pointer, so the caller has
    // to free it.
    free(saved);
}

TEST_F(FolderWalkTest, DeleteFolderTreeRemovesEverythingButNeverFollowsLinks) {
    WriteFile(tmp / "tree/a/b/c.txt", "x");
    WriteFile(tmp / "tree/.hidden/h", "x");
    WriteFile(tmp / "tree/top.txt", "x");
    WriteFile(tmp / "outside/precious.txt", "keep me");
    // The link itself has to go, or its parent folder could not be removed, but the file behind it
    // must survive.
    symlink((tmp / "outside").c_str(), (tmp / "tree/a/link").c_str());

    // The old text shows that a successful run clears failed, so callers can take an empty string
    // as success.
    std::string failed = "stale";
    DeleteFolderTree(tmp / "tree", failed);
    EXPECT_EQ("", failed);
    EXPECT_FALSE(platform::FolderExists(tmp / "tree"));
    EXPECT_EQ("keep me", test::ReadFile(tmp / "outside/precious.txt"));

    // An empty path returns before failed is cleared, so in this case the caller's old text stays
    // and says nothing about the call.
    failed = "unchanged";
    DeleteFolderTree("", failed);
    EXPECT_EQ("unchanged", failed);
}

TEST_F(FolderWalkTest, DeleteFolderTreeStopsAtAReadOnlyFile) {
    WriteFile(tmp / "tree/sub/ro.txt", "x");
    // Linux looks at the folder's mode, not the file's, when a file is removed, so missing write
    // bits on the file alone would not stop the deletion.
    ASSERT_TRUE(platform::SetFileAttributes(tmp / "tree/sub/ro.txt", platform::faReadOnly));
    std::string failed;
    DeleteFolderTree(tmp / "tree", failed);
    // failed names the item that could not be deleted, not the root that was passed in. The
    // folders above it stay, as they are not empty.
    EXPECT_EQ(tmp / "tree/sub/ro.txt", failed);
    EXPECT_TRUE(platform::FileExists(tmp / "tree/sub/ro.txt"));
    EXPECT_TRUE(platform::FolderExists(tmp / "tree/sub"));

    // failed still holds the path from the first call, so this also checks that it is overwritten.
    // A missing folder is an error here, reported with a delimiter added at the end.
    DeleteFolderTree(tmp / "missing", failed);
    EXPECT_EQ(tmp / "missing/", failed);
}

}  // namespace
}  // namespace tarvelo::util
