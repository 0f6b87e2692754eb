// Temporary files a run killed while writing leaves in the destination carry its process id;
// the next run on that destination removes those of processes that no longer exist, and says
// so, but never a file of a live process nor one of another name. Through the real binary.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>

#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class RunLeftoverTempTest : public TarveloRunTest {
  protected:
    RunLeftoverTempTest() : TarveloRunTest(TARVELO_RUN_BIN) {}
};

TEST_F(RunLeftoverTempTest, OnlyTheFilesOfEndedRunsAreRemovedAndNamed) {
    WriteFile(tmp / "data/a.txt", "archived\n");
    const std::string out = tmp / "out";
    const std::string dead = out + "/.tarvelo-" + std::to_string(EndedProcessId()) + "-Ab12Cd.tmp";
    const std::string live = out + "/.tarvelo-" + std::to_string(getpid()) + "-Xy34Zw.tmp";
    const std::string deadLink = out + "/.tarvelo-" + std::to_string(EndedProcessId()) + "-7.tmp";
    const std::string foreign[] = {
        out + "/ZRXOTvoHp", out + "/.tarvelo-12ab-Ab12Cd.tmp",
        out + "/.tarvelo-" + std::to_string(EndedProcessId()) + "-Ab12Cd.tmp.keep"};
    WriteFile(dead, std::string(100000, 'x'));
    WriteFile(live, "a run still writing");
    for (const std::string& f : foreign)
        WriteFile(f, "not ours");
    // A link of the pattern is never followed nor removed.
    fs::create_symlink(tmp / "data/a.txt", deadLink);

    WriteSettings();
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, tmp / "data", "d", out))
        lines.push_back(l);
    const std::string profile = WriteProfile("p.kvf", lines);
    const RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out,
                HasSubstr("Removed leftover temporary file " + dead + " of an earlier run"));
    EXPECT_THAT(run.out, Not(HasSubstr(live)));

    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::is_symlink(deadLink));
    for (const std::string& f : foreign)
        EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(ReadFile(tmp / "data/a.txt"), "archived\n");
    EXPECT_EQ(RunShell("unzip -p " + ShellQuote(out + "/d.zip") + " a.txt").output, "archived\n");
}

}  // namespace
}  // namespace tarvelo::test
