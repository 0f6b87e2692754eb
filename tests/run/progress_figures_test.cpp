// Tests of the overall progress figures and the once-a-second status clock.
#include "run/progress_figures.h"

#include <gtest/gtest.h>

namespace tarvelo::run {
namespace {

TEST(ProgressFiguresTest, OverallPercentWhileArchivingAndVerifying) {
    EXPECT_EQ(ArchivingOverallPercent(1, 4, 0), 0);
    EXPECT_EQ(ArchivingOverallPercent(1, 4, 100), 25);
    EXPECT_EQ(ArchivingOverallPercent(2, 4, 50), 37);
    EXPECT_EQ(ArchivingOverallPercent(3, 3, 100), 100);
    EXPECT_EQ(ArchivingOverallPercent(1, 0, 50), 0);
    EXPECT_EQ(VerifyingOverallPercent(1, 2, 50), 25);
    EXPECT_EQ(VerifyingOverallPercent(2, 2, 100), 100);
    EXPECT_EQ(VerifyingOverallPercent(2, 3, 0), 33);
}

TEST(StatusThrottleTest, AllowsOneUpdatePerSecondAcrossClockWrap) {
    uint32_t now = 0xFFFFFF00u;
    StatusThrottle throttle([&] { return now; });
    now += 1000;
    EXPECT_FALSE(throttle.Due());  // exactly 1000 ms is not "more than"
    now += 1;
    EXPECT_TRUE(throttle.Due());  // wrapped past zero
    now += 500;
    EXPECT_FALSE(throttle.Due());
    now += 600;
    EXPECT_TRUE(throttle.Due());
}

}  // namespace
}  // namespace tarvelo::run
