// The desktop notice at the end of a run: which runs leave one, and what it says.
#include <gtest/gtest.h>

#include "run/run_notice.h"

namespace tarvelo::run {
namespace {

// Each row is one finished run. The error count shows only for kResultErrors, with singular and
// plural ("1 error", "3 errors"); the stopped row also has an error, yet its body names just the
// log.
TEST(RunNoticeTest, FailuresAlwaysSpeakAndSuccessOnlyWhenAskedTo) {
    const struct {
        const char* result;
        int errors;
        // An empty path leaves the "Log:" part out of the expected body.
        const char* log;
        bool onSuccess;
        const char* summary;  // null: no notice
        const char* body;
    } cases[] = {
        {kResultErrors, 3, "/l/tarvelo 2027.txt", false, "Backup of daily failed",
         "3 errors. Log: /l/tarvelo 2027.txt"},
        {kResultErrors, 1, "", false, "Backup of daily failed", "1 error"},
        {kResultStopped, 1, "/l/t.txt", false, "Backup of daily was stopped", "Log: /l/t.txt"},
        {kResultNotStarted, 0, "", false, "Backup of daily did not start",
         "Profile daily is being run by process 7 since 06:00"},
        {kResultSuccess, 0, "/l/t.txt", false, nullptr, nullptr},
        {kResultSuccess, 0, "/l/t.txt", true, "Backup of daily completed", "Log: /l/t.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.result) + (c.onSuccess ? " (asked)" : ""));
        RunSummary summary;
        // The expected texts say "daily", so both the folder and the extension must be dropped.
        summary.profile = "/home/ilse/profiles/daily.kvf";
        summary.result = c.result;
        summary.errorCount = c.errors;
        // Here the body is the reason itself, taken from the error list; errorCount stays 0 in
        // this row.
        if (summary.result == kResultNotStarted)
            summary.errors = {"Profile daily is being run by process 7 since 06:00"};
        const auto notice = NoticeForRun(summary, c.log, c.onSuccess);
        // The continue keeps the null pointers away from the string comparisons below.
        if (c.summary == nullptr) {
            EXPECT_FALSE(notice.has_value());
            continue;
        }
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->summary, c.summary);
        EXPECT_EQ(notice->body, c.body);
    }
}

}  // namespace
}  // namespace tarvelo::run
