// Tests of the run log: colours, time stamps, banners and the saved file.
#include "run/run_log.h"

#include <gmock/gmock.h>

#include "support/recording_run_host.h"
#include "support/test_support.h"

namespace tarvelo::run {
namespace {

using test::RecordingRunHost;
using ::testing::ElementsAre;

// The words are matched anywhere in the message and in any case, so the "error" inside the path
// "TerrorS.zip" is enough for red. A message holding both words, such as "a warning about an
// error", must come out blue.
TEST(LogColourTest, WarningWinsThenErrorWordsAnyCase) {
    const struct {
        const char* message;
        LogColour colour;
    } cases[] = {
        {"[Warning] Task aborted", LogColour::WhiteOnBlue},
        {"Task completed with errors, check log for details", LogColour::WhiteOnRed},
        {"Task completed successfully", LogColour::Normal},
        {"E-mailed log to a@b.c failed on 2026-01-01", LogColour::WhiteOnRed},
        {"a warning about an error", LogColour::WhiteOnBlue},
        {"Archive name: /backup/TerrorS.zip", LogColour::WhiteOnRed},
        {"FAILURE", LogColour::WhiteOnRed},
        {"[Error]208 text", LogColour::WhiteOnRed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogColourFor(c.message), c.colour) << c.message;
    }
}

// The clock is fixed at zero so that the expected stamp can be built with LogTimeText(0). A plain
// line gets no stamp and stays Normal even when it holds "ERROR".
TEST(RunLogTest, TimeStampNeverDecidesTheColourAndPlainLinesStayPlain) {
    RecordingRunHost host;
    RunLog log(host, [] { return std::time_t{0}; });
    log.Plain("ERROR in a plain line");
    log.LogLine("All folders archived");
    // Stops the test here on a wrong count, since the checks below index both lines.
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[0].colour, LogColour::Normal);
    EXPECT_EQ(host.lines[0].text, "ERROR in a plain line");
    EXPECT_EQ(host.lines[1].text, LogTimeText(0) + " All folders archived");
    EXPECT_EQ(host.lines[1].colour, LogColour::Normal);
    // The stamp above is compared with the function's own result, so its shape needs this separate
    // check.
    EXPECT_THAT(LogTimeText(0), ::testing::MatchesRegex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
}

// "/Data/" has 6 characters and a bar on each side, hence 8 dashes.
TEST(RunLogTest, BannerIsTwoLongerThanTheTitle) {
    RecordingRunHost host;
    RunLog log(host);
    log.LogBanner("/Data/");
    EXPECT_THAT(host.Messages(), ElementsAre("--------", "|/Data/|", "--------"));
    // Clearing has to empty the host's lines as well as the log's own.
    log.Clear();
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(log.Lines().empty());
}

using RunLogFileTest = test::TempDirTest;

TEST_F(RunLogFileTest, SavesLinesWithCrLfAndReportsAnUnwritableFile) {
    RecordingRunHost host;
    RunLog log(host, [] { return std::time_t{0}; });
    log.Plain("Using profile: x.kvf");
    // Gives an empty line, seen as the second CR LF in the saved file.
    log.Plain();
    log.LogLine("[Warning] Task aborted");
    std::string error;
    ASSERT_TRUE(log.SaveToFile(tmp / "log.txt", error)) << error;
    EXPECT_EQ(test::ReadFile(tmp / "log.txt"),
              "Using profile: x.kvf\r\n\r\n" + LogTimeText(0) + " [Warning] Task aborted\r\n");

    // The parent folders don't exist, so the save fails, and the error must name the full path.
    const std::string bad = tmp / "no such folder/tarvelo 01/02.txt";
    EXPECT_FALSE(log.SaveToFile(bad, error));
    EXPECT_THAT(error, ::testing::HasSubstr(bad));
}

}  // namespace
}  // namespace tarvelo::run
