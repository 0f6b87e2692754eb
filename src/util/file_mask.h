// File-name masks as a directory search understands them: "*" and "?", letter case ignored.
#pragma once

#include <string>

namespace tarvelo::util {

// True when `name` matches `mask`: "*" is any run of characters (also none), "?" exactly one,
// anything else itself, ASCII letters compared without case. A name without an extension is
// also tried with a "." appended, so "*.*" matches "README" as it does on Windows.
bool MatchesFileMask(const std::string& name, const std::string& mask);

}  // namespace tarvelo::util
