// Texts the run shares between its phases and the pre-flight check.
#include "run/run_texts.h"

#include "platform/platform.h"
#include "util/ascii_case.h"
#include "util/path_utils.h"

#include <cstdio>
#include <ctime>

namespace tarvelo::run {

using util::AsciiLower;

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

}  // namespace tarvelo::run
