// Files and folders: existence, creating folders, temporary files, replacing, copying, deleting.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::ReadFile;
using test::TempDirTest;
using test::WriteFile;

class FilesTest : public TempDirTest {};

TEST_F(FilesTest, ExistenceAndForceDirectories) {
    WriteFile(tmp / "file", "x");
    EXPECT_TRUE(FileExists(tmp / "file"));
    EXPECT_FALSE(FolderExists(tmp / "file"));
    EXPECT_TRUE(FolderExists(tmp.path()));
    EXPECT_FALSE(FileExists(tmp.path()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FolderExists(""));

    EXPECT_TRUE(ForceDirectories(tmp / "a/b//c/"));
    EXPECT_TRUE(FolderExists(tmp / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(tmp / "a/b/c")) << "an existing folder is fine";
    EXPECT_FALSE(ForceDirectories(tmp / "file/below")) << "a file is in the way";
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FilesTest, TempFilesAreNewUniqueAndCarryThePrefix) {
    std::string first = CreateTempFile(tmp.path(), "ZRX");
    std::string second = CreateTempFile(tmp.path() + "/", "ZRX");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(tmp / "ZRX", first.substr(0, first.size() - 6));
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ("", ReadFile(first));

    std::string inTemp = CreateTempFile("", "ZRX");
    ASSERT_FALSE(inTemp.empty());
    EXPECT_EQ(0u, inTemp.rfind(TempFolder() + "ZRX", 0));
    unlink(inTemp.c_str());

    EXPECT_EQ("", CreateTempFile(tmp / "missing", "ZRX"));
    EXPECT_EQ('/', TempFolder().back());
}

TEST_F(FilesTest, RenameCopySyncAndSameFileSystem) {
    WriteFile(tmp / "new", "new content");
    WriteFile(tmp / "old", "old");
    ASSERT_TRUE(RenameReplace(tmp / "new", tmp / "old"));
    EXPECT_EQ("new content", ReadFile(tmp / "old"));
    EXPECT_FALSE(FileExists(tmp / "new"));
    EXPECT_FALSE(RenameReplace(tmp / "new", tmp / "old"));

    const std::string big = test::RandomBytes(300000, 7);
    WriteFile(tmp / "big", big);
    ASSERT_TRUE(CopyFileContents(tmp / "big", tmp / "copy"));
    EXPECT_EQ(big, ReadFile(tmp / "copy"));
    EXPECT_TRUE(SyncFile(tmp / "copy"));
    EXPECT_FALSE(SyncFile(tmp / "missing"));
    EXPECT_FALSE(CopyFileContents(tmp / "missing", tmp / "copy2"));
    EXPECT_FALSE(FileExists(tmp / "copy2"));
    EXPECT_FALSE(CopyFileContents(tmp / "big", tmp / "no/such/folder/copy"));

    EXPECT_TRUE(SameFileSystem(tmp / "big", tmp / "not/yet/created.zip"));
    EXPECT_TRUE(SameFileSystem(tmp.path(), "relative-name-not-there"))
        << "the current folder and the test folder share a file system here";
    EXPECT_FALSE(SameFileSystem(tmp / "big", "/proc/self/status"));
}

TEST_F(FilesTest, DeleteFileRefusesReadOnlyFilesAndFolders) {
    WriteFile(tmp / "plain", "x");
    WriteFile(tmp / "locked", "x");
    ASSERT_TRUE(SetFileAttributes(tmp / "locked", faReadOnly));
    ASSERT_EQ(0, mkdir((tmp / "dir").c_str(), 0755));

    EXPECT_TRUE(DeleteFile(tmp / "plain"));
    EXPECT_FALSE(FileExists(tmp / "plain"));
    EXPECT_FALSE(DeleteFile(tmp / "locked"));
    EXPECT_TRUE(FileExists(tmp / "locked"));
    EXPECT_FALSE(DeleteFile(tmp / "dir"));
    EXPECT_FALSE(DeleteFile(tmp / "missing"));

    EXPECT_TRUE(RemoveFolder(tmp / "dir"));
    EXPECT_FALSE(FolderExists(tmp / "dir"));
    EXPECT_FALSE(RemoveFolder(tmp.path())) << "not empty";
}

TEST(ProgramFolderTest, IsTheFolderOfThisTestProgram) {
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
    EXPECT_TRUE(FileExists(folder + "test_platform"));
}

}  // namespace
}  // namespace tarvelo::platform
