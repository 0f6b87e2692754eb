// Text and number formatting: suffix test, word wrapping, durations and byte sizes.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelo::util {

// The text without the blanks and control characters at both ends.
std::string Trim(const std::string& text);

// True when the last tail.size() characters of text equal tail (case-sensitive).
bool EndsWithStr(const std::string& text, const std::string& tail);

// Breaks text into lines joined by CR LF, each break at the right-most blank within the first
// `width` characters of what remains (the blank itself is dropped). A word longer than the
// width with no blank before it is cut at the width. A width below 1 leaves the text as it is.
std::string WrapAtColumn(const std::string& text, int width);

// "hh:mm:ss", each part zero-padded to at least two digits (3725 gives "01:02:05",
// 360000 gives "100:00:00").
std::string SecondsToHMS(int64_t seconds);

// "1,024B", "1.00KB", "1,024.00KB", "1.00GB"...: bytes up to 1024 (and negative counts) in
// whole bytes, else KB/MB/GB with two decimals. Digit grouping and the decimal mark come from
// the global C++ locale (std::locale()), so the caller decides by setting it.
std::string FormatByteSize(int64_t bytes);

}  // namespace tarvelo::util
