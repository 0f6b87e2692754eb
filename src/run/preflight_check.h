// The pre-flight check of a profile: every check a run makes before archiving, without
// creating or changing anything.
#pragma once

#include <string>
#include <vector>

#include "profile/profile.h"
#include "profile/settings.h"
#include "system/service_manager.h"

namespace tarvelo::run {

// One line per problem found; empty when the profile would start. Covers the run's own checks
// (e-mail options, names, destinations, activation, external archiver), sources that exist,
// destination and log folders that exist or can be created and are writable, and complete SMTP
// and FTP settings, and, with `services`, services to stop that are known to service control.
// `warnings`, when given, gets what would not stop a run but changes what it does (a
// destination inside a source folder that is emptied stays, with all it holds).
std::vector<std::string> PreflightCheck(const Profile& profile, const Settings& settings,
                                        system::ServiceManager* services = nullptr,
                                        std::vector<std::string>* warnings = nullptr);

}  // namespace tarvelo::run
