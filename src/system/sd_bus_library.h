// libsystemd is loaded on first use (sd_bus_library.cpp); this says whether it could be.
#pragma once

#include <string>

namespace tarvelo::system {

// Why libsystemd cannot be used, or empty when it can. Loads the library if nothing has yet.
std::string SdBusUnavailableReason();

}  // namespace tarvelo::system
