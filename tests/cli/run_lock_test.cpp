// End-to-end tests of one run per profile at a time: a second tarvelo-run of a profile that is
// running refuses at once, and a run killed outright never blocks the next one.
#include <gmock/gmock.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "support/file_hold.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Sets (or with nullopt removes) an environment variable for the test and its children.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string HourMinute(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

class RunLockTest : public TarveloRunTest {
  protected:
    RunLockTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    void SetUp() override {
        TarveloRunTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            WriteFile(tmp / ("src/f" + std::to_string(i)), RandomBytes(64 << 10, i));
        }
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "FolderCount=1"};
        for (const auto& l : EntryKeys(0, tmp / "src", "d", tmp / "out")) {
            lines.push_back(l);
        }
        profile_ = WriteProfile("daily.kvf", lines);
        WriteSettings();
    }

    // Starts a run that stays inside its archive (reading src/f1) until `hold` lets go.
    pid_t StartHeldRun(FileHold& hold, const std::string& outFile) {
        const pid_t pid = Spawn({profile_}, outFile);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(hold.WaitUntilOpened());
        return pid;
    }

    std::string profile_;
};

TEST_F(RunLockTest, ASecondRunOfARunningProfileRefusesAtOnceAndChangesNothing) {
    // The lock lives in the session's runtime folder, else beside the logs in the state folder.
    const struct {
        std::optional<std::string> runtime;
        std::string lockFolder;
    } cases[] = {
        {tmp / "runtime", tmp / "runtime/tarvelo"},
        {std::nullopt, tmp / "state/tarvelo"},
    };
    for (const auto& c : cases) {
        fs::remove_all(tmp / "out");
        fs::remove_all(LogFolder());
        fs::create_directories(LogFolder());
        fs::create_directories(tmp / "runtime");
        ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        ScopedVariable state("XDG_STATE_HOME", tmp / "state");

        FileHold hold(tmp / "src/f1");
        ASSERT_TRUE(hold.Held());
        const std::time_t before = std::time(nullptr);
        const pid_t first = StartHeldRun(hold, tmp / "first.txt");
        const std::time_t after = std::time(nullptr);

        const RunOutput second = Run(ShellQuote(profile_));
        EXPECT_EQ(second.exitCode, 2) << c.lockFolder;
        const std::string message =
            "Profile " + profile_ + " is being run by process " + std::to_string(first) + " since ";
        EXPECT_THAT(second.err, HasSubstr(message)) << c.lockFolder;
        const std::string since = second.err.substr(second.err.find(message) + message.size(), 5);
        EXPECT_TRUE(since == HourMinute(before) || since == HourMinute(after)) << since;
        EXPECT_FALSE(fs::exists(LogFilePath())) << "the refused run saved a log";
        EXPECT_FALSE(fs::exists(tmp / "out/d.zip"));
        // Its summary says why, until the running one's replaces it (same minute's name).
        const std::string summary =
            ShellQuote(LogFolder() + fs::path(LogFilePath()).stem().string() + ".json");
        EXPECT_EQ(RunShell("jq -r '.result, .errors[0]' " + summary).output,
                  "not started\n" + message + since + "\n");
        std::vector<fs::path> locks;
        for (const auto& item : fs::directory_iterator(c.lockFolder)) {
            locks.push_back(item.path());
        }
        ASSERT_EQ(locks.size(), 1u) << c.lockFolder;
        EXPECT_THAT(locks[0].filename().string(), HasSubstr("daily.kvf-"));

        hold.Release();
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, 0), first);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(tmp / "first.txt");
        EXPECT_TRUE(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode == 0);
        EXPECT_EQ(RunShell("jq -r .result " + summary).output, "success\n");
        EXPECT_TRUE(fs::is_empty(c.lockFolder)) << "the lock file outlived its run";
        fs::remove_all(c.lockFolder);
    }
}

TEST_F(RunLockTest, ARunKilledOutrightLeavesNoLockBehind) {
    ScopedVariable runtime("XDG_RUNTIME_DIR", tmp / "runtime");
    fs::create_directories(tmp / "runtime");
    {
        FileHold hold(tmp / "src/f1");
        ASSERT_TRUE(hold.Held());
        const pid_t killed = StartHeldRun(hold, tmp / "killed.txt");
        ASSERT_EQ(kill(killed, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(killed, &status, 0), killed);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    const RunOutput next = Run(ShellQuote(profile_));
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_THAT(next.out, HasSubstr("Task completed successfully"));
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);
}

// A lock that cannot be made (the runtime folder cannot be created) must not cost the backup:
// the run goes on and its log says that nothing keeps a second run out.
TEST_F(RunLockTest, ALockThatCannotBeMadeIsAWarningAndTheRunGoesOn) {
    WriteFile(tmp / "not a folder", "");
    ScopedVariable runtime("XDG_RUNTIME_DIR", tmp / "not a folder");
    const RunOutput run = Run(ShellQuote(profile_));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" [Warning] Unable to lock profile " + profile_ +
                                   " against a second run at once (" +
                                   tmp / "not a folder/tarvelo/daily.kvf-"));
    EXPECT_THAT(ReadFile(LogFilePath()), HasSubstr("[Warning] Unable to lock profile "));
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);
}

}  // namespace
}  // namespace tarvelo::test
