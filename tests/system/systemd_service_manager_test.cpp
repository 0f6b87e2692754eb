// Tests of the systemd service manager where no system bus answers (as in a container).
#include "system/systemd_service_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvelo::system {
namespace {

// A unit that is reloading still counts as running, and a failed one as stopped. A word outside
// the known set, here "bogus", must give unknown and not be taken for one of the real states.
TEST(SystemdServiceManagerTest, ActiveStatesMapOntoServiceStates) {
    const struct {
        const char* active;
        int state;
    } cases[] = {{"active", kServiceRunning},
                 {"reloading", kServiceRunning},
                 {"inactive", kServiceStopped},
                 {"failed", kServiceStopped},
                 {"activating", kServiceStartPending},
                 {"deactivating", kServiceStopPending},
                 {"bogus", kServiceUnknown}};
    for (const auto& c : cases) {
        EXPECT_EQ(SystemdServiceManager::StateFromActiveState(c.active), c.state) << c.active;
    }
}

TEST(SystemdServiceManagerTest, NoSystemBusMeansNotAvailableAndEveryCallFails) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarvelo-test-bus", 1);
    // The manager is created after the address is set, so the test holds whether the bus is opened
    // in the constructor or on the first call.
    SystemdServiceManager services;
    EXPECT_FALSE(services.Available());
    EXPECT_EQ(services.ServiceNameFromDisplayName("Regular background program processing daemon"),
              "");
    // The answer must be unknown and not stopped: without a bus nothing has been learned about the
    // service.
    EXPECT_EQ(services.ServiceState("cron.service"), kServiceUnknown);
    EXPECT_FALSE(services.ServiceIsRunning("cron.service"));
    EXPECT_FALSE(services.StopServiceAndWait("cron.service"));
    EXPECT_FALSE(services.StartServiceAndWait("cron.service"));
    std::vector<std::string> names;
    // The return value tells a failed listing from an empty one, since names is empty in both
    // cases.
    EXPECT_FALSE(services.ServiceGetList(names));
    EXPECT_TRUE(names.empty());
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace tarvelo::system
