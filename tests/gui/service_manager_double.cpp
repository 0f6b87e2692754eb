// ServiceManagerDouble: a service manager for the window's tests.
#include "service_manager_double.h"

#include "util/ascii_case.h"

namespace tarvelo::gui::test {

// Answers service queries from an in-memory vector instead of the operating system. State, start
// and stop find their service by key name through one linear search, while display names are
// resolved and listed by walking the same vector. A start or stop rewrites the stored state at
// once, so a later state query sees it.
ServiceManagerDouble::ServiceManagerDouble(std::vector<ServiceDouble> list, bool available)
    : services(std::move(list)), available_(available) {}

ServiceDouble* ServiceManagerDouble::Find(const std::string& keyName) {
    for (ServiceDouble& service : services) {
        if (service.keyName == keyName) {
            return &service;
        }
    }
    return nullptr;
}

std::string ServiceManagerDouble::ServiceNameFromDisplayName(const std::string& displayName) {
    for (const ServiceDouble& service : services) {
        if (util::SameTextAscii(service.displayName, displayName)) {
            return service.keyName;
        }
    }
    return {};
}

int ServiceManagerDouble::ServiceState(const std::string& keyName) {
    const ServiceDouble* service = Find(keyName);
    return service != nullptr ? service->state : system::kServiceUnknown;
}

bool ServiceManagerDouble::StartServiceAndWait(const std::string& keyName) {
    // Recorded before the lookup, so a start for an unknown key leaves its entry even though the
    // call returns false.
    calls.push_back("start " + keyName);
    ServiceDouble* service = Find(keyName);
    if (service == nullptr) {
        return false;
    }
    service->state = system::kServiceRunning;
    return true;
}

bool ServiceManagerDouble::StopServiceAndWait(const std::string& keyName) {
    calls.push_back("stop " + keyName);
    ServiceDouble* service = Find(keyName);
    if (service == nullptr) {
        return false;
    }
    service->state = system::kServiceStopped;
    return true;
}

bool ServiceManagerDouble::ServiceGetList(std::vector<std::string>& displayNames) {
    if (!available_) {
        return false;
    }
    int listed = 0;
    for (const ServiceDouble& service : services) {
        // With a limit of 2, two names are appended and the third pass returns false, leaving
        // those two with the caller; -1 never equals the counter.
        if (listed++ == listFailsAfter) {
            return false;
        }
        displayNames.push_back(service.displayName);
    }
    return true;
}

}  // namespace tarvelo::gui::test
