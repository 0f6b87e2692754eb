// A calendar date and time with milliseconds, and Delphi-style date-time format patterns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvelo::util {

// A local date and time as the user reads it (no time zone attached).
struct DateTime {
    int year = 1899;
    int month = 12;  // 1-12
    int day = 30;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const DateTime&) const = default;
};

// The current local time.
DateTime Now();

// A moment given in seconds since the Unix epoch, as local time.
DateTime FromUnixTime(int64_t seconds);

// Formats `time` with a pattern as Delphi's FormatDateTime does, letter case of the tokens ignored:
//   y, yy (two-digit year), yyy, yyyy (four digits); m, mm (month), mmm (Jan), mmmm (January);
//   d, dd (day), ddd (Sun), dddd (Sunday), ddddd (yyyy-mm-dd), dddddd (dddd, d mmmm yyyy);
//   h, hh; n, nn (minute); s, ss; z, zz (milliseconds), zzz (three digits); t (hh:nn),
//   tt (hh:nn:ss); c (yyyy-mm-dd hh:nn:ss, the time left out at exactly midnight);
//   am/pm, a/p (12-hour clock for the hours, written in the letter case of the token),
//   ampm (AM/PM); m or mm right after h or hh are minutes;
//   '...' and "..." are literal text; every other character stands for itself.
// The fixed forms of t, tt, c, ddddd and dddddd stand in for the user's locale formats, so a
// stamp reads the same on every machine. An empty pattern works as "c". Returns nothing for an
// invalid pattern (an unclosed quote) or a time with a field out of range, so callers can say
// "Invalid date format".
std::optional<std::string> FormatDateTime(const std::string& pattern, const DateTime& time);

}  // namespace tarvelo::util
