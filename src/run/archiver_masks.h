// The entry's masks in the forms each external archiver understands, so that it selects what the
// built-in writer would.
#pragma once

#include <string>
#include <vector>

#include "run/archiver_command_line.h"

namespace tarvelo::run {

struct ArchiverMaskArguments {
    std::vector<std::string> switches;  // go before the archive path
    std::vector<std::string> names;     // go after the archive path
};

// Each mask becomes whole arguments (never split at blanks); empty masks are left out, as the
// built-in writer leaves them out. `prefix` goes before each include mask (the folder in the
// absolute forms, else empty); `delimiter` separates a folder part in a mask.
//
// 7-Zip matches "*.*" only to names with a dot, matches letter case exactly, takes a plain name
// in every sub-folder under -r and applies "-x!" to the top folder only. The built-in writer
// takes every file for "*.*" (a name without a dot is matched with one appended), ignores letter
// case, takes a plain name from the entry's folder only and excludes by name at any depth. So
// for 7-Zip: "*.*" becomes "*", "name.*" also adds "name", a plain name becomes "-ir-!name",
// excludes become "-xr!mask" (the caller adds "-ssc-" for the letter case). WinRAR and WinZip
// already read masks the DOS way and get them as they are.
ArchiverMaskArguments TranslateMasks(ArchiverKind kind, const std::vector<std::string>& includes,
                                     const std::vector<std::string>& excludes,
                                     const std::string& prefix, char delimiter = '/');

}  // namespace tarvelo::run
