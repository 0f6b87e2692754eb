// End-to-end runs of tarvelo-run as a scheduler starts it: questions without a terminal, where
// the log goes by default and who may read it, one date stamp per archive, the help text.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Starts the binary the way a scheduler would and checks what it leaves behind: archives, deleted
// files, logs and their permissions. The profile helper creates the data along with the profile
// and can add a clear-files rule, which makes the run ask a question. That question is met once
// without a terminal and once on a pseudo-terminal with a late answer. The log test changes
// settings file and environment between runs while keeping the same profile.
class RunUnattendedTest : public TarveloRunTest {
  protected:
    RunUnattendedTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // One entry archiving `data` into `destination` and, with `question`, a clear-files rule
    // for `junk/*.tmp`, which the run asks about (default Yes) before the first archive.
    std::string Profile(const std::string& destination, bool question,
                        const std::vector<std::string>& extra = {}) {
        // Written on each call, so the file to be archived and the one the rule deletes are there
        // before the run.
        WriteFile(tmp / "data/a.txt", "a");
        WriteFile(tmp / "junk/old.tmp", "x");
        std::vector<std::string> lines = {"ArchiveFormat=0", "FolderCount=1"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, tmp / "data", "d", destination)) {
            lines.push_back(l);
        }
        if (question) {
            lines.push_back("ClearFiles=True");
            lines.push_back("ClearFileCount=1");
            lines.push_back(TextKey("ClearFile0", JunkMask()));
        }
        return WriteProfile("p.kvf", lines);
    }

    // Used both for the profile key and for the expected question, so the two cannot drift apart.
    std::string JunkMask() const { return tmp / "junk/*.tmp"; }

    // Returns the permission bits including setuid, setgid and sticky, or -1 when stat fails,
    // which matches no real mode.
    static int Mode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
};

// The default has to be taken without waiting, noted in the output and in the log, and acted on.
TEST_F(RunUnattendedTest, WithoutATerminalAQuestionTakesItsDefaultAtOnceAndTheLogSaysSo) {
    const std::string profile = Profile(tmp / "out", true, {"AppendDateTime=False"});
    const auto start = std::chrono::steady_clock::now();
    const RunOutput run = Run(ShellQuote(profile));  // stdin is /dev/null
    // A steady clock, so a change of the system time during the run cannot distort the
    // measurement.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The question used to wait out its 60 s countdown.
    EXPECT_LT(took, std::chrono::seconds(30));
    const std::string note =
        "No one to answer, took the default answer Yes: Are you sure you "
        "want to delete " +
        JunkMask() + "?";
    EXPECT_THAT(run.out, HasSubstr(note));
    EXPECT_THAT(ReadFile(LogFilePath()), HasSubstr(note));
    EXPECT_THAT(run.err, HasSubstr("Answer: Yes (the default: standard input is not a terminal)"));
    EXPECT_TRUE(fs::exists(tmp / "out/d.zip"));
    EXPECT_FALSE(fs::exists(tmp / "junk/old.tmp"));  // the default, Yes, was acted on
}

// Three cases: the fallback below HOME when XDG_STATE_HOME is unset, the folder below
// XDG_STATE_HOME, and the fixed log name that SaveLogs=False gives.
TEST_F(RunUnattendedTest, LogsGoToTheUsersStateFolderOwnerOnly) {
    const std::string profile = Profile(tmp / "out", false, {"AppendDateTime=False"});
    // Settings without LogFolder, as a new user has them.
    const struct {
        std::string settings;
        std::string environment;
        std::string logFile;
    } cases[] = {
        {"DateFormat=\"yyyy\"", "env -u XDG_STATE_HOME HOME=" + ShellQuote(tmp / "home"),
         tmp / "home/.local/state/tarvelo/tarvelo "},
        {"DateFormat=\"yyyy\"", "env XDG_STATE_HOME=" + ShellQuote(tmp / "state"),
         tmp / "state/tarvelo/tarvelo "},
        {"SaveLogs=False", "env XDG_STATE_HOME=" + ShellQuote(tmp / "single"),
         tmp / "single/tarvelo/tarvelo.txt"},
    };
    // Cuts the last eight characters from the fixture's log path: "tarvelo 1999.txt" gives
    // "1999.txt". The dated cases use "yyyy" as well, so the same ending fits them.
    const std::string year = LogFilePath().substr(LogFilePath().size() - 8);  // "yyyy.txt"
    for (const auto& c : cases) {
        WriteFile(SettingsPath(), "[Application]\r\n" + c.settings + "\r\n");
        // The prefix goes in front of the command, so the variables change for the tested run and
        // not for the test process.
        SetCommandPrefix(c.environment);
        const RunOutput run = Run(ShellQuote(profile));
        EXPECT_EQ(run.exitCode, 0) << c.environment << run.out << run.err;
        // A trailing space in the table marks a dated log, which still needs the year and
        // extension. The path without one is already complete.
        const std::string log = c.logFile.back() == ' ' ? c.logFile + year : c.logFile;
        ASSERT_TRUE(fs::exists(log)) << c.environment << run.err;
        EXPECT_THAT(ReadFile(log), HasSubstr("Task completed successfully"));
        EXPECT_EQ(Mode(log), 0600) << log;
        EXPECT_THAT(run.err, HasSubstr("Log file: " + log));
    }
}

TEST_F(RunUnattendedTest, HelpSaysWhereLogsGoAndThatArchiverPasswordsAreVisible) {
    const RunOutput run = Run("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, HasSubstr("$XDG_STATE_HOME/tarvelo/ (else ~/.local/state/tarvelo/)"));
    // The line break is part of the match, so wrapping this paragraph of the help differently
    // fails the test.
    EXPECT_THAT(run.out, HasSubstr("other local users can see (ps) while it\n  runs"));
}

// The folder and the file name both contain the date. If each read the clock for itself, one
// before the question and one after it, the stamps would differ.
TEST_F(RunUnattendedTest, AnArchivesFolderAndNameTakeOneStampWhenAQuestionWaited) {
    // Seconds in the stamp, and a question answered on a terminal two seconds later.
    WriteSettings({TextKey("DateFormat", "yyyy_mm_dd_hhnnss")});
    const std::string profile = Profile(tmp / "out/%date%", true, {"AppendDateTime=True"});
    // Gives the run a pseudo-terminal as standard input; without a terminal it would take the
    // default at once and nothing would be delayed. The 2.2 seconds exceed the stamp's resolution
    // of one second, so a stamp taken before the wait cannot equal one taken after it. The script
    // ends with the run's own exit code.
    const std::string script =
        "import os, pty, subprocess, sys, time\n"
        "master, slave = pty.openpty()\n"
        "p = subprocess.Popen(sys.argv[1:], stdin=slave, stdout=subprocess.DEVNULL,\n"
        "                     stderr=subprocess.DEVNULL)\n"
        "time.sleep(2.2)\n"
        "os.write(master, b'y\\n')\n"
        "sys.exit(p.wait())\n";
    WriteFile(tmp / "answer.py", script);
    // Everything after the script's name becomes the command the script starts, so the settings
    // file has to be passed explicitly here.
    const CommandResult run =
        RunShell(SystemPython() + " " + ShellQuote(tmp / "answer.py") + " " + ShellQuote(Binary()) +
                 " --settings " + ShellQuote(SettingsPath()) + " " + ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> archives;
    // Searches recursively because the archive lies in a folder named after the stamp, which the
    // test cannot know beforehand.
    for (const auto& item : fs::recursive_directory_iterator(tmp / "out")) {
        if (item.is_regular_file()) {
            archives.push_back(fs::relative(item.path(), tmp / "out").string());
        }
    }
    ASSERT_EQ(archives.size(), 1u);
    // "<stamp>/d_<stamp>.zip"
    const std::string& archive = archives[0];
    const size_t slash = archive.find('/');
    // Without a slash the archive lies directly in out, and the substrings below would make no
    // sense.
    ASSERT_NE(slash, std::string::npos) << archive;
    const std::string folderStamp = archive.substr(0, slash);
    // 14 digits and 3 underscores. The length shows that %date% was replaced by a full stamp,
    // which equality with the file name alone would not prove.
    EXPECT_EQ(folderStamp.size(), 17u) << archive;  // yyyy_mm_dd_hhnnss
    EXPECT_EQ(archive.substr(slash + 1), "d_" + folderStamp + ".zip");
}

}  // namespace
}  // namespace tarvelo::test
