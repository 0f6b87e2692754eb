// Texts the run shares between its phases and the pre-flight check.
#include "run/run_texts.h"

#include "platform/platform.h"
#include "util/ascii_case.h"
#include "util/path_utils.h"
#include "zip/format/zip_types.h"

#include <cstdio>
#include <ctime>

namespace tarvelo::run {

using util::AsciiLower;

// Builds texts for the run: a complaint about control characters in names, a destination with its
// date filled in, a time stamp and the log line for a ZIP engine message. The functions keep no
// state and log nothing themselves; they return the text to the caller. An empty result from
// ControlCharacterProblem means that neither the archive name nor the destination holds such a
// character, and when both do, only the archive name is reported.
std::string ControlCharacterProblem(const std::string& folder, const std::string& archiveName,
                                    const std::string& destination) {
    const char* what = util::HasControlCharacter(archiveName)   ? "archive name"
                       : util::HasControlCharacter(destination) ? "destination folder"
                                                                : nullptr;
    if (what == nullptr) {
        return "";
    }
    const std::string& value = util::HasControlCharacter(archiveName) ? archiveName : destination;
    return std::string("The ") + what + " \"" + util::ShowControlCharacters(value) +
           "\" of folder \"" + util::ShowControlCharacters(folder) +
           "\" holds a control character ($00 to $1F, $7F), which a file name may not hold.";
}

// The token matches in any ASCII case. The output is built apart from the input, so a stamp that
// itself holds "%date%" is not replaced again. "D:\%Date%\a" with "2027-01-05" gives
// "D:\2027-01-05\a".
std::string ReplaceDateToken(const std::string& text, const std::string& stamp) {
    const std::string token = "%date%";
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        if (text.size() - i >= token.size() && AsciiLower(text.substr(i, token.size())) == token) {
            result += stamp;
            i += token.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

std::string DefaultDateTimeText(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    char buffer[80];  // room for any int the fields could hold, so nothing is cut
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

// The "[Error]" prefix must stay at the start: the run summary collects its error lines by it.
std::string EngineMessageLine(int id, const std::string& text, const std::string& detail) {
    switch (id) {
        case zip::kMsgFileShrank:
            // The writer names the file in the second text.
            return "[Error] " + (detail.empty() ? text : detail) +
                   " changed size while being read: the archive holds the part that was read";
        case zip::kMsgUnknownMethod:
            return "[Error] An entry uses an unknown compression method and was not extracted";
        case zip::kMsgInsertDisk:
            return "[Error] Another disk of a split archive was asked for" +
                   (text.empty() ? std::string() : ": " + text);
        default:
            break;
    }
    if (text.empty() && detail.empty())
        return "[Error] The ZIP engine reported a problem (message " + std::to_string(id) + ")";
    // One of the two is empty here, so joining them gives the other without a stray colon.
    if (text.empty() || detail.empty())
        return "[Error] " + text + detail;
    return "[Error] " + text + ": " + detail;
}

}  // namespace tarvelo::run
