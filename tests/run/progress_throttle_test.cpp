// Tests of the throttle of per-file progress: a few deliveries a second, the last value kept.
#include "run/progress_throttle.h"

#include <gmock/gmock.h>

#include "support/recording_run_host.h"

namespace tarvelo::run {
namespace {

using ::testing::ElementsAre;

// Writes every kind of update into one list, so a test can check the order across kinds as well as
// within one.
class ProgressHost : public test::RecordingRunHost {
  public:
    std::vector<std::string> shown;
    void ShowCurrentFile(const std::string& file) override { shown.push_back("file " + file); }
    void ShowBytesDone(uint64_t bytes) override {
        shown.push_back("bytes " + std::to_string(bytes));
    }
    void ShowArchiveProgress(int archive, int overall) override {
        shown.push_back("bars " + std::to_string(archive) + " " + std::to_string(overall));
    }
    void ShowSideProgress(int percent, const std::string& label) override {
        shown.push_back("side " + std::to_string(percent) + " " + label);
    }
};

TEST(ProgressThrottleTest, ManyFilesGiveAFewUpdatesAndTheLastOneAlwaysArrives) {
    ProgressHost host;
    uint32_t now = 1000;
    ProgressThrottle throttle(
        host, [&] { return now; }, 250);
    // 10,000 files over 2 seconds: the first at once, then one delivery per 250 ms.
    for (int i = 0; i < 10000; ++i) {
        // Integer division gives five files the same millisecond: file 4 is still at 1000, file 5
        // is at 1001 and the last at 2999.
        now = 1000 + static_cast<uint32_t>(i / 5);
        throttle.CurrentFile(std::string("f").append(std::to_string(i)));
        throttle.BytesDone(static_cast<uint64_t>(i) * 10);
    }
    // 1999 ms at 250 ms apart leave room for eight deliveries, and the limit allows nine, each a
    // file and a byte count.
    EXPECT_LE(host.shown.size(), 2u * 9);
    EXPECT_EQ(host.shown.front(), "file f0");
    EXPECT_NE(host.shown.back(), "bytes 99990");
    throttle.Flush();
    // Flush sends the newest held-back value of each kind, file before bytes.
    EXPECT_THAT(std::vector<std::string>(host.shown.end() - 2, host.shown.end()),
                ElementsAre("file f9999", "bytes 99990"));
    throttle.Flush();  // nothing held back: nothing sent again
    EXPECT_EQ(host.shown.back(), "bytes 99990");
}

TEST(ProgressThrottleTest, BarsMergeHeldBackValuesAndImmediateValuesAreNotOvertaken) {
    ProgressHost host;
    uint32_t now = 0;
    ProgressThrottle throttle(
        host, [&] { return now; }, 250);
    throttle.ArchiveProgress(10, 5);  // first: at once
    // -1 leaves that bar as it was, so the held-back 20, 30 and 15 merge into 30 and 15. At 300 ms
    // the 40 goes out with that 15; the later 50 is replaced by the immediate 100 and never shown.
    throttle.ArchiveProgress(20, -1);
    throttle.ArchiveProgress(30, -1);
    throttle.ArchiveProgress(-1, 15);
    now = 300;
    throttle.ArchiveProgress(40, -1);
    throttle.ArchiveProgress(50, -1);
    throttle.ArchiveProgress(100, 100, true);
    EXPECT_THAT(host.shown, ElementsAre("bars 10 5", "bars 40 15", "bars 100 100"));

    host.shown.clear();
    // The clock stands still here, yet 20 and 50 both arrive, each ahead of the next label: the
    // last value under a label is not lost when the label changes.
    throttle.SideProgress(10, "Verification progress", true);
    throttle.SideProgress(20, "Verification progress");
    throttle.SideProgress(0, "Resetting archive attributes");  // a new label goes at once
    throttle.SideProgress(50, "Resetting archive attributes");
    throttle.SideProgress(0, "Verification progress", true);
    EXPECT_THAT(
        host.shown,
        ElementsAre("side 10 Verification progress", "side 20 Verification progress",
                    "side 0 Resetting archive attributes", "side 50 Resetting archive attributes",
                    "side 0 Verification progress"));
}

TEST(ProgressThrottleTest, TheClockMayWrap) {
    ProgressHost host;
    uint32_t now = 0xFFFFFFF0u;
    ProgressThrottle throttle(
        host, [&] { return now; }, 250);
    throttle.BytesDone(1);
    // The clock is now below its first reading; unsigned subtraction still gives 0x60, the 96 ms,
    // where a plain comparison of the two readings would not.
    now = 0x50;  // 96 ms later
    throttle.BytesDone(2);
    now = 0x100;  // 272 ms after the first
    throttle.BytesDone(3);
    EXPECT_THAT(host.shown, ElementsAre("bytes 1", "bytes 3"));
}

}  // namespace
}  // namespace tarvelo::run
