// WritePrivateFile: a file only its owner may read (a run's log and summary name servers,
// users and folders), replaced whole or not at all.
#pragma once

#include <string>

namespace tarvelo::run {

// Writes `text` to `path` through an owner-only temporary file in the same folder, renamed
// into place. False (errno set, nothing left behind) when it cannot.
bool WritePrivateFile(const std::string& path, const std::string& text);

}  // namespace tarvelo::run
