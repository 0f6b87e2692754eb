// A file the run cannot open (another user's file without read permission, the POSIX form of
// a file locked by another program) is left out with "[Error] Skipped file in use", the rest
// is archived and the run ends with errors. Through the real binary, as an unprivileged user.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;

class RunUnreadableFileTest : public TarveloRunTest {
  protected:
    RunUnreadableFileTest() : TarveloRunTest(TARVELO_RUN_BIN) {}
};

TEST_F(RunUnreadableFileTest, TheFileIsSkippedAsInUseAndTheRunEndsWithErrors) {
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

    // root reads every file: the run is made by "nobody", for whom everything else is open.
    std::string asUser;
    if (geteuid() == 0) {
        asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        for (const auto& item : std::filesystem::recursive_directory_iterator(tmp.path())) {
            chmod(item.path().c_str(), item.is_directory() ? 0777 : 0666);
        }
        chmod(tmp.path().c_str(), 0777);
    }
    ASSERT_EQ(chmod((source + "/locked.txt").c_str(), 0), 0);
    const CommandResult run =
        RunShell(asUser + ShellQuote(Binary()) + " --settings " + ShellQuote(SettingsPath()) + " " +
                 ShellQuote(profile) + " </dev/null 2>/dev/null; echo \"exit=$?\"");
    EXPECT_THAT(run.output, HasSubstr("[Error] Skipped file in use " + source + "/locked.txt"));
    EXPECT_THAT(run.output, HasSubstr("Task completed with errors, check log for details"));
    EXPECT_THAT(run.output, HasSubstr("exit=1"));

    // The archive holds the readable file only, and another tool agrees it is sound.
    const std::string archive = tmp / "out/data.zip";
    const CommandResult listing = RunShell("unzip -Z1 " + ShellQuote(archive));
    EXPECT_EQ(listing.output, "readable.txt\n");
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0);
}

}  // namespace
}  // namespace tarvelo::test
