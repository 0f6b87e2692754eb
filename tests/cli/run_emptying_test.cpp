// End-to-end runs of tarvelo-run that empty and delete their source folders: only a folder whose
// own archive was made is emptied, and a destination inside a source (the backup itself) stays.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class RunEmptyingTest : public TarveloRunTest {
  protected:
    RunEmptyingTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    std::vector<std::string> EmptyingOptions(bool onlyIfSuccessful) {
        return {"ArchiveFormat=0",
                "AppendDateTime=False",
                "VerifyArchives=True",
                "EmptyFolders=True",
                "DeleteFolders=True",
                onlyIfSuccessful ? "DeleteOnlyIfSuccessful=True" : "DeleteOnlyIfSuccessful=False"};
    }
};

TEST_F(RunEmptyingTest, AFolderWhoseArchiveFailedKeepsItsFilesWhateverOnlyIfSuccessfulSays) {
    WriteFile(tmp / "good/a.txt", "archived");
    WriteFile(tmp / "good/sub/b.txt", "archived too");
    WriteFile(tmp / "bad/only copy.txt", "exists nowhere else");
    WriteFile(tmp / "bad/sub/deeper.txt", "nor this");
    // A folder where the second archive should go: that archive cannot be written.
    fs::create_directories(tmp / "out/bad.zip");
    std::vector<std::string> lines = EmptyingOptions(false);
    lines.push_back("FolderCount=2");
    for (const auto& l : EntryKeys(0, tmp / "good", "good", tmp / "out")) {
        lines.push_back(l);
    }
    for (const auto& l : EntryKeys(1, tmp / "bad", "bad", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("[Error] Archive creation failed"));

    // The folder with a verified archive is emptied and deleted, as the options ask ...
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/good.zip")).exitCode, 0);
    EXPECT_FALSE(fs::exists(tmp / "good"));
    // ... the one whose archive failed keeps every file.
    EXPECT_EQ(ReadFile(tmp / "bad/only copy.txt"), "exists nowhere else");
    EXPECT_EQ(ReadFile(tmp / "bad/sub/deeper.txt"), "nor this");
    EXPECT_THAT(run.out, HasSubstr("[Warning] Not emptying " + tmp / "bad"));
    EXPECT_THAT(run.out, Not(HasSubstr("Deleted folder " + tmp / "bad")));
}

TEST_F(RunEmptyingTest, FilesTheMasksLeaveOutAreNeverDeleted) {
    WriteFile(tmp / "data/report.txt", "archived");
    WriteFile(tmp / "data/README", "archived: *.* takes dotless names");
    WriteFile(tmp / "data/sub/notes.txt", "archived");
    WriteFile(tmp / "data/sheet.xls", "not selected");
    WriteFile(tmp / "data/sub/~notes.txt", "excluded");
    std::vector<std::string> lines = EmptyingOptions(true);
    lines.push_back("FolderCount=2");
    for (const auto& l : EntryKeys(0, tmp / "data", "txt", tmp / "out", "*.txt;README", "~*.*")) {
        lines.push_back(l);
    }
    WriteFile(tmp / "other/Makefile", "all:");
    for (const auto& l : EntryKeys(1, tmp / "other", "other", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(tmp / "data/report.txt"));
    EXPECT_FALSE(fs::exists(tmp / "data/README"));
    EXPECT_FALSE(fs::exists(tmp / "data/sub/notes.txt"));
    EXPECT_EQ(ReadFile(tmp / "data/sheet.xls"), "not selected");
    EXPECT_EQ(ReadFile(tmp / "data/sub/~notes.txt"), "excluded");
    EXPECT_THAT(run.out, HasSubstr("[Warning] Kept folder " + tmp / "data" +
                                   ": it holds files its archive does not"));
    // The default mask takes every file, and the folder goes.
    EXPECT_FALSE(fs::exists(tmp / "other"));
    EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(tmp / "out/other.zip")).output, "Makefile\n");
}

TEST_F(RunEmptyingTest, ADestinationInsideItsSourceKeepsTheNewAndTheOlderArchives) {
    WriteFile(tmp / "data/a.txt", "alpha");
    WriteFile(tmp / "data/sub/b.txt", "beta");
    WriteFile(tmp / "data/backup/older.zip", "an archive of an earlier run");
    std::vector<std::string> lines = EmptyingOptions(true);
    lines.push_back("FolderCount=1");
    // The destination spelt with a trailing delimiter and a detour: still inside the source.
    for (const auto& l : EntryKeys(0, tmp / "data", "d", tmp / "data/sub/../backup/")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);

    const RunOutput check = Run("--check " + ShellQuote(profile));
    EXPECT_EQ(check.exitCode, 0) << check.out;  // a warning, not a problem
    EXPECT_THAT(check.out, HasSubstr("warning: Destination \"" + tmp / "data/sub/../backup/" +
                                     "\" is inside the source folder \"" + tmp / "data" + "\""));

    const RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string archive = tmp / "data/backup/d.zip";
    ASSERT_TRUE(fs::exists(archive)) << run.out;
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0);
    EXPECT_EQ(ReadFile(tmp / "data/backup/older.zip"), "an archive of an earlier run");
    // Everything else of the source is gone, as asked.
    EXPECT_FALSE(fs::exists(tmp / "data/a.txt"));
    EXPECT_FALSE(fs::exists(tmp / "data/sub"));
    EXPECT_THAT(run.out, HasSubstr("[Warning] Kept folder " + tmp / "data"));
    // The archive holds the source without the archives of the destination.
    const CommandResult listing = RunShell("unzip -Z1 " + ShellQuote(archive));
    EXPECT_THAT(listing.output, HasSubstr("a.txt"));
    EXPECT_THAT(listing.output, HasSubstr("sub/b.txt"));
}

TEST_F(RunEmptyingTest, AddTreeWithTheSourceAsDestinationNeverDeletesTheArchives) {
    WriteFile(tmp / "tree/one/a.txt", "1");
    WriteFile(tmp / "tree/two/b.txt", "2");
    WriteSettings({"DefaultDestinationFolder=1", "AppendDateTime=False", "EmptyFolders=True",
                   "DeleteFolders=True", "VerifyArchives=True"});
    const RunOutput run = Run("--defaults addtree /folder:" + ShellQuote(tmp / "tree") +
                              " /name:folder /dest:source");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* name : {"one", "two"}) {
        const std::string archive = tmp / (std::string("tree/") + name + "/" + name + ".zip");
        ASSERT_TRUE(fs::exists(archive)) << run.out;
        EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0) << archive;
    }
    // The destination is the source itself: nothing in it may go.
    EXPECT_EQ(ReadFile(tmp / "tree/one/a.txt"), "1");
    EXPECT_EQ(ReadFile(tmp / "tree/two/b.txt"), "2");
}

// Named pipes are never archived, so emptying never deletes one: the folder keeps it.
TEST_F(RunEmptyingTest, ANamedPipeInASourceSurvivesEmptying) {
    WriteFile(tmp / "data/a.txt", "archived");
    WriteFile(tmp / "data/sub/b.txt", "archived too");
    ASSERT_EQ(mkfifo((tmp / "data/sub/pipe").c_str(), 0600), 0);
    std::vector<std::string> lines = EmptyingOptions(true);
    lines.push_back("FolderCount=1");
    for (const auto& l : EntryKeys(0, tmp / "data", "data", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(tmp / "out/data.zip") + " | sort").output,
              "a.txt\nsub/b.txt\n");
    EXPECT_FALSE(fs::exists(tmp / "data/a.txt"));
    EXPECT_FALSE(fs::exists(tmp / "data/sub/b.txt"));
    EXPECT_TRUE(fs::is_fifo(tmp / "data/sub/pipe"));
}

}  // namespace
}  // namespace tarvelo::test
