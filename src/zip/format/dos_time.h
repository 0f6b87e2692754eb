// MS-DOS date and time (local time, 2-second grain) as stored in ZIP headers.
#pragma once

#include <cstdint>

namespace tarvelo::zip {

// Packs a Unix time (seconds, UTC) as local MS-DOS date and time: time in the low 16 bits, date
// in the high 16 bits. Times before 1980 become 1980-01-01 00:00:00, times after 2107 the last
// representable second.
uint32_t UnixToDosDateTime(int64_t unixSeconds);

// The Unix time (UTC) of a local MS-DOS date and time; fields out of range are clamped first.
int64_t DosDateTimeToUnix(uint32_t dosDateTime);

// Clamps out-of-range fields: month 0 -> 1, month > 12 -> 12, day 0 -> 1, hour > 23 -> 23,
// minute > 59 -> 59, two-second count > 29 -> 29, year field >= 120 -> 119.
uint32_t ClampDosDateTime(uint32_t dosDateTime);

}  // namespace tarvelo::zip
