// Delphi-style date-time patterns.
#include "util/date_time.h"

#include <stdlib.h>
#include <time.h>

#include "support/test_support.h"

namespace tarvelo::util {
namespace {

// Saturday 5 March 2005, 14:07:09.045; and a morning of a single-digit month and day.
const DateTime kAfternoon{2005, 3, 5, 14, 7, 9, 45};
// Five minutes past midnight: the hour prints as 0 on the 24-hour clock but as 12 with an am/pm
// token.
const DateTime kMorning{2024, 1, 2, 0, 5, 0, 7};

// An am/pm token stands after the hour it affects, so it has to be known before the hour is
// written: 14 comes out as 2 in "h:nn am/pm". The meaning of m depends on what came before it:
// "hh:mm" gives minutes (14:07), while "mm hh" gives the month (03 14).
TEST(FormatDateTimeTest, PatternsUsedForStampsAndTokens) {
    struct Case {
        const char* pattern;
        // The DateTime written inside one of the rows is a temporary; brace initialisation of the
        // array keeps it alive as long as the array, so this reference stays valid in the loop.
        const DateTime& time;
        const char* expected;
    } cases[] = {
        // Date stamps the program uses.
        {"yyyy_mm_dd_hhnn", kAfternoon, "2005_03_05_1407"},
        {"dd mmm yyyy hh:nn:ss", kAfternoon, "05 Mar 2005 14:07:09"},
        {"dd/mm/yyyy", kAfternoon, "05/03/2005"},
        {"dd mmm yyyy", kMorning, "02 Jan 2024"},
        // Each token.
        {"y yy yyy yyyy", kAfternoon, "05 05 2005 2005"},
        {"m mm mmm mmmm", kAfternoon, "3 03 Mar March"},
        {"d dd ddd dddd", kAfternoon, "5 05 Sat Saturday"},
        {"ddddd|dddddd", kAfternoon, "2005-03-05|Saturday, 5 March 2005"},
        {"h hh n nn s ss", kMorning, "0 00 5 05 0 00"},
        {"z zz zzz", kAfternoon, "45 45 045"},
        {"t|tt", kAfternoon, "14:07|14:07:09"},
        {"c", kAfternoon, "2005-03-05 14:07:09"},
        {"c", DateTime{2005, 3, 5, 0, 0, 0, 0}, "2005-03-05"},
        {"", kAfternoon, "2005-03-05 14:07:09"},
        // m after h is minutes, also across literal text; otherwise month.
        {"hh:mm", kAfternoon, "14:07"},
        {"h m", kAfternoon, "14 7"},
        {"mm hh", kAfternoon, "03 14"},
        {"hh:mmm", kAfternoon, "14:Mar"},
        // 12-hour clock for the hours before an am/pm token, in the token's letter case.
        {"h:nn am/pm", kAfternoon, "2:07 pm"},
        {"hh:nn AM/PM", kMorning, "12:05 AM"},
        {"h:nn Am/pM", kAfternoon, "2:07 pM"},
        {"h a/p", kMorning, "12 a"},
        {"h A/P", kAfternoon, "2 P"},
        {"h ampm", kAfternoon, "2 PM"},
        {"hh \"h\" am/pm", kAfternoon, "02 h pm"},
        // Letter case of tokens is ignored; quoted text and other characters are literal.
        {"YYYY-MM-DD", kAfternoon, "2005-03-05"},
        {"'Backup of' dd.mm.yyyy", kAfternoon, "Backup of 05.03.2005"},
        {"\"yyyy\" yyyy", kAfternoon, "yyyy 2005"},
        {"''x", kAfternoon, "x"},
        {"a b e x", kAfternoon, "a b e x"},
    };
    for (const auto& c : cases) {
        auto text = FormatDateTime(c.pattern, c.time);
        // ASSERT leaves the test here, before *text would read an empty optional.
        ASSERT_TRUE(text.has_value()) << c.pattern;
        EXPECT_EQ(c.expected, *text) << c.pattern;
    }
}

// The dates sit where leap year rules matter: 2000 has a 29 February, 1900 has none, so counting
// one there would make 1 March 1900 a Friday. Years 1 and 9999 check the calendar far from the
// Unix epoch.
TEST(FormatDateTimeTest, WeekdaysAcrossCenturies) {
    struct Case {
        DateTime time;
        const char* expected;
    } cases[] = {
        {{1970, 1, 1}, "Thursday"},   {{2000, 2, 29}, "Tuesday"}, {{1900, 3, 1}, "Thursday"},
        {{2026, 12, 12}, "Saturday"}, {{1, 1, 1}, "Monday"},      {{9999, 12, 31}, "Friday"},
    };
    for (const auto& c : cases) {
        // value_or turns a missing result into "?", which fails as an ordinary mismatch and lets
        // the other dates run.
        EXPECT_EQ(c.expected, FormatDateTime("dddd", c.time).value_or("?")) << c.time.year;
    }
}

// An unclosed quote of either kind spoils the whole pattern, with no partial text returned. The
// times are checked even for fields the pattern does not print: hour 24 is refused although "yyyy"
// shows only the year.
TEST(FormatDateTimeTest, InvalidPatternsAndTimesGiveNothing) {
    EXPECT_FALSE(FormatDateTime("yyyy 'unclosed", kAfternoon).has_value());
    EXPECT_FALSE(FormatDateTime("\"", kAfternoon).has_value());
    EXPECT_FALSE(FormatDateTime("yyyy", DateTime{2005, 13, 1}).has_value());
    EXPECT_FALSE(FormatDateTime("yyyy", DateTime{2005, 1, 1, 24}).has_value());
    EXPECT_FALSE(FormatDateTime("yyyy", DateTime{2005, 1, 0}).has_value());
}

TEST(DateTimeTest, FromUnixTimeAndNowUseLocalTime) {
    const char* saved = getenv("TZ");
    // The value is copied because the setenv calls below may invalidate the pointer that getenv
    // returned.
    std::string savedValue = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    // Changing the variable alone is not enough: tzset makes the C library read TZ again.
    tzset();
    EXPECT_EQ((DateTime{2009, 2, 13, 23, 31, 30, 0}), FromUnixTime(1234567890));
    // In TZ strings the sign is the reverse of the usual one, so JST-9 is nine hours ahead of UTC:
    // 23:31:30 on the 13th becomes 08:31:30 on the 14th.
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ((DateTime{2009, 2, 14, 8, 31, 30, 0}), FromUnixTime(1234567890));
    DateTime now = Now();
    time_t before = time(nullptr);
    // Only the years are compared, because the clock may move on between the two readings.
    EXPECT_EQ(FromUnixTime(before).year, now.year);
    EXPECT_TRUE(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", now).has_value());
    // A variable that was not set must be removed again: an empty TZ means UTC, not the system's
    // own zone.
    if (saved) {
        setenv("TZ", savedValue.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace tarvelo::util
