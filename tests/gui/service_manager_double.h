// ServiceManagerDouble: the system's service manager for the window's tests, which cannot reach
// one inside a container: services by display name with a key name and a state, a listing that
// can fail part-way, and every stop and start recorded.
#pragma once

#include <string>
#include <vector>

#include "system/service_manager.h"

namespace tarvelo::gui::test {

struct ServiceDouble {
    std::string displayName;
    std::string keyName;
    int state = system::kServiceRunning;
};

class ServiceManagerDouble : public system::ServiceManager {
  public:
    explicit ServiceManagerDouble(std::vector<ServiceDouble> services, bool available = true);

    bool Available() override { return available_; }
    std::string ServiceNameFromDisplayName(const std::string& displayName) override;
    int ServiceState(const std::string& keyName) override;
    bool StartServiceAndWait(const std::string& keyName) override;
    bool StopServiceAndWait(const std::string& keyName) override;
    bool ServiceGetList(std::vector<std::string>& displayNames) override;

    // The listing fails after this many names (negative: it never fails).
    int listFailsAfter = -1;
    std::vector<ServiceDouble> services;
    // "stop <key>" and "start <key>", in order.
    std::vector<std::string> calls;

  private:
    ServiceDouble* Find(const std::string& keyName);

    bool available_;
};

}  // namespace tarvelo::gui::test
