// A word to the user's desktop: a notification through the freedesktop Notifications service on
// the session bus, for runs nobody watches.
#pragma once

#include <string>

namespace tarvelo::system {

// Shows `summary` with `body` as a notification from Tarvelo. Returns an empty string when the
// desktop took it, else why not (no session bus, no notification service, no libsystemd): a
// machine without a desktop is no fault of the run, so callers pass over it. Waits a few seconds
// at most for a service that does not answer.
std::string NotifyDesktop(const std::string& summary, const std::string& body);

}  // namespace tarvelo::system
