// End-to-end tests of tarvelo-run --status: the last run and last success of a profile from its
// run summaries, and the exit codes a cron job or monitoring check acts on: 0 fresh, 1 overdue
// or never, 2 cannot tell.
#include <gmock/gmock.h>

#include <filesystem>

#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Runs the real binary twice over: first as a backup, so that a run summary exists, then with
// --status, whose exit code and text are compared. The helpers write the profile, find the summary
// through the log's name and push its times into the past, so no test has to wait for days to
// pass. A backup must have run before its summary can be aged, and the tests share the fixture's
// temporary folder for profiles, sources, archives and settings.
class RunStatusTest : public TarveloRunTest {
  protected:
    RunStatusTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    void SetUp() override {
        TarveloRunTest::SetUp();
        WriteFile(tmp / "src/one.txt", "one");
        WriteSettings();
    }

    // Returns the path of a one-entry profile. The path depends on the name alone, so a second
    // call with the same name replaces the keys while paths handed out earlier stay valid.
    std::string Profile(const std::string& name, const std::string& source,
                        const std::vector<std::string>& extra = {}) {
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "FolderCount=1"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, source, name, tmp / "out")) {
            lines.push_back(l);
        }
        return WriteProfile(name + ".kvf", lines);
    }

    // Swaps the log's four-character ending for ".json": "tarvelo 1999.txt" gives "tarvelo
    // 1999.json". It relies on the log name ending in a three-letter extension.
    std::string SummaryPath() const {
        const std::string log = LogFilePath();
        return log.substr(0, log.size() - 4) + ".json";
    }

    // Moves the summary's run `days` into the past, as the days passing would.
    void AgeSummary(const std::string& summary, int days) {
        // The shell, not C++, works this out: the command substitution sits inside double quotes
        // in the line below, so 10 becomes the time of ten days ago with its offset.
        const std::string when =
            "$(date -d '" + std::to_string(days) + " days ago' --iso-8601=seconds)";
        // jq writes to a second file because redirecting onto its own input would empty it before
        // it was read. The && keeps the old summary in place when jq fails.
        const CommandResult aged =
            RunShell("jq --arg t \"" + when + "\" '.start = $t | .end = $t' " +
                     ShellQuote(summary) + " > " + ShellQuote(tmp / "aged.json") + " && mv " +
                     ShellQuote(tmp / "aged.json") + " " + ShellQuote(summary));
        // A failed ASSERT leaves this helper only; the calling test is marked as failed but
        // carries on.
        ASSERT_EQ(aged.exitCode, 0) << aged.output;
    }
};

// Walks one profile from fresh to overdue, then a profile whose run failed and one that was never
// run. The daily backup runs once and its summary is aged once; everything after that only asks
// for the status.
TEST_F(RunStatusTest, FreshStaleAndNeverRunProfilesGiveTheirExitCodes) {
    const std::string daily = Profile("daily", tmp / "src");
    ASSERT_EQ(Run(ShellQuote(daily)).exitCode, 0);
    const std::string summary = SummaryPath();
    const std::string never = Profile("never", tmp / "src");

    RunOutput fresh = Run("--status " + ShellQuote(daily));
    EXPECT_EQ(fresh.exitCode, 0) << fresh.out << fresh.err;
    EXPECT_THAT(fresh.out, HasSubstr("Profile: " + daily + "\n"));
    EXPECT_THAT(fresh.out, HasSubstr(", success (exit code 0): " + summary + "\n"));
    EXPECT_THAT(fresh.out, HasSubstr("minutes ago)\n"));
    EXPECT_THAT(fresh.out, HasSubstr("OK: the last successful run is less than 7 days old"));

    AgeSummary(summary, 10);
    // The run is 10 days old throughout, so the limit decides: 11 or 30 gives 0, while 7 (the
    // default), 9 and 10 give 1. An age equal to the limit already counts as overdue.
    const struct {
        std::string arguments;
        std::vector<std::string> profileKeys;  // rewritten into the daily profile first
        int exitCode;
        std::string says;
    } cases[] = {
        {"", {}, 1, "OVERDUE: the last successful run is 7 days old or older"},
        {"--max-age 11", {}, 0, "less than 11 days old"},
        {"--max-age=10", {}, 1, "10 days old or older"},
        {"", {"MaxAgeDays=30"}, 0, "less than 30 days old"},
        {"--max-age 9", {"MaxAgeDays=30"}, 1, "9 days old or older"},  // the option wins
    };
    for (const auto& c : cases) {
        // Overwrites daily.kvf from scratch, so a MaxAgeDays of the case before does not linger.
        // The run history must survive the rewrite, as the "10 days ago" check shows.
        Profile("daily", tmp / "src", c.profileKeys);
        const RunOutput run = Run("--status " + c.arguments + " " + ShellQuote(daily));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.says)) << c.arguments;
        EXPECT_THAT(run.out, HasSubstr("Last successful run: ")) << c.arguments;
        EXPECT_THAT(run.out, HasSubstr("(10 days ago)")) << c.arguments;
    }

    // A run with errors is the last run, never a success.
    const std::string failing = Profile("failing", tmp / "gone");
    ASSERT_EQ(Run(ShellQuote(failing)).exitCode, 1);
    const RunOutput failed = Run("--status " + ShellQuote(failing));
    // This 1 means overdue, for want of a success; it is not the failed run's own exit code passed
    // on.
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_THAT(failed.out, HasSubstr(", errors (exit code 1): "));
    EXPECT_THAT(failed.out, HasSubstr("Last successful run: never\n"));

    const RunOutput none = Run("--status " + ShellQuote(never));
    EXPECT_EQ(none.exitCode, 1) << none.out << none.err;
    // One string for both lines, so they must also follow each other directly.
    EXPECT_THAT(none.out, HasSubstr("Last run: never\nLast successful run: never\n"));
    EXPECT_THAT(none.out, HasSubstr("OVERDUE: the profile has no successful run (limit 7 days)"));
}

// Covers bad arguments, bad profile keys and a damaged summary. The reasons are looked for on
// standard error, the verdict on standard output.
TEST_F(RunStatusTest, WhatCannotBeToldEndsWithExitCode2AndSaysWhy) {
    const std::string daily = Profile("daily", tmp / "src");
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--status " + ShellQuote(tmp / "missing.kvf"),
         "profile file not found: " + tmp / "missing.kvf"},
        {"--status", "--status needs one profile file"},
        {"--status --max-age 0 " + ShellQuote(daily),
         "--max-age needs a number of days from 1 up, not \"0\""},
        {"--status --max-age", "--max-age needs a number of days"},
        {"--max-age 3 " + ShellQuote(daily), "--max-age goes with --status"},
        {"--status " + ShellQuote(Profile("zero", tmp / "src", {"MaxAgeDays=0"})),
         "The key MaxAgeDays of \"" + tmp / "zero.kvf" +
             "\" must be a number of days from 1 up, not 0."},
        {"--status " + ShellQuote(Profile("word", tmp / "src", {"MaxAgeDays=week"})), "MaxAgeDays"},
    };
    for (const auto& c : cases) {
        const RunOutput run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << run.out;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
    }

    // A summary that cannot be read might have been the last success: no verdict without it.
    WriteFile(LogFolder() + "tarvelo 1999.json", "{\"format\": 1, \"profile\": ");
    // The daily profile has not run yet in this test, so the cut-off JSON is all there is to go
    // on. The answer must be 2 (unknown) and not 1 (never run).
    const RunOutput unreadable = Run("--status " + ShellQuote(daily));
    EXPECT_EQ(unreadable.exitCode, 2) << unreadable.out << unreadable.err;
    EXPECT_THAT(unreadable.err, HasSubstr("warning: Run summary \"" + LogFolder() +
                                          "tarvelo 1999.json\" is not a JSON object"));
    EXPECT_THAT(unreadable.out, HasSubstr("UNKNOWN: "));
    // ... unless a young success is there anyway.
    ASSERT_EQ(Run(ShellQuote(daily)).exitCode, 0);
    // The damaged file still lies in the log folder. Whatever it held, a success younger than the
    // limit settles the answer, so it no longer matters.
    EXPECT_EQ(Run("--status " + ShellQuote(daily)).exitCode, 0);
}

}  // namespace
}  // namespace tarvelo::test
