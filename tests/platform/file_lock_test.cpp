// FileLock: one holder at a time (another open of the file is refused at once), the holder's
// note, the file gone with the lock, and no lock through a symbolic link; the runtime folder.
#include "platform/file_lock.h"

#include <gmock/gmock.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/system_places.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::ReadFile;
using test::TempDirTest;
namespace fs = std::filesystem;

class FileLockTest : public TempDirTest {};

TEST_F(FileLockTest, OneHolderAtATimeAndTheFileGoesWithTheLock) {
    const std::string path = tmp / "p.lock";
    FileLock first;
    ASSERT_EQ(first.TryLock(path), FileLock::Outcome::Locked);
    ASSERT_TRUE(first.WriteNote("123 456\n"));
    ASSERT_TRUE(first.WriteNote("7 8\n"));  // replaces, never appends
    EXPECT_EQ(ReadFile(path), "7 8\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another open, in this process or in a child, is refused without waiting.
    FileLock second;
    EXPECT_EQ(second.TryLock(path), FileLock::Outcome::HeldElsewhere);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileLock other;
        _exit(other.TryLock(path) == FileLock::Outcome::HeldElsewhere ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.Unlock();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(second.TryLock(path), FileLock::Outcome::Locked);
    EXPECT_TRUE(second.Held());
}

TEST_F(FileLockTest, ASymbolicLinkInPlaceOfTheFileIsRefused) {
    test::WriteFile(tmp / "target", "keep");
    fs::create_symlink(tmp / "target", tmp / "p.lock");
    FileLock lock;
    EXPECT_EQ(lock.TryLock(tmp / "p.lock"), FileLock::Outcome::Failed);
    EXPECT_EQ(ReadFile(tmp / "target"), "keep");
}

TEST(ApplicationRuntimeFolderTest, TheSessionsRuntimeFolderOrNone) {
    const char* old = getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    const struct {
        const char* value;  // null: unset
        std::string folder;
    } cases[] = {
        {"/run/user/1000", "/run/user/1000/tarvelo/"},
        {"/run/user/1000/", "/run/user/1000/tarvelo/"},
        {"relative/dir", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        if (c.value) {
            setenv("XDG_RUNTIME_DIR", c.value, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        EXPECT_EQ(ApplicationRuntimeFolder("tarvelo"), c.folder) << (c.value ? c.value : "unset");
    }
    if (old) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
}  // namespace tarvelo::platform
