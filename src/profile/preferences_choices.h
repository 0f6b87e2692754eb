// What the Preferences dialog offers in its boxes: the archive types of each external archiver
// (the stored text, whose lower-case form is the archive's extension), the date formats, and
// the longest replacement text.
#pragma once

#include <array>
#include <cstddef>

namespace tarvelo {

inline constexpr std::array<const char*, 2> kWinRARFormats = {"RAR", "ZIP"};
inline constexpr std::array<const char*, 3> kSevenZipFormats = {"7Z", "ZIP", "TAR"};
inline constexpr std::array<const char*, 1> kWinZipFormats = {"ZIP"};

// Every one is a valid file name once formatted; the first is the missing-key value.
inline constexpr std::array<const char*, 9> kDateFormats = {
    "yyyy_mm_dd_hhnn", "yyyy_mm_dd", "yyyy-mm-dd_hhnn",   "yyyy-mm-dd", "yyyymmdd_hhnn",
    "yyyymmdd",        "dd_mm_yyyy", "yyyy_mm_dd_hhnnss", "dd mmm yyyy"};

inline constexpr size_t kReplacementMaxLength = 5;

}  // namespace tarvelo
