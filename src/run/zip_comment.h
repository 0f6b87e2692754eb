// The comment written into every archive the run creates with the built-in writer.
#pragma once

#include <ctime>
#include <string>

namespace tarvelo::run {

inline constexpr const char* kProductWebAddress = "https://tarvelo.example/";

// "dd mmm yyyy hh:nn:ss" with English month abbreviations, local time.
std::string FormatCommentTime(std::time_t when);

// The banner, the product line, the web address, version, creation time and the archive's
// file name (without folder), lines joined by CR LF, no line break after the last.
std::string BuildZipComment(const std::string& programVersion, std::time_t created,
                            const std::string& archiveFileName);

}  // namespace tarvelo::run
