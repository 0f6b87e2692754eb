// Files and folders: existence, creating folders, temporary files, replacing, copying, deleting.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::ReadFile;
using test::TempDirTest;
using test::WriteFile;

// Exercises the free functions for files and folders on real items in the test folder, checking
// both what they return and what is left on disk. Failures are reported through the return value,
// false or an empty string or optional, and a failed call is often followed by a check that it
// changed nothing. Steps within a test build on each other, so their order matters. Permission
// tests depend on the user running them, and the folder access test therefore has a separate path
// for root.
class FilesTest : public TempDirTest {};

TEST_F(FilesTest, ExistenceAndForceDirectories) {
    WriteFile(tmp / "file", "x");
    EXPECT_TRUE(FileExists(tmp / "file"));
    EXPECT_FALSE(FolderExists(tmp / "file"));
    EXPECT_TRUE(FolderExists(tmp.path()));
    EXPECT_FALSE(FileExists(tmp.path()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FolderExists(""));

    // Doubled and trailing slashes count as one separator, so this makes three levels: a, a/b and
    // a/b/c.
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
    // Cutting six characters off must leave just folder and prefix, so the unique part is six
    // characters long and nothing follows it.
    EXPECT_EQ(tmp / "ZRX", first.substr(0, first.size() - 6));
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ("", ReadFile(first));

    std::string inTemp = CreateTempFile("", "ZRX");
    ASSERT_FALSE(inTemp.empty());
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test. TempFolder ends in a slash, so the prefix is appended directly.
    EXPECT_EQ(0u, inTemp.rfind(TempFolder() + "ZRX", 0));
    // This file lies outside the test folder, so the test removes it itself.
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
    // The first rename used up the source, so repeating it must fail.
    EXPECT_FALSE(RenameReplace(tmp / "new", tmp / "old"));

    const std::string big = test::RandomBytes(300000, 7);
    WriteFile(tmp / "big", big);
    ASSERT_TRUE(CopyFileContents(tmp / "big", tmp / "copy"));
    EXPECT_EQ(big, ReadFile(tmp / "copy"));
    EXPECT_TRUE(SyncFile(tmp / "copy"));
    EXPECT_FALSE(SyncFile(tmp / "missing"));
    EXPECT_FALSE(CopyFileContents(tmp / "missing", tmp / "copy2"));
    // A copy whose source cannot be opened must not leave an empty target behind.
    EXPECT_FALSE(FileExists(tmp / "copy2"));
    EXPECT_FALSE(CopyFileContents(tmp / "big", tmp / "no/such/folder/copy"));

    // Neither the second path nor its parent folders exist, so the answer cannot be read from that
    // path itself.
    EXPECT_TRUE(SameFileSystem(tmp / "big", tmp / "not/yet/created.zip"));
    EXPECT_TRUE(SameFileSystem(tmp.path(), "relative-name-not-there"))
        << "the current folder and the test folder share a file system here";
    // /proc is a mount of its own, so its files are on a different file system from the test
    // folder.
    EXPECT_FALSE(SameFileSystem(tmp / "big", "/proc/self/status"));
}

TEST_F(FilesTest, DeleteFileRefusesReadOnlyFilesAndFolders) {
    WriteFile(tmp / "plain", "x");
    WriteFile(tmp / "locked", "x");
    ASSERT_TRUE(SetFileAttributes(tmp / "locked", faReadOnly));
    ASSERT_EQ(0, mkdir((tmp / "dir").c_str(), 0755));

    EXPECT_TRUE(DeleteFile(tmp / "plain"));
    EXPECT_FALSE(FileExists(tmp / "plain"));
    // Linux decides on deletion by the permissions of the folder, not of the file, so this refusal
    // has to come from DeleteFile itself.
    EXPECT_FALSE(DeleteFile(tmp / "locked"));
    EXPECT_TRUE(FileExists(tmp / "locked"));
    EXPECT_FALSE(DeleteFile(tmp / "dir"));
    EXPECT_FALSE(DeleteFile(tmp / "missing"));

    EXPECT_TRUE(RemoveFolder(tmp / "dir"));
    EXPECT_FALSE(FolderExists(tmp / "dir"));
    // The refused file "locked" is still there, which keeps the folder from being empty.
    EXPECT_FALSE(RemoveFolder(tmp.path())) << "not empty";
}

TEST_F(FilesTest, TempFilesAreDeletedEvenWhenReadOnly) {
    WriteFile(tmp / "temp", "x");
    ASSERT_TRUE(SetFileAttributes(tmp / "temp", faReadOnly));
    // The same read-only state that stops DeleteFile must not stop this function.
    EXPECT_TRUE(DeleteTempFile(tmp / "temp"));
    EXPECT_FALSE(FileExists(tmp / "temp"));
    EXPECT_FALSE(DeleteTempFile(tmp / "temp"));
    EXPECT_FALSE(DeleteTempFile(""));
}

TEST_F(FilesTest, LinkInfoDescribesThePathItself) {
    WriteFile(tmp / "file", "12345");
    ASSERT_EQ(0, chmod((tmp / "file").c_str(), 0444));
    ASSERT_TRUE(CreateFolder(tmp / "dir"));
    ASSERT_EQ(0, symlink((tmp / "dir").c_str(), (tmp / "link").c_str()));
    ASSERT_EQ(0, mkfifo((tmp / "pipe").c_str(), 0600));

    const auto file = GetLinkInfo(tmp / "file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 5u);
    EXPECT_NE(file->attributes & faReadOnly, 0u);
    EXPECT_FALSE(file->symlink || file->IsDirectory() || file->IsSpecial());
    const auto dir = GetLinkInfo(tmp / "dir");
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->IsDirectory());
    const auto link = GetLinkInfo(tmp / "link");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->symlink) << "a link to a folder is the link, not the folder";
    EXPECT_FALSE(link->IsDirectory());
    const auto pipe = GetLinkInfo(tmp / "pipe");
    ASSERT_TRUE(pipe);
    EXPECT_TRUE(pipe->IsSpecial());
    EXPECT_FALSE(GetLinkInfo(tmp / "missing"));
}

TEST_F(FilesTest, CreateFolderMakesOneLevelOnly) {
    EXPECT_TRUE(CreateFolder(tmp / "one"));
    EXPECT_TRUE(FolderExists(tmp / "one"));
    // Cleared first, so EEXIST can only come from the call below.
    errno = 0;
    EXPECT_FALSE(CreateFolder(tmp / "one"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(CreateFolder(tmp / "two/three"));
    // The missing parent must not be created on the way, unlike with ForceDirectories.
    EXPECT_FALSE(FolderExists(tmp / "two"));
    EXPECT_FALSE(CreateFolder(""));
}

TEST_F(FilesTest, PermissionBitsAndExecutableFiles) {
    WriteFile(tmp / "run me.sh", "#!/bin/sh\n");
    EXPECT_FALSE(IsExecutableFile(tmp / "run me.sh"));
    // 0104755 is 0100000 for a regular file, 04000 for set-user and 0755 for permissions; only the
    // last part may reach the file.
    ASSERT_TRUE(SetPermissionBits(tmp / "run me.sh", 0104755));  // type and set-user bits go
    struct stat st {};
    ASSERT_EQ(0, stat((tmp / "run me.sh").c_str(), &st));
    // The mask 07777 keeps the set-user, set-group and sticky bits in the comparison, so a
    // surviving 04000 would show up as 04755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_TRUE(IsExecutableFile(tmp / "run me.sh"));
    EXPECT_FALSE(IsExecutableFile(tmp.path())) << "a folder is no program";
    EXPECT_FALSE(IsExecutableFile(tmp / "missing"));
    EXPECT_FALSE(SetPermissionBits(tmp / "missing", 0644));
}

// What this user may do with a folder. Run as root (who may do anything), the checks drop to
// "nobody" in a child process so that refusals are seen.
TEST_F(FilesTest, FolderAccessAsTheUserSeesIt) {
    // Other users need search permission on the test folder; without it "nobody" could not reach
    // the folders inside and the checks that expect access would fail.
    ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
    ASSERT_TRUE(CreateFolder(tmp / "open"));
    ASSERT_TRUE(CreateFolder(tmp / "read only"));
    ASSERT_TRUE(CreateFolder(tmp / "closed"));
    // Modes are set by chmod after creation because the umask does not apply to chmod.
    ASSERT_EQ(0, chmod((tmp / "open").c_str(), 0777));
    ASSERT_EQ(0, chmod((tmp / "read only").c_str(), 0555));
    ASSERT_EQ(0, chmod((tmp / "closed").c_str(), 0000));
    // Folds all answers into one number, 0 when each is as expected, so the same check serves a
    // direct call and the run as "nobody".
    auto check = [this]() {
        const bool expected = CanReadFolder(tmp / "open") && CanWriteInFolder(tmp / "open") &&
                              CanReadFolder(tmp / "read only") &&
                              !CanWriteInFolder(tmp / "read only") &&
                              !CanReadFolder(tmp / "closed") && !CanWriteInFolder(tmp / "closed") &&
                              !CanReadFolder(tmp / "missing") && !CanWriteInFolder("");
        return expected ? 0 : 1;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(0, check());
        return;
    }
    // Mode 0000 does not hold root back, so the refusals cannot be tested under this user.
    EXPECT_TRUE(CanReadFolder(tmp / "closed")) << "root may";
    test::ExpectZeroAsNobody(check);
}

TEST(ProgramFolderTest, IsTheFolderOfThisTestProgram) {
    std::string folder = ProgramFolder();
    // Fatal, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
    // Ties the test to the name of its executable: building it under another name makes this fail.
    EXPECT_TRUE(FileExists(folder + "test_platform"));
}

}  // namespace
}  // namespace tarvelo::platform
