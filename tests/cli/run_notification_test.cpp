// An unattended tarvelo-run (no terminal, as from cron or a timer) tells the desktop when a
// backup failed or did not start, and stays quiet after a good one unless NotifyOnSuccess asks;
// a run in a terminal never does. Through the real binary and a real session bus.
#include <gmock/gmock.h>
#include <stdlib.h>

#include <filesystem>

#include "support/notification_listener.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;

class RunNotificationTest : public TarveloRunTest {
  protected:
    RunNotificationTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    std::string Profile(const std::string& source, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "FolderCount=1"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, source, "d", tmp / "out"))
            lines.push_back(l);
        return WriteProfile("nightly.kvf", lines);
    }
};

TEST_F(RunNotificationTest, FailedAndUnstartedRunsSpeakGoodOnesOnlyWhenAsked) {
    std::filesystem::create_directories(tmp / "bus");
    NotificationListener listener(tmp / "bus");
    ASSERT_TRUE(listener.Ready());
    setenv("DBUS_SESSION_BUS_ADDRESS", listener.Address().c_str(), 1);
    WriteFile(tmp / "data/a.txt", "alpha");
    const struct {
        const char* what;
        std::string source;
        std::vector<std::string> profileExtra;
        std::vector<std::string> settingsExtra;
        int exitCode;
        std::string summary;  // empty: no notification
        std::string bodyPart;
    } cases[] = {
        {"a folder that is gone",
         tmp / "gone",
         {},
         {},
         1,
         "Backup of nightly failed",
         "1 error. Log: " + LogFolder()},
        {"a check that fails",
         tmp / "data",
         {"MailArchives=True", "ArchivesAddress=\"\""},
         {},
         2,
         "Backup of nightly did not start",
         ""},
        {"a good run", tmp / "data", {}, {}, 0, "", ""},
        {"a good run, asked to tell",
         tmp / "data",
         {},
         {"NotifyOnSuccess=True"},
         0,
         "Backup of nightly completed",
         "Log: " + LogFolder()},
    };
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settingsExtra);
        const RunOutput run = Run(ShellQuote(Profile(c.source, c.profileExtra)));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // The run waits for the desktop's answer: what it sent is on file once it has ended.
        const auto shown = listener.Shown();
        if (c.summary.empty()) {
            EXPECT_EQ(shown.size(), expected);
            continue;
        }
        ASSERT_EQ(shown.size(), ++expected);
        EXPECT_EQ(shown.back().app, "Tarvelo");
        EXPECT_EQ(shown.back().summary, c.summary);
        EXPECT_THAT(shown.back().body, HasSubstr(c.bodyPart));
    }

    // In a terminal (a pseudo-terminal from script(1)) the user sees the run; the desktop is
    // left alone, even after a failure.
    WriteSettings();
    const CommandResult inTerminal =
        RunShell("script -qec " +
                 ShellQuote(ShellQuote(Binary()) + " --settings " + ShellQuote(SettingsPath()) +
                            " " + ShellQuote(Profile(tmp / "gone"))) +
                 " /dev/null");
    EXPECT_EQ(inTerminal.exitCode, 1) << inTerminal.output;
    EXPECT_EQ(listener.Shown().size(), expected);
}

}  // namespace
}  // namespace tarvelo::test
