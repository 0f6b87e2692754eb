// The about box's and the update notice's texts.
#include "util/about_texts.h"

#include <sstream>

namespace tarvelo::util {

std::string BuildDateText(const std::string& compilerDate) {
    std::istringstream in(compilerDate);
    std::string month, year;
    int day = 0;
    if (!(in >> month >> day >> year) || month.size() != 3 || day < 1 || day > 31 ||
        year.size() != 4) {
        return compilerDate;
    }
    return std::to_string(day) + " " + month + " " + year;
}

std::string VersionText(const std::string& version, const std::string& compilerDate,
                        const std::string& compilerTime) {
    return version + " (Built on " + BuildDateText(compilerDate) + " at " + compilerTime + ")";
}

std::string SupportMessageText(const std::string& version) {
    return "I am using Tarvelo version " + version + "\r\n";
}

const char* const kUpdateNoticeText =
    "Tarvelo has no update service of its own: new versions come with your distribution's "
    "packages. Your package manager installs them together with the other updates of your "
    "system (for example \"sudo apt update && sudo apt upgrade\").";

}  // namespace tarvelo::util
