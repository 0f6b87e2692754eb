// FileHandle: the open modes and what each refuses, reading and writing, seeking, cutting,
// syncing and the facts of the open file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::ReadFile;
using test::TempDirTest;
using test::WriteFile;

// These tests drive FileHandle against real files, pipes and links in a temporary folder that the
// fixture supplies as `tmp`. File contents are checked with the test helper ReadFile rather than
// through the handle under test, and after the handle has been closed. Refusals are judged by the
// return value and, in many cases, by errno, which has to be read before another call can change
// it. Further tests open files by name inside an open FolderHandle and count this process's
// descriptors to see that the destructor closes the file.
class FileHandleTest : public TempDirTest {};

TEST_F(FileHandleTest, CreateWriteSeekReadTruncateAndClose) {
    const std::string path = tmp / "new file ü.bin";
    FileHandle file;
    ASSERT_TRUE(file.Open(path, FileHandle::Mode::Create));
    const std::string bytes = test::RandomBytes(100000, 3);
    ASSERT_TRUE(file.WriteAll(bytes.data(), bytes.size()));
    EXPECT_EQ(file.Size(), 100000);
    // Writing left the position at 100000, so the test has to go back before it can read. From
    // 99990 there are 10 bytes left, fewer than the 20 asked for: Read returns the short count,
    // and the next call returns 0 at the end.
    ASSERT_TRUE(file.Seek(99990));
    char tail[20] = {};
    EXPECT_EQ(file.Read(tail, sizeof tail), 10) << "only ten bytes are left";
    EXPECT_EQ(std::string(tail, 10), bytes.substr(99990));
    EXPECT_EQ(file.Read(tail, sizeof tail), 0) << "the end";
    ASSERT_TRUE(file.Truncate(5));
    ASSERT_TRUE(file.Sync());
    EXPECT_GT(file.ModificationTime(), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close()) << "closing a closed handle is harmless";
    EXPECT_EQ(ReadFile(path), bytes.substr(0, 5));

    // Create empties an existing file; ReadWrite keeps what is there.
    ASSERT_TRUE(file.Open(path, FileHandle::Mode::ReadWrite));
    // ReadWrite starts at offset 0, so two bytes replace the first two of the five left by
    // Truncate and the other three stay, which keeps the file at five bytes.
    ASSERT_TRUE(file.WriteAll("AB", 2));
    file.Close();
    EXPECT_EQ(ReadFile(path), "AB" + bytes.substr(2, 3));
    ASSERT_TRUE(file.Open(path, FileHandle::Mode::Create));
    file.Close();
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(FileHandleTest, WhatEachModeRefuses) {
    WriteFile(tmp / "there", "x");
    // A plain open of a pipe for reading waits until a writer appears. None ever does here, so a
    // handle that waited would hang the test instead of failing it.
    ASSERT_EQ(0, mkfifo((tmp / "pipe").c_str(), 0600));
    // The link dangles on purpose: its target does not exist, so a create that followed the link
    // would make the target, which the access check after the loop would notice.
    ASSERT_EQ(0, symlink((tmp / "target").c_str(), (tmp / "link").c_str()));
    struct Case {
        std::string name;
        FileHandle::Mode mode;
        int error;
    };
    const Case cases[] = {
        {"missing", FileHandle::Mode::Read, ENOENT},
        {"missing", FileHandle::Mode::ReadWrite, ENOENT},
        {"", FileHandle::Mode::Read, EISDIR},  // the folder itself
        {"", FileHandle::Mode::ReadWrite, EISDIR},
        {"pipe", FileHandle::Mode::Read, EINVAL},  // and no wait for a writer
        {"there", FileHandle::Mode::CreateNew, EEXIST},
        {"link", FileHandle::Mode::CreateNew, EEXIST},  // nothing made through a link
    };
    for (const Case& c : cases) {
        FileHandle file;
        // Cleared on each pass so that a value left by the previous case cannot satisfy the
        // comparison below.
        errno = 0;
        // An empty name stands for the temporary folder itself, which gives the two EISDIR rows an
        // existing path that is not a file.
        EXPECT_FALSE(file.Open(c.name.empty() ? tmp.path() : tmp / c.name, c.mode)) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    EXPECT_NE(0, access((tmp / "target").c_str(), F_OK)) << "the link's target was not created";

    FileHandle fresh;
    ASSERT_TRUE(fresh.Open(tmp / "fresh", FileHandle::Mode::CreateNew));
    EXPECT_TRUE(fresh.WriteAll("new", 3));
    fresh.Close();
    EXPECT_EQ(ReadFile(tmp / "fresh"), "new");
}

TEST_F(FileHandleTest, FilesOpenThroughTheirOpenFolderAsByPath) {
    // This comes before mkfifo because mkfifo does not create a missing parent folder.
    WriteFile(tmp / "dir ü/data.txt", "through the folder");
    ASSERT_EQ(0, mkfifo((tmp / "dir ü/pipe").c_str(), 0600));
    FolderHandle folder;
    ASSERT_TRUE(folder.Open(tmp / "dir ü"));
    FileHandle file;
    ASSERT_TRUE(file.OpenIn(folder, "data.txt", FileHandle::Mode::Read));
    char text[64] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 18);
    // Read adds no terminator. The string ends correctly because the 64-byte buffer was zeroed and
    // only 18 bytes were filled.
    EXPECT_EQ(std::string(text), "through the folder");
    EXPECT_EQ(file.Opened().size, 18u);
    EXPECT_EQ(file.Opened().mtime, file.ModificationTime());

    EXPECT_FALSE(file.OpenIn(folder, "pipe", FileHandle::Mode::Read)) << "never a named pipe";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(file.OpenIn(folder, "missing", FileHandle::Mode::Read));
    EXPECT_EQ(errno, ENOENT);
    // Followed as a path, this would lead back to the data.txt that opened above, so the refusal
    // comes from the form of the name and not from a missing file.
    EXPECT_FALSE(file.OpenIn(folder, "../dir ü/data.txt", FileHandle::Mode::Read))
        << "a name, not a path";
    EXPECT_FALSE(folder.Open(tmp / "dir ü/data.txt")) << "a file is no folder";
}

TEST_F(FileHandleTest, ReadOnlyHandleCannotWriteAndSaysWhy) {
    WriteFile(tmp / "data", "keep");
    FileHandle file;
    ASSERT_TRUE(file.Open(tmp / "data", FileHandle::Mode::Read));
    errno = 0;
    EXPECT_FALSE(file.WriteAll("x", 1));
    EXPECT_EQ(errno, EBADF);
    file.Close();
    EXPECT_EQ(ReadFile(tmp / "data"), "keep");
}

// A handle that goes away closes its file: no descriptor of this process is left on it. Only the
// descriptors on this file are counted, so others the process opens or closes meanwhile (the
// sanitizer's, the test framework's) cannot change the figure.
TEST_F(FileHandleTest, DestroyedHandleClosesItsFile) {
    const std::filesystem::path data = tmp / "data";
    WriteFile(data, "x");
    // Fetches the descriptor list afresh on each call and compares whole target paths, so the
    // result reflects the moment of the call.
    auto descriptorsOnData = [&] {
        const std::vector<std::string> targets = test::OpenDescriptorTargets();
        return std::count(targets.begin(), targets.end(), data.string());
    };
    {
        FileHandle held;
        ASSERT_TRUE(held.Open(data, FileHandle::Mode::Read));
        ASSERT_EQ(descriptorsOnData(), 1) << "the count sees an open handle";
    }
    // No handle is closed explicitly, so a destructor that left its descriptor open would raise
    // the final count by one per pass, up to 50.
    for (int i = 0; i < 50; ++i) {
        FileHandle file;
        ASSERT_TRUE(file.Open(data, FileHandle::Mode::Read));
    }
    EXPECT_EQ(descriptorsOnData(), 0);
}

}  // namespace
}  // namespace tarvelo::platform
