// Conversion between Unix times and local MS-DOS date and time.
#include "zip/format/dos_time.h"

#include <ctime>

#include "platform/platform.h"

namespace tarvelo::zip {

// Packs local calendar time into the 32-bit MS-DOS form and unpacks it again. Both directions go
// through the machine's time zone, so one stored value can stand for different instants on
// different machines. Unpacking clamps the fields first, so mktime starts from a month, day, hour,
// minute and second within their nominal ranges.
uint32_t UnixToDosDateTime(int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm lt {};
    // tm_year counts from 1900 and the DOS year from 1980, hence 80. A failed conversion ends here
    // too, before lt is read.
    if (!platform::ToLocalTime(t, lt) || lt.tm_year < 80) {
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    }
    if (lt.tm_year > 80 + 127) {
        return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    }
    uint32_t date =
        static_cast<uint32_t>((lt.tm_year - 80) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
    uint32_t time = static_cast<uint32_t>(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
    return date << 16 | time;
}

uint32_t ClampDosDateTime(uint32_t dosDateTime) {
    uint32_t date = dosDateTime >> 16;
    uint32_t time = dosDateTime & 0xFFFF;
    uint32_t year = date >> 9, month = (date >> 5) & 0x0F, day = date & 0x1F;
    uint32_t hour = time >> 11, minute = (time >> 5) & 0x3F, seconds2 = time & 0x1F;
    if (month == 0)
        month = 1;
    if (month > 12)
        month = 12;
    // Five bits hold at most 31, so only zero needs correcting. 31 February passes, and mktime
    // carries it into March.
    if (day == 0)
        day = 1;
    if (hour > 23)
        hour = 23;
    if (minute > 59)
        minute = 59;
    if (seconds2 > 29)
        seconds2 = 29;
    if (year >= 120)
        year = 119;
    return (year << 9 | month << 5 | day) << 16 | (hour << 11 | minute << 5 | seconds2);
}

int64_t DosDateTimeToUnix(uint32_t dosDateTime) {
    uint32_t v = ClampDosDateTime(dosDateTime);
    uint32_t date = v >> 16, time = v & 0xFFFF;
    struct tm lt {};
    lt.tm_year = static_cast<int>((date >> 9) + 80);
    lt.tm_mon = static_cast<int>(((date >> 5) & 0x0F) - 1);
    lt.tm_mday = static_cast<int>(date & 0x1F);
    lt.tm_hour = static_cast<int>(time >> 11);
    lt.tm_min = static_cast<int>((time >> 5) & 0x3F);
    lt.tm_sec = static_cast<int>((time & 0x1F) * 2);
    // A negative value makes mktime work out whether daylight saving applies on that date.
    lt.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&lt));
}

}  // namespace tarvelo::zip
