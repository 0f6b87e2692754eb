// ServiceManager: stopping and starting system services by name, behind one interface.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::system {

// Service states, numbered as the run and its log know them; 0 = could not be queried.
enum ServiceStateCode : int {
    kServiceUnknown = 0,
    kServiceStopped = 1,
    kServiceStartPending = 2,
    kServiceStopPending = 3,
    kServiceRunning = 4,
    kServiceContinuePending = 5,
    kServicePausePending = 6,
    kServicePaused = 7,
};

// Services are shown by their display names; the key name is looked up from it each time one
// is queried, stopped or started. Every wait ends after a bounded time.
class ServiceManager {
  public:
    virtual ~ServiceManager() = default;

    // False when service control cannot be reached at all (no system bus, for example).
    virtual bool Available() = 0;
    // Why service control cannot be reached, when more is known than that it cannot (a
    // library that is missing, for example); empty otherwise.
    virtual std::string UnavailableReason() { return {}; }
    // The key name for a display name; empty when unknown or unreachable.
    virtual std::string ServiceNameFromDisplayName(const std::string& displayName) = 0;
    virtual int ServiceState(const std::string& keyName) = 0;
    bool ServiceIsRunning(const std::string& keyName) {
        return ServiceState(keyName) == kServiceRunning;
    }
    // True when the service ends up running / stopped.
    virtual bool StartServiceAndWait(const std::string& keyName) = 0;
    virtual bool StopServiceAndWait(const std::string& keyName) = 0;
    // Appends the display names of all services; false when the manager cannot be reached.
    virtual bool ServiceGetList(std::vector<std::string>& displayNames) = 0;
};

}  // namespace tarvelo::system
