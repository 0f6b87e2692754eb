// File attributes: R, H, D and the emulated archive attribute.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_handle.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::TempDirTest;
using test::WriteFile;

class AttributesTest : public TempDirTest {};

TEST_F(AttributesTest, ReadsReadOnlyHiddenFolderAndArchiveBits) {
    WriteFile(tmp / "plain.txt", "x");
    WriteFile(tmp / ".hidden", "x");
    WriteFile(tmp / "locked.txt", "x");
    chmod((tmp / "locked.txt").c_str(), 0444);
    ASSERT_EQ(0, mkdir((tmp / ".cfg").c_str(), 0755));
    ASSERT_EQ(0, mkdir((tmp / "sub").c_str(), 0755));

    struct Case {
        const char* name;
        uint32_t expected;
    } cases[] = {
        {"plain.txt", faArchive},
        {".hidden", faHidden | faArchive},
        {"locked.txt", faReadOnly | faArchive},
        {".cfg", faHidden | faDirectory | faArchive},
        {"sub", faDirectory | faArchive},
        {"sub/", faDirectory | faArchive},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, GetFileAttributes(tmp / c.name)) << c.name;
    }
    EXPECT_EQ(kInvalidAttributes, GetFileAttributes(tmp / "missing"));
    EXPECT_EQ(kInvalidAttributes, GetFileAttributes(""));
}

TEST_F(AttributesTest, ClearedArchiveBitIsSetAgainByAnyChange) {
    const std::string file = tmp / "data.bin";
    WriteFile(file, "first");
    ASSERT_TRUE(ArchiveAttributeSupported(file));
    ASSERT_TRUE(IsArchiveAttributeSet(file));

    ASSERT_TRUE(ClearArchiveAttribute(file));
    EXPECT_FALSE(IsArchiveAttributeSet(file));
    EXPECT_EQ(0u, GetFileAttributes(file));

    // Same size, rewritten within the same second: the nanosecond time still tells.
    WriteFile(file, "other");
    EXPECT_TRUE(IsArchiveAttributeSet(file));
    EXPECT_EQ(faArchive, GetFileAttributes(file));

    ASSERT_TRUE(ClearArchiveAttribute(file));
    WriteFile(file, "longer content");
    EXPECT_TRUE(IsArchiveAttributeSet(file));

    ASSERT_TRUE(ClearArchiveAttribute(file));
    ASSERT_TRUE(SetArchiveAttribute(file));
    EXPECT_TRUE(IsArchiveAttributeSet(file));
    EXPECT_TRUE(SetArchiveAttribute(file)) << "setting an already set bit succeeds";

    // Only the modification time changes.
    ASSERT_TRUE(ClearArchiveAttribute(file));
    ASSERT_TRUE(SetFileTime(file, 1000000000));
    EXPECT_TRUE(IsArchiveAttributeSet(file));
}

TEST_F(AttributesTest, OpenFileTellsWhatItsPathTells) {
    // The writer reads what it stores about a file through the open handle; it must be what a
    // look-up by path gives, the archive record included.
    WriteFile(tmp / "plain.txt", "x");
    WriteFile(tmp / ".hidden", "xy");
    WriteFile(tmp / "locked.txt", "xyz");
    chmod((tmp / "locked.txt").c_str(), 0444);
    WriteFile(tmp / "archived.txt", "done");
    ASSERT_TRUE(ClearArchiveAttribute(tmp / "archived.txt"));
    WriteFile(tmp / "changed.txt", "before");
    ASSERT_TRUE(ClearArchiveAttribute(tmp / "changed.txt"));
    WriteFile(tmp / "changed.txt", "after!");
    for (const char* name : {"plain.txt", ".hidden", "locked.txt", "archived.txt", "changed.txt"}) {
        const std::string path = tmp / name;
        const auto byPath = GetFileInfo(path);
        ASSERT_TRUE(byPath) << name;
        FileHandle file;
        ASSERT_TRUE(file.Open(path, FileHandle::Mode::Read)) << name;
        FileInfo open = GetOpenFileInfo(file, path);
        if (!OpenFileArchiveBit(file))
            open.attributes &= ~faArchive;
        EXPECT_EQ(open.name, byPath->name);
        EXPECT_EQ(open.attributes, byPath->attributes) << name;
        EXPECT_EQ(open.size, byPath->size) << name;
        EXPECT_EQ(open.mtime, byPath->mtime) << name;
        EXPECT_EQ(open.mode, byPath->mode) << name;
    }
    EXPECT_EQ(GetFileAttributes(tmp / "archived.txt"), 0u) << "the case that needs the record";
}

TEST_F(AttributesTest, SetFileAttributesAppliesReadOnlyAndArchive) {
    const std::string file = tmp / "f.txt";
    WriteFile(file, "abc");

    ASSERT_TRUE(SetFileAttributes(file, faReadOnly));
    EXPECT_EQ(faReadOnly, GetFileAttributes(file));
    struct stat st;
    ASSERT_EQ(0, stat(file.c_str(), &st));
    EXPECT_EQ(0u, st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));

    // The archive bit of a read-only file can be set and cleared.
    ASSERT_TRUE(SetFileAttributes(file, faReadOnly | faArchive));
    EXPECT_EQ(faReadOnly | faArchive, GetFileAttributes(file));
    ASSERT_TRUE(ClearArchiveAttribute(file));
    EXPECT_EQ(faReadOnly, GetFileAttributes(file));

    // faNormal clears both; H cannot be changed and is ignored.
    ASSERT_TRUE(SetFileAttributes(file, faReadOnly | faArchive));
    ASSERT_TRUE(SetFileAttributes(file, faNormal));
    EXPECT_EQ(0u, GetFileAttributes(file));
    ASSERT_TRUE(SetFileAttributes(file, faHidden | faArchive));
    EXPECT_EQ(faArchive, GetFileAttributes(file));

    EXPECT_FALSE(SetFileAttributes(tmp / "missing", faNormal));
    EXPECT_FALSE(ClearArchiveAttribute(tmp / "missing"));
    EXPECT_FALSE(IsArchiveAttributeSet(""));
}

// /proc keeps no user extended attributes: there the archive attribute always reads as set.
TEST(ArchiveAttributeTest, FileSystemWithoutUserAttributesAlwaysReportsItSet) {
    const std::string file = "/proc/self/status";
    EXPECT_FALSE(ArchiveAttributeSupported(file));
    EXPECT_FALSE(ClearArchiveAttribute(file));
    EXPECT_TRUE(IsArchiveAttributeSet(file));
    EXPECT_TRUE(SetArchiveAttribute(file));
    EXPECT_NE(0u, GetFileAttributes(file) & faArchive);
    test::TempDir tmp;
    EXPECT_TRUE(ArchiveAttributeSupported(tmp.path()));
}

// Without privileges, user attributes need write permission: clearing and setting the archive
// bit of one's own read-only file must still work and restore the mode and time exactly.
// Run as root, the check drops to "nobody" in a child process so that path is exercised.
TEST_F(AttributesTest, ArchiveBitOfOwnReadOnlyFileWithoutPrivileges) {
    const std::string file = tmp / "ro.txt";
    WriteFile(file, "abc");
    auto check = [&file]() {
        if (chmod(file.c_str(), 0440) != 0) {
            return 2;
        }
        struct stat before;
        struct stat after;
        stat(file.c_str(), &before);
        bool cleared = ClearArchiveAttribute(file) && !IsArchiveAttributeSet(file);
        bool set = SetArchiveAttribute(file) && IsArchiveAttributeSet(file);
        stat(file.c_str(), &after);
        bool unchanged =
            before.st_mode == after.st_mode && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
        return cleared && set && unchanged ? 0 : 1;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(0, check());
        return;
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(0, chmod(tmp.path().c_str(), 0755));
    ASSERT_EQ(0, chown(file.c_str(), kNobody, kNobody));
    test::ExpectZeroAsNobody(check);
}

}  // namespace
}  // namespace tarvelo::platform
