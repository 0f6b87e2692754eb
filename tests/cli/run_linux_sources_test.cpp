// tarvelo-run on what Linux folders hold: names that differ only in case, names that are not
// UTF-8, wildcard characters in folder names, modes, a named pipe; SIGTERM and SIGHUP during a
// run; updates with absolute paths. Restored with unzip, bsdtar and tarvelo-run --extract.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/file_hold.h"
#include "support/tarvelo_run_fixture.h"
#include "support/tree_compare.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class RunLinuxSourcesTest : public TarveloRunTest {
  protected:
    RunLinuxSourcesTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    std::string Profile(const std::string& source, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "StoreEmptyFolders=True", "FolderCount=1"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, source, "d", tmp / "out"))
            lines.push_back(l);
        return WriteProfile("p.kvf", lines);
    }

    std::string ZipTemporaries() {
        return RunShell("ls -A " + ShellQuote(tmp / "out") + " | grep -F .tarvelo-").output;
    }
};

TEST_F(RunLinuxSourcesTest, EveryFileOfALinuxFolderComesBackWithItsNameBytesAndMode) {
    // The source folder's own name holds wildcard characters; its look-alike sibling must stay out.
    const std::string source = tmp / "q?x <data>";
    WriteFile(tmp / "qzx <data>/wrong.txt", "sibling");
    WriteFile(tmp / "qx data/wrong.txt", "sibling");
    WriteFile(source + "/README.txt", "upper\n");
    WriteFile(source + "/readme.txt", "lower\n");
    WriteFile(source + "/caf\xe9.txt", "latin-1 name\n");
    WriteFile(source + "/sub/\xc3\xbcmlaut \xc3\xa4.txt", "utf-8 name\n");
    WriteFile(source + "/a|b/*.txt", "star");
    WriteFile(source + "/run.sh", "#!/bin/sh\necho hi\n");
    chmod((source + "/run.sh").c_str(), 0755);
    WriteFile(source + "/id_key", "private\n");
    chmod((source + "/id_key").c_str(), 0600);
    ASSERT_EQ(mkfifo((source + "/pipe").c_str(), 0644), 0);

    const RunOutput run = Run("--defaults " + ShellQuote(Profile(source)));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" [Warning] Passed over " + source +
                                   "/pipe: not a regular file (named "
                                   "pipe)\n"));
    EXPECT_THAT(run.out, HasSubstr("Archive successfully created"));
    const std::string archive = tmp / "out/d.zip";
    ASSERT_TRUE(fs::exists(archive)) << run.out;

    for (const char* tool : {"unzip", "bsdtar"}) {
        EXPECT_EQ(ExtractAndCompare(tool, archive, source, tmp / (std::string("by-") + tool)), "");
    }
    auto t7 = RunShell(SevenZipProgram() + " t -bd " + ShellQuote(archive));
    EXPECT_EQ(t7.exitCode, 0) << t7.output;
    const auto ours = RunShell(ShellQuote(Binary()) + " --extract " + ShellQuote(archive) +
                               " --to " + ShellQuote(tmp / "by-tarvelo") + " 2>&1");
    EXPECT_EQ(ours.exitCode, 0) << ours.output;
    EXPECT_EQ(CompareTrees(source, tmp / "by-tarvelo"), "");
}

// A link whose target is gone has no content to back up: every run, the first and the update,
// passes it over with a warning and no error, and the archive holds all the rest.
TEST_F(RunLinuxSourcesTest, DanglingSymbolicLinksArePassedOverWithoutAnError) {
    const std::string source = tmp / "src";
    WriteFile(source + "/keep.txt", "kept\n");
    WriteFile(source + "/sub/deep.txt", "deep\n");
    ASSERT_EQ(symlink((tmp / "gone.txt").c_str(), (source + "/dead.txt").c_str()), 0);
    ASSERT_EQ(symlink("../nowhere", (source + "/sub/dead-too").c_str()), 0);
    const std::string profile = Profile(source);
    const std::string archive = tmp / "out/d.zip";
    for (const char* round : {"new archive", "update"}) {
        SCOPED_TRACE(round);
        const RunOutput run = Run("--defaults " + ShellQuote(profile));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_THAT(run.out, Not(HasSubstr("[Error]")));
        EXPECT_THAT(run.out, HasSubstr(" [Warning] Passed over " + source +
                                       "/dead.txt: a symbolic link whose target does not exist\n"));
        EXPECT_THAT(run.out, HasSubstr(" [Warning] Passed over " + source +
                                       "/sub/dead-too: a symbolic link whose target does not "
                                       "exist\n"));
        EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(archive) + " | sort").output,
                  "keep.txt\nsub/\nsub/deep.txt\n");
        EXPECT_EQ(RunShell("unzip -p " + ShellQuote(archive) + " sub/deep.txt").output, "deep\n");
    }
}

TEST_F(RunLinuxSourcesTest, AnUpdateWithAbsolutePathsReplacesTheChangedFile) {
    const std::string source = tmp / "src";
    WriteFile(source + "/note.txt", "old text\n");
    WriteFile(source + "/Note.txt", "another file\n");
    platform::SetFileTime(source + "/note.txt", 1600000000);
    const std::string profile = Profile(source, {"AlwaysSaveAbsolutePath=True"});
    RunOutput run = Run("--defaults " + ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    WriteFile(source + "/note.txt", "new text, edited\n");
    run = Run("--defaults " + ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string archive = tmp / "out/d.zip";
    const std::string stored = source.substr(1);  // the whole path, without the leading "/"
    auto note =
        RunShell("unzip -p " + ShellQuote(archive) + " " + ShellQuote(stored + "/note.txt"));
    EXPECT_EQ(note.output, "new text, edited\n");
    auto other =
        RunShell("unzip -p " + ShellQuote(archive) + " " + ShellQuote(stored + "/Note.txt"));
    EXPECT_EQ(other.output, "another file\n");
    auto count = RunShell("unzip -Z1 " + ShellQuote(archive) + " | grep -c 'ote.txt$'");
    EXPECT_EQ(count.output, "2\n");
}

TEST_F(RunLinuxSourcesTest, SigtermAndSighupStopARunLikeCtrlCAndLeaveNoTemporaryFile) {
    // An archive from an earlier run of small files, so that the stopped runs write an update to
    // a temporary file; then every file changes, and each stopped run is held inside that update
    // (it blocks opening part3) when the signal comes.
    const std::string profile = Profile(tmp / "big", {"CompressionLevel=9"});
    for (int i = 0; i < 6; ++i)
        WriteFile(tmp / ("big/part" + std::to_string(i)), "small");
    ASSERT_EQ(Run("--defaults " + ShellQuote(profile)).exitCode, 0);
    const std::string archive = tmp / "out/d.zip";
    const std::string before = ReadFile(archive);
    for (int i = 0; i < 6; ++i) {
        WriteFile(tmp / ("big/part" + std::to_string(i)), RandomBytes(256 << 10, i));
        platform::SetFileTime(tmp / ("big/part" + std::to_string(i)), 2000000000);
    }

    struct Case {
        std::vector<int> signals;
        int exitCode;
        bool startedUnderNohup;  // SIGHUP ignored when the program starts
    };
    // Two different signals, so that the second is not merged into the first while pending.
    // Started with hang-ups ignored, the run keeps ignoring them: the SIGTERM that follows is
    // the first request to stop, not the second.
    for (const Case& c : {Case{{SIGTERM}, 1, false}, Case{{SIGHUP}, 1, false},
                          Case{{SIGTERM, SIGHUP}, 130, false}, Case{{SIGHUP, SIGTERM}, 1, true}}) {
        SCOPED_TRACE(std::string(c.startedUnderNohup ? "nohup " : "") +
                     (c.signals.size() == 2 ? "twice" : strsignal(c.signals[0])));
        const std::string outFile = tmp / "run.txt";
        fs::remove(outFile);
        FileHold hold(tmp / "big/part3");
        ASSERT_TRUE(hold.Held());
        // The child inherits an ignored SIGHUP, as from nohup.
        void (*const hangUp)(int) = signal(SIGHUP, c.startedUnderNohup ? SIG_IGN : SIG_DFL);
        const pid_t pid = Spawn({"--defaults", profile}, outFile);
        signal(SIGHUP, hangUp);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(hold.WaitUntilOpened());
        for (int signal : c.signals)
            kill(pid, signal);
        hold.Release();
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        if (c.exitCode == 1) {
            EXPECT_THAT(ReadFile(outFile), HasSubstr(" [Error] Archive creation aborted\n"));
        }
        EXPECT_EQ(ZipTemporaries(), "");
        EXPECT_EQ(ReadFile(archive), before);
    }
}

}  // namespace
}  // namespace tarvelo::test
