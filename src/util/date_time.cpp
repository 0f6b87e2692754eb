// Local date and time, and the Delphi-style format patterns.
#include "util/date_time.h"

#include <time.h>

#include "platform/platform.h"
#include "util/ascii_case.h"

namespace tarvelo::util {

namespace {

// Turns a moment into calendar fields and calendar fields into text. Now goes through FromUnixTime
// and adds the milliseconds. FormatDateTime checks the fields first, then scans the pattern once
// from left to right, taking a run of one letter as a token and copying quoted text and other
// characters. Composite tokens call FormatDateTime again with a fixed pattern. Two rules depend on
// context: m looks back at the last token to choose between month and minutes, and an hour looks
// ahead for an am/pm token.
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kLongMonths[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// The name tables are indexed with month - 1 without another check, so a month outside 1-12 has to
// be refused here.
bool IsValid(const DateTime& t) {
    return InRange(t.year, 0, 9999) && InRange(t.month, 1, 12) && InRange(t.day, 1, 31) &&
           InRange(t.hour, 0, 23) && InRange(t.minute, 0, 59) && InRange(t.second, 0, 59) &&
           InRange(t.millisecond, 0, 999);
}

// 0 = Sunday, from the count of days since 1970-01-01 (a Thursday) in the proleptic
// Gregorian calendar.
int DayOfWeek(const DateTime& t) {
    // January and February count as the end of the year before, which puts a leap day last in its
    // year. For 1970-01-01, y is 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, so
    // days comes to 0.
    int y = t.month <= 2 ? t.year - 1 : t.year;
    // Subtracting 399 rounds down for a negative y: January of year 0 has y = -1, which gives era
    // -1 and yearOfEra 399.
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    int dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    // The remainder lies between -6 and 6, so adding 11 keeps the sum positive; day 0 gives 11 % 7
    // = 4, a Thursday.
    return static_cast<int>(((days % 7) + 11) % 7);
}

// Pads with zeros on the left but never cuts: 7 with 2 digits is "07", 123 with 1 digit stays
// "123".
std::string Number(int value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) {
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    }
    return text;
}

// Just the text is lowered, so word must be given in lower case.
bool StartsWithNoCase(const std::string& text, size_t pos, const char* word) {
    for (size_t i = 0; word[i] != '\0'; ++i) {
        if (pos + i >= text.size() || AsciiLowerChar(text[pos + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// Length of the am/pm token at `pos` (am/pm 5, ampm 4, a/p 3), or 0.
size_t AmPmLength(const std::string& pattern, size_t pos) {
    if (StartsWithNoCase(pattern, pos, "am/pm")) {
        return 5;
    }
    if (StartsWithNoCase(pattern, pos, "ampm")) {
        return 4;
    }
    return StartsWithNoCase(pattern, pos, "a/p") ? 3 : 0;
}

// True when an am/pm token follows before the next hour token (quoted text skipped).
bool TwelveHourClock(const std::string& pattern, size_t pos) {
    while (pos < pattern.size()) {
        char c = pattern[pos];
        if (c == '\'' || c == '"') {
            size_t close = pattern.find(c, pos + 1);
            if (close == std::string::npos) {
                return false;
            }
            pos = close + 1;
            continue;
        }
        // An hour token looks no further than the next one: in "hh h am/pm" the first is on the
        // 24-hour clock and the second on the 12-hour clock.
        if (c == 'h' || c == 'H') {
            return false;
        }
        if ((c == 'a' || c == 'A') && AmPmLength(pattern, pos) != 0) {
            return true;
        }
        ++pos;
    }
    return false;
}

}  // namespace

DateTime Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    DateTime t = FromUnixTime(now.tv_sec);
    // FromUnixTime works in whole seconds and leaves this field at 0.
    t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

DateTime FromUnixTime(int64_t seconds) {
    time_t value = static_cast<time_t>(seconds);
    tm local{};
    platform::ToLocalTime(value, local);
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second becomes 59, because FormatDateTime refuses a second of 60.
    t.second = local.tm_sec == 60 ? 59 : local.tm_sec;
    return t;
}

std::optional<std::string> FormatDateTime(const std::string& pattern, const DateTime& time) {
    if (!IsValid(time)) {
        return std::nullopt;
    }
    if (pattern.empty()) {
        return FormatDateTime("c", time);
    }
    std::string out;
    char lastToken = 0;  // the last date/time token, for "m after h is minutes"
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Quoted text leaves lastToken alone, so the m in "h':'m" still means minutes.
        if (c == '\'' || c == '"') {
            size_t close = pattern.find(c, i + 1);
            if (close == std::string::npos) {
                return std::nullopt;
            }
            out += pattern.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        const char token = AsciiUpperChar(c);
        size_t count = 1;
        while (i + count < pattern.size() && AsciiUpperChar(pattern[i + count]) == token) {
            ++count;
        }
        // The whole run is consumed unless a case below sets another length.
        size_t used = count;
        switch (token) {
            case 'Y':
                out += count <= 2 ? Number(time.year % 100, 2) : Number(time.year, 4);
                break;
            case 'M':
                // In "hh:mm mm" the first pair is minutes and the second the month, since the
                // first pair becomes the last token.
                if (lastToken == 'H' && count <= 2) {
                    out += Number(time.minute, count == 1 ? 1 : 2);
                } else if (count <= 2) {
                    out += Number(time.month, static_cast<int>(count));
                } else {
                    out += (count == 3 ? kShortMonths : kLongMonths)[time.month - 1];
                }
                break;
            case 'D':
                if (count <= 2) {
                    out += Number(time.day, static_cast<int>(count));
                } else if (count <= 4) {
                    out += (count == 3 ? kShortDays : kLongDays)[DayOfWeek(time)];
                } else {
                    // The result is sure to hold a value: time has passed IsValid and the fixed
                    // patterns contain no quotes.
                    out += *FormatDateTime(count == 5 ? "yyyy-mm-dd" : "dddd, d mmmm yyyy", time);
                }
                break;
            case 'H': {
                int hour = time.hour;
                if (TwelveHourClock(pattern, i + count)) {
                    // Hours 0 and 12 both become 12, and 15 becomes 3.
                    hour = hour % 12 == 0 ? 12 : hour % 12;
                }
                out += Number(hour, count == 1 ? 1 : 2);
                break;
            }
            case 'N':
                out += Number(time.minute, count == 1 ? 1 : 2);
                break;
            case 'S':
                out += Number(time.second, count == 1 ? 1 : 2);
                break;
            case 'Z':
                // 45 milliseconds give "45" for z or zz and "045" for zzz.
                out += Number(time.millisecond, count <= 2 ? 1 : 3);
                break;
            case 'T':
                out += *FormatDateTime(count == 1 ? "hh:nn" : "hh:nn:ss", time);
                break;
            case 'C':
                // Each c stands alone, so "cc" writes the stamp twice.
                used = 1;
                out += *FormatDateTime("yyyy-mm-dd", time);
                if (time.hour != 0 || time.minute != 0 || time.second != 0 ||
                    time.millisecond != 0) {
                    out += *FormatDateTime(" hh:nn:ss", time);
                }
                break;
            case 'A': {
                used = AmPmLength(pattern, i);
                const bool pm = time.hour >= 12;
                if (used == 5) {
                    // Copies the half that applies from the pattern: "AM/pm" gives "AM" at 9 and
                    // "pm" at 15.
                    out += pattern.substr(pm ? i + 3 : i, 2);
                } else if (used == 4) {
                    out += pm ? "PM" : "AM";
                } else if (used == 3) {
                    out += pattern[pm ? i + 2 : i];
                } else {
                    used = 1;
                    out += c;
                }
                break;
            }
            default:
                used = 1;
                out += c;
                i += used;
                continue;  // a literal leaves the last token as it was
        }
        // A lone letter a is literal text and must not become the last token, so the m in "h a m"
        // is still minutes.
        if (token != 'A' || used > 1) {
            lastToken = token;
        }
        i += used;
    }
    return out;
}

}  // namespace tarvelo::util
