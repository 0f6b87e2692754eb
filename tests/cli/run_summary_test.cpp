// End-to-end tests of run summaries: every run of tarvelo-run leaves "tarvelo DATE.json" beside
// its log, read here with jq as a script would: a good run, a run with an error, a stopped run
// and a run that did not start.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "support/file_hold.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Runs the binary to a chosen end (success, errors, stopped, not started) and then queries the
// JSON summary with jq, comparing the printed text exactly. The set-up lays down source files of
// known sizes, the profile helper turns them into two entries, and the query helper finds the
// summary through the log's name. A run must have ended before its summary is queried. Expected
// paths are built from the same temporary folder that the profile names.
class RunSummaryTest : public TarveloRunTest {
  protected:
    RunSummaryTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // The summary of the run completed this year, beside its log.
    std::string SummaryPath() const {
        // Works on the name alone and does not need the log to exist, which the test of a run that
        // did not start depends on.
        const std::string log = LogFilePath();
        return log.substr(0, log.size() - 4) + ".json";
    }

    // What jq prints for `filter` (-r, compact) over the summary; the test fails when jq
    // cannot read the file.
    std::string Jq(const std::string& filter) {
        const CommandResult result =
            RunShell("jq -c -r " + ShellQuote(filter) + " " + ShellQuote(SummaryPath()));
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_EQ(result.exitCode, 0) << filter << "\n" << result.output;
        std::string out = result.output;
        // jq ends its output with a newline, which would spoil the exact comparisons.
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    // A profile of two entries: src/a and `second`, archived to out/.
    std::string TwoEntryProfile(const std::string& second, const std::vector<std::string>& extra) {
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "FolderCount=2"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, tmp / "src/a", "a", tmp / "out")) {
            lines.push_back(l);
        }
        // The index numbers the keys of an entry, so 0 and 1 here have to agree with FolderCount=2
        // above.
        for (const auto& l : EntryKeys(1, second, "b", tmp / "out")) {
            lines.push_back(l);
        }
        return WriteProfile("p.kvf", lines);
    }

    void SetUp() override {
        TarveloRunTest::SetUp();
        // The sizes come back in the expected summary: 3000 + 5000 gives 2 files and 8000 bytes
        // for the first entry, "three" gives 1 file and 5 bytes for the second.
        WriteFile(tmp / "src/a/one.txt", std::string(3000, 'x'));
        WriteFile(tmp / "src/a/two.bin", RandomBytes(5000, 1));
        WriteFile(tmp / "src/b/three.txt", "three");
        WriteSettings();
    }
};

TEST_F(RunSummaryTest, AGoodRunNamesEachArchiveWithItsFilesBytesAndTest) {
    const std::string profile = TwoEntryProfile(tmp / "src/b", {"VerifyArchives=True"});
    const RunOutput run = Run(ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(fs::exists(SummaryPath())) << run.err;
    EXPECT_THAT(run.err, HasSubstr("Summary: " + SummaryPath()));
    struct stat info {};
    ASSERT_EQ(stat(SummaryPath().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: the owner may read and write,
    // others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(Jq("[.format, .profile, .result, .exitCode, .errorCount, .errors]"),
              "[1,\"" + profile + "\",\"success\",0,0,[]]");
    // jq's fromdate wants a time ending in Z, so an offset such as +02:00 is replaced, not
    // converted. That shifts both times alike as long as they carry the same offset. Equal times
    // pass, since a short run can start and end within one second.
    EXPECT_EQ(Jq("(.end | sub(\"[+-][0-9:]+$\"; \"Z\") | fromdate) >= "
                 "(.start | sub(\"[+-][0-9:]+$\"; \"Z\") | fromdate)"),
              "true");
    EXPECT_EQ(Jq("[.entries[] | [.folder, .archive, .files, .bytesIn, .verified, .result, "
                 ".errors]]"),
              "[[\"" + tmp / "src/a" + "\",\"" + tmp / "out/a.zip" +
                  "\",2,8000,\"passed\",\"success\",[]],[\"" + tmp / "src/b" + "\",\"" +
                  tmp / "out/b.zip" + "\",1,5,\"passed\",\"success\",[]]]");
    // Compared with the file on disk, because the packed size is not known beforehand.
    EXPECT_EQ(Jq(".entries[0].bytesOut"), std::to_string(fs::file_size(tmp / "out/a.zip")));
    EXPECT_EQ(Jq("[.mail.log, .mail.archives, .upload]"), "[\"off\",\"off\",\"off\"]");
}

// The first entry is good and the second has no source folder. The error must appear both in the
// run's list and under its entry, and must not cost the first entry its archive.
TEST_F(RunSummaryTest, ARunWithAnErrorNamesTheEntryAndItsErrorLine) {
    const std::string missing = tmp / "src/gone";
    const RunOutput run = Run(ShellQuote(TwoEntryProfile(missing, {})));
    ASSERT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string line = "[Error] Source folder \"" + missing + "\" does not exist";
    EXPECT_EQ(Jq("[.result, .exitCode, .errorCount, (.errors | length)]"), "[\"errors\",1,1,1]");
    EXPECT_EQ(Jq(".errors[0]"), line);
    // In jq null sorts below numbers, so "bytesOut > 0" is false for 0 and for null alike.
    EXPECT_EQ(Jq("[.entries[] | [.result, .files, (.bytesOut > 0), (.errors | length)]]"),
              "[[\"success\",2,true,0],[\"errors\",0,false,1]]");
    EXPECT_EQ(Jq(".entries[1].errors[0]"), line);
}

// Interrupts the run in the middle of the first archive, so that one entry is cut short and the
// other is never begun.
TEST_F(RunSummaryTest, AStoppedRunSaysSoAndNamesTheEntriesItNeverReached) {
    for (int i = 0; i < 3; ++i) {
        WriteFile(tmp / ("src/a/part" + std::to_string(i)), RandomBytes(64 << 10, i));
    }
    const std::string profile = TwoEntryProfile(tmp / "src/b", {"VerifyArchives=True"});
    // The hold must be in place before the run is started, or the run could get past this file
    // unnoticed.
    FileHold hold(tmp / "src/a/part1");
    ASSERT_TRUE(hold.Held());
    const pid_t pid = Spawn({profile}, tmp / "out.txt");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(hold.WaitUntilOpened());
    // The signal is sent while the file is still held, and the hold is released afterwards. The
    // other way round, the run might finish before the signal reached it.
    kill(pid, SIGINT);
    hold.Release();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // True only for a process that ended by itself. Being killed by SIGINT would fail here, so
    // this shows that the run handled the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadFile(tmp / "out.txt");
    EXPECT_EQ(Jq("[.result, .exitCode]"), "[\"stopped\",1]");
    // "verified" is null for both although the profile asks for VerifyArchives: neither entry got
    // as far as a test.
    EXPECT_EQ(Jq("[.entries[] | [.folder, .result, .verified]]"),
              "[[\"" + tmp / "src/a" + "\",\"stopped\",null],[\"" + tmp / "src/b" +
                  "\",\"not started\",null]]");
    EXPECT_EQ(Jq(".entries[0].errors"), "[\"[Error] Archive creation aborted\"]");
    EXPECT_FALSE(fs::exists(tmp / "out/b.zip"));
}

TEST_F(RunSummaryTest, ARunThatDidNotStartLeavesASummaryWithWhyAndNoLog) {
    // Only inactive entries are impossible from a file; a missing destination is the check.
    std::vector<std::string> lines = {"ArchiveFormat=0", "FolderCount=1",
                                      TextKey("Folder0", tmp / "src/a|"),
                                      TextKey("ArchiveName0", "a")};
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    ASSERT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_FALSE(fs::exists(LogFilePath()));
    // The profile is rejected before any entry is taken up, hence the empty entries list with the
    // reason at the top level.
    EXPECT_EQ(Jq("[.format, .result, .exitCode, .errors, .entries]"),
              "[1,\"not started\",2,[\"Missing destination folder property, check and "
              "retry.\"],[]]");
}

}  // namespace
}  // namespace tarvelo::test
