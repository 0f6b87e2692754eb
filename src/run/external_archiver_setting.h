// ExternalArchiverSetting: which external archiver a profile selects, with its settings and the
// messages of its checks.
#pragma once

#include <string>

#include "profile/profile_options.h"
#include "profile/settings.h"

namespace tarvelo::run {

struct ExternalArchiverSetting {
    bool external = false;
    std::string path;
    std::string parameters;
    std::string format;  // file extension, lower-cased
    const char* notConfiguredMessage = "";
    const char* notFoundMessage = "";
};

// The archiver the profile's archive format selects; `external` is false for the built-in ZIP.
ExternalArchiverSetting ExternalArchiverFor(const ProfileOptions& options,
                                            const Settings& settings);

}  // namespace tarvelo::run
