// The texts of the about box and the update notice: the version with its build date, the
// support message, and what the update check tells.
#pragma once

#include <string>

namespace tarvelo::util {

// The compiler's __DATE__ ("Jan  5 2027") written as "5 Jan 2027"; other text as it is.
std::string BuildDateText(const std::string& compilerDate);

// "0.1.0 (Built on 5 Jan 2027 at 06:31:00)" from the version and the compiler's __DATE__ and
// __TIME__.
std::string VersionText(const std::string& version, const std::string& compilerDate,
                        const std::string& compilerTime);

// The start of a support message: "I am using Tarvelo version " + version + CR LF.
std::string SupportMessageText(const std::string& version);

// What the update check says: Tarvelo has no update service; updates come with the packages.
extern const char* const kUpdateNoticeText;

}  // namespace tarvelo::util
