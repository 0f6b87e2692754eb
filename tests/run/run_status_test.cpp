// ProfileStatus: a profile's last run and last success picked from the summary files in the
// log folders, the age limit at its edge, and summary times read back across UTC offsets.
#include "run/run_status.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "support/test_support.h"

namespace tarvelo::run {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The same moment as 08:00:00 UTC in the time table further down, so both can be checked against
// each other.
constexpr std::time_t kNow = 1800000000;  // 2027-01-15
constexpr std::time_t kDay = 86400;

class ProfileStatusTest : public test::TempDirTest {
  protected:
    // The run begins 60 seconds before `end`. An age must be counted from the end: a success aged
    // 7 days less 1 second would already be past the limit if its start were taken.
    void Write(const std::string& name, const std::string& profile, const std::string& result,
               std::time_t end) {
        RunSummary summary;
        summary.profile = profile;
        summary.start = end - 60;
        summary.end = end;
        summary.result = result;
        std::string error;
        ASSERT_TRUE(WriteRunSummary(tmp / ("logs/" + name), summary, error)) << error;
    }
    // The second folder is never created, so each read also checks that a missing log folder is no
    // error. EXPECT is used because ASSERT cannot return from a function with a result.
    ProfileStatus Read(const std::string& profile) {
        ProfileStatus status;
        std::string error;
        EXPECT_TRUE(ReadProfileStatus({tmp / "logs/", tmp / "missing/"}, profile, status, error))
            << error;
        return status;
    }
    // The link gives the profile a second path, so a test can tell matching by file from matching
    // by text.
    void SetUp() override {
        test::TempDirTest::SetUp();
        fs::create_directories(tmp / "logs");
        test::WriteFile(tmp / "p.kvf", "[]\r\n");
        fs::create_symlink(tmp / "p.kvf", tmp / "link.kvf");
    }
};

TEST_F(ProfileStatusTest, TheLatestRunAndTheLatestSuccessOfThisProfileAreFound) {
    Write("tarvelo 1.json", tmp / "p.kvf", kResultSuccess, kNow - 3 * kDay);
    Write("tarvelo 2.json", tmp / "link.kvf", kResultSuccess, kNow - 2 * kDay);  // same file
    // Newer than both successes but failed, so the last run and the last success must come from
    // different files.
    Write("tarvelo 3.json", tmp / "p.kvf", kResultErrors, kNow - kDay);
    // The latest end time of all: it would win both places if the profile were not compared.
    Write("tarvelo 4.json", tmp / "other.kvf", kResultSuccess, kNow);
    Write("other.json", tmp / "p.kvf", kResultSuccess, kNow);  // not a summary's name
    const ProfileStatus status = Read(tmp / "p.kvf");
    ASSERT_TRUE(status.lastRun && status.lastSuccess);
    EXPECT_EQ(status.lastRun->path, tmp / "logs/tarvelo 3.json");
    EXPECT_EQ(status.lastRun->summary.result, kResultErrors);
    EXPECT_EQ(status.lastSuccess->path, tmp / "logs/tarvelo 2.json");
    EXPECT_TRUE(status.unreadable.empty());
    EXPECT_THAT(LastSuccessText(status, kNow), HasSubstr("(2 days ago)"));
    // A profile without any summary, and without a file of its own, still reads without error.
    EXPECT_EQ(LastSuccessText(Read(tmp / "never.kvf"), kNow), "never");
}

TEST_F(ProfileStatusTest, FreshMeansYoungerThanTheLimitAndAnUnreadableSummaryLeavesItOpen) {
    const struct {
        std::time_t age;  // of the last success; -1: none
        bool unreadableSummary;
        Freshness freshness;
        int exitCode;
    } cases[] = {
        {7 * kDay - 1, false, Freshness::Fresh, 0},
        {7 * kDay - 1, true, Freshness::Fresh, 0},  // a young success is all it takes
        {7 * kDay, false, Freshness::Overdue, 1},
        {-1, false, Freshness::Never, 1},
        {7 * kDay, true, Freshness::Unknown, 2},
        {-1, true, Freshness::Unknown, 2},
    };
    // The limit is 7 * 86400 = 604800 seconds: an age of 604799 is fresh, 604800 is overdue. An
    // unreadable summary might hold a newer success, so it turns Overdue and Never (exit code 1)
    // into Unknown (2), but cannot undo Fresh.
    for (const auto& c : cases) {
        // All rows share one temporary folder; without this, a summary from an earlier row would
        // decide the later ones.
        fs::remove_all(tmp / "logs");
        fs::create_directories(tmp / "logs");
        if (c.age >= 0) {
            Write("tarvelo a.json", tmp / "p.kvf", kResultSuccess, kNow - c.age);
        }
        if (c.unreadableSummary) {
            // The JSON breaks off before the profile's name, so nobody can tell whose run it was
            // and it has to count against the profile asked for.
            test::WriteFile(tmp / "logs/tarvelo b.json", "{\"format\": 1, \"profile\": ");
        }
        const ProfileStatus status = Read(tmp / "p.kvf");
        EXPECT_EQ(FreshnessOf(status, 7, kNow), c.freshness) << c.age << c.unreadableSummary;
        EXPECT_EQ(StatusExitCode(FreshnessOf(status, 7, kNow)), c.exitCode);
        if (c.unreadableSummary) {
            ASSERT_EQ(status.unreadable.size(), 1u);
            EXPECT_THAT(status.unreadable[0], HasSubstr(tmp / "logs/tarvelo b.json"));
        }
    }
}

// The offset is subtracted from the clock time: 02:30 at -05:30 is 08:00 UTC. A time without an
// offset is ambiguous and gives no value, as does month 13.
TEST(SummaryTimeTest, TimesReadBackWhateverTheirUtcOffset) {
    const struct {
        std::string text;
        std::optional<std::time_t> when;
    } cases[] = {
        {"2027-01-15T08:00:00+00:00", 1800000000},
        {"2027-01-15T09:00:00+01:00", 1800000000},
        {"2027-01-15T02:30:00-05:30", 1800000000},
        {"2027-01-15T08:00:00Z", 1800000000},
        {"2027-01-15 08:00:00", std::nullopt},
        {"2027-13-15T08:00:00+00:00", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSummaryTime(c.text), c.when) << c.text;
    }
    // Writing and reading must agree in whatever time zone the test machine is set to.
    EXPECT_EQ(ParseSummaryTime(SummaryTimeText(kNow)), kNow);
}

}  // namespace
}  // namespace tarvelo::run
