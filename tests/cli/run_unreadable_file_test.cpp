// A file the run may not read (another user's file without read permission) is left out with
// "[Error] Skipped file without read permission", not as a file in use; the rest is archived
// and the run ends with errors. Through the real binary, as an unprivileged user.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class RunUnreadableFileTest : public TarveloRunTest {
  protected:
    RunUnreadableFileTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // Runs the profile as the unprivileged user "nobody" (root reads every file): every file
    // and folder of the test is open to that user except `locked`, which gets `lockedMode`.
    // Prints the exit code last.
    CommandResult RunAsNobody(const std::string& profile, const std::string& locked,
                              mode_t lockedMode, const std::string& options = "") {
        std::string asUser;
        if (geteuid() == 0) {
            asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
            for (const auto& item : std::filesystem::recursive_directory_iterator(tmp.path())) {
                chmod(item.path().c_str(), item.is_directory() ? 0777 : 0666);
            }
            chmod(tmp.path().c_str(), 0777);
        }
        EXPECT_EQ(chmod(locked.c_str(), lockedMode), 0);
        return RunShell(asUser + ShellQuote(Binary()) + " --settings " +
                        ShellQuote(SettingsPath()) + " " + options + ShellQuote(profile) +
                        " </dev/null 2>/dev/null; echo \"exit=$?\"");
    }
};

TEST_F(RunUnreadableFileTest, TheFileIsSkippedForItsPermissionsAndTheRunEndsWithErrors) {
    const std::string source = tmp / "data";
    WriteFile(source + "/readable.txt", "kept\n");
    WriteFile(source + "/locked.txt", "nobody may read this\n");
    WriteSettings();
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                      "VerifyArchives=True", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "data", tmp / "out")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);

    const CommandResult run = RunAsNobody(profile, source + "/locked.txt", 0);
    EXPECT_THAT(run.output, Not(HasSubstr("in use")));
    EXPECT_THAT(run.output, HasSubstr("[Error] Skipped file without read permission " + source +
                                      "/locked.txt"));
    EXPECT_THAT(run.output, HasSubstr("Task completed with errors, check log for details"));
    EXPECT_THAT(run.output, HasSubstr("exit=1"));

    // The archive holds the readable file only, and another tool agrees it is sound.
    const std::string archive = tmp / "out/data.zip";
    const CommandResult listing = RunShell("unzip -Z1 " + ShellQuote(archive));
    EXPECT_EQ(listing.output, "readable.txt\n");
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0);
}

// In an incremental backup only what went into the archive is marked as backed up: a file that
// could not be read keeps its archive attribute, so the next run takes it again. The file here
// may be written but not read, so marking it would succeed if the run tried.
TEST_F(RunUnreadableFileTest, AnIncrementalRunLeavesTheUnreadFileMarkedForTheNextRun) {
    const std::string source = tmp / "data";
    const std::string readable = source + "/readable.txt", locked = source + "/locked.txt";
    WriteFile(readable, "kept\n");
    WriteFile(locked, "nobody may read this\n");
    if (!platform::ArchiveAttributeSupported(readable)) {
        GTEST_SKIP() << "no user extended attributes on " << tmp.path();
    }
    WriteSettings();
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "inc", tmp / "out", "*.*", "", "Incremental")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);

    const CommandResult run = RunAsNobody(profile, locked, 0222, "--no ");
    EXPECT_THAT(run.output, HasSubstr("[Error] Skipped file without read permission " + locked));
    EXPECT_THAT(run.output, HasSubstr("exit=1"));
    EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(tmp / "out/inc.zip")).output, "readable.txt\n");
    EXPECT_FALSE(platform::IsArchiveAttributeSet(readable));
    EXPECT_TRUE(platform::IsArchiveAttributeSet(locked));
}

}  // namespace
}  // namespace tarvelo::test
