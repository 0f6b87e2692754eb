// ServiceManager over systemd's D-Bus interface (sd-bus): units are the services.
#pragma once

#include <string>
#include <vector>

#include "system/service_manager.h"
#include "system/service_wait.h"

struct sd_bus;

namespace tarvelo::system {

// Display name = the unit's Description, key name = the unit name ("cron.service"). The
// ActiveState maps onto the service states: active/reloading = running, inactive/failed =
// stopped, activating = start pending, deactivating = stop pending.
class SystemdServiceManager : public ServiceManager {
  public:
    explicit SystemdServiceManager(ServiceWaitLimits limits = {});
    ~SystemdServiceManager() override;
    SystemdServiceManager(const SystemdServiceManager&) = delete;
    SystemdServiceManager& operator=(const SystemdServiceManager&) = delete;

    bool Available() override;
    std::string UnavailableReason() override;
    std::string ServiceNameFromDisplayName(const std::string& displayName) override;
    int ServiceState(const std::string& keyName) override;
    bool StartServiceAndWait(const std::string& keyName) override;
    bool StopServiceAndWait(const std::string& keyName) override;
    bool ServiceGetList(std::vector<std::string>& displayNames) override;

    // Maps a systemd ActiveState text onto a service state (0 for an unknown text).
    static int StateFromActiveState(const std::string& activeState);

  private:
    struct Unit {
        std::string name;
        std::string description;
    };
    sd_bus* Bus();
    bool ListServiceUnits(std::vector<Unit>& units);
    std::string UnitObjectPath(const std::string& keyName);
    bool CallUnitJob(const char* method, const std::string& keyName);

    ServiceWaitLimits limits_;
    sd_bus* bus_ = nullptr;
    bool connectTried_ = false;
};

}  // namespace tarvelo::system
