// Paths longer than the system's PATH_MAX (folders nested deeper than one call can name).
#pragma once

#include <string>

namespace tarvelo::platform::posix {

// open(2) for `path`; a path too long for one call is opened piece by piece. Returns the
// descriptor, or -1 with errno set.
int OpenPath(const std::string& path, int flags, int mode = 0);

}  // namespace tarvelo::platform::posix
