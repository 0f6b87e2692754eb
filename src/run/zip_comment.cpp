// The comment written into every archive the run creates with the built-in writer.
#include "run/zip_comment.h"

#include <cstdio>

#include "platform/platform.h"

namespace tarvelo::run {

namespace {

// Ten lines that spell the product name in '#' characters.
constexpr const char* kBanner[10] = {
    "##########     ####     #########   ##      ##  ##########  ##            ######",
    "##########    ######    ##########  ##      ##  ##########  ##           ########",
    "    ##       ##    ##   ##      ##  ##      ##  ##          ##          ##      ##",
    "    ##      ##      ##  ##      ##  ##      ##  ##          ##          ##      ##",
    "    ##      ##      ##  ##########   ##    ##   ########    ##          ##      ##",
    "    ##      ##########  #########    ##    ##   ########    ##          ##      ##",
    "    ##      ##########  ##   ##       ##  ##    ##          ##          ##      ##",
    "    ##      ##      ##  ##    ##      ##  ##    ##          ##          ##      ##",
    "    ##      ##      ##  ##     ##      ####     ##########  ##########   ########",
    "    ##      ##      ##  ##      ##      ##      ##########  ##########    ######",
};

// Indexed directly by tm_mon, which counts from 0, so March is entry 2. Fixed names keep the month
// in English whatever locale the program runs under.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// The fields start at zero, so the month index is valid even before the conversion fills them in.
std::string FormatCommentTime(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    // A four-digit year gives 20 characters plus the terminating null, as in "05 Mar 2024
    // 07:08:09"; snprintf cuts off anything beyond the buffer.
    char buffer[32];
    // tm_year counts from 1900, so 124 prints as 2024, while tm_mday already starts at 1.
    std::snprintf(buffer, sizeof buffer, "%02d %s %04d %02d:%02d:%02d", local.tm_mday,
                  kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

std::string BuildZipComment(const std::string& programVersion, std::time_t created,
                            const std::string& archiveFileName) {
    std::string text;
    for (const char* line : kBanner) {
        text += line;
        text += "\r\n";
    }
    // The last banner row has ended its own line, so this break leaves an empty line below the
    // banner.
    text += "\r\n";
    text += "This archive was created with Tarvelo\r\n";
    text += "\r\n";
    text += kProductWebAddress;
    // The first break ends the address line and the second leaves an empty line before the
    // details.
    text += "\r\n\r\n";
    // The three labels are padded to 17 characters so that their colons line up; a longer label
    // means padding the others again.
    text += "Tarvelo version  : " + programVersion + "\r\n";
    text += "Date/time created: " + FormatCommentTime(created) + "\r\n";
    text += "Original name    : " + archiveFileName;
    return text;
}

}  // namespace tarvelo::run
