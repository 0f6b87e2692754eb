// Tests of the stop and restart phases against a hand-written service manager, and of the
// bounded wait for a service state.
#include "run/service_phases.h"

#include <gmock/gmock.h>

#include <chrono>
#include <map>

#include "run/service_wait.h"
#include "support/recording_run_host.h"

namespace tarvelo::run {
namespace {

using test::RecordingRunHost;
using ::testing::ElementsAre;

// Services by display name "Display X" with key "x.service"; records every stop and start.
class FakeServiceManager : public ServiceManager {
  public:
    bool available = true;
    std::map<std::string, int> states;   // key -> state
    std::map<std::string, bool> refuse;  // key -> stop/start fails
    std::vector<std::string> calls;

    bool Available() override { return available; }
    std::string ServiceNameFromDisplayName(const std::string& displayName) override {
        const std::string key = displayName.substr(displayName.find(' ') + 1) + ".service";
        return states.count(key) ? key : "";
    }
    int ServiceState(const std::string& key) override {
        return states.count(key) ? states[key] : kServiceUnknown;
    }
    bool StartServiceAndWait(const std::string& key) override {
        calls.push_back("start " + key);
        if (refuse[key])
            return false;
        states[key] = kServiceRunning;
        return true;
    }
    bool StopServiceAndWait(const std::string& key) override {
        calls.push_back("stop " + key);
        if (refuse[key])
            return false;
        states[key] = kServiceStopped;
        return true;
    }
    bool ServiceGetList(std::vector<std::string>& names) override {
        for (const auto& [key, state] : states)
            names.push_back("Display " + key);
        return true;
    }
};

struct PhaseFixture : ::testing::Test {
    FakeServiceManager services;
    RecordingRunHost host;
    RunLog log{host};
    std::vector<std::string> stopped;
    int errors = 0;
};

TEST_F(PhaseFixture, StopsInListOrderAndRestartsInSequenceOrder) {
    services.states = {{"a.service", kServiceRunning}, {"b.service", kServiceRunning}};
    StopServicesPhase(services, {"Display a", "Display b"}, log, host, stopped, errors);
    RestartServicesPhase(services, {"display B", "Display a"}, stopped, log, host, errors);
    EXPECT_THAT(services.calls, ElementsAre("stop a.service", "stop b.service", "start b.service",
                                            "start a.service"));
    EXPECT_THAT(host.Messages(),
                ElementsAre("", "Stopping service \"Display a\"", "Stopped service \"Display a\"",
                            "Stopping service \"Display b\"", "Stopped service \"Display b\"", "",
                            "Starting service \"display B\"", "Started service \"display B\"",
                            "Starting service \"Display a\"", "Started service \"Display a\""));
    EXPECT_EQ(errors, 0);
    // Stop is disabled while services change and enabled again afterwards, in both phases.
    EXPECT_THAT(host.stopEnabledChanges, ElementsAre(false, true, false, true));
}

TEST_F(PhaseFixture, AlreadyStoppedIsOnlyReportedAndNeverStarted) {
    services.states = {{"a.service", kServiceStopped}, {"b.service", kServiceRunning}};
    StopServicesPhase(services, {"Display a", "Display b", "Display unknown"}, log, host, stopped,
                      errors);
    EXPECT_THAT(stopped, ElementsAre("Display b"));
    RestartServicesPhase(services, {"Display a"}, stopped, log, host, errors);
    // b is not in the restart sequence: it stays stopped; a was never stopped: not started.
    EXPECT_THAT(services.calls, ElementsAre("stop b.service"));
    EXPECT_EQ(services.states["b.service"], kServiceStopped);
    EXPECT_THAT(host.Messages(),
                ElementsAre("", "[Warning] Service \"Display a\" is already stopped",
                            "[Error] Service \"Display unknown\" not found, it was not stopped",
                            "Stopping service \"Display b\"", "Stopped service \"Display b\""));
}

TEST_F(PhaseFixture, FailuresAreLoggedAndCounted) {
    services.states = {{"a.service", kServiceRunning}};
    services.refuse["a.service"] = true;
    StopServicesPhase(services, {"Display a"}, log, host, stopped, errors);
    EXPECT_EQ(errors, 1);
    EXPECT_THAT(stopped, ElementsAre("Display a"));
    RestartServicesPhase(services, {"Display a"}, stopped, log, host, errors);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(host.Messages()[2], "[Error] Unable to stop service \"Display a\"");
    EXPECT_EQ(host.Messages().back(), "[Error] Unable to start service \"Display a\"");
}

TEST_F(PhaseFixture, UnreachableServiceControlIsSaidOnceAndNothingIsTouched) {
    services.available = false;
    StopServicesPhase(services, {"Display a", "Display b"}, log, host, stopped, errors);
    RestartServicesPhase(services, {"Display a"}, stopped, log, host, errors);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(errors, 1);  // the backup is not taken with the services stopped
    EXPECT_THAT(host.Messages(),
                ElementsAre("",
                            "[Error] Service control is not available here, services were "
                            "not stopped"));
    // An empty stop list says nothing at all.
    host.lines.clear();
    StopServicesPhase(services, {}, log, host, stopped, errors);
    EXPECT_TRUE(host.lines.empty());
}

TEST(ServiceWaitTest, EndsOnTargetFailureSettledStateOrTimeLimit) {
    const ServiceWaitLimits fast{1, 200};
    struct Case {
        std::vector<int> states;  // successive answers; the last repeats
        bool expected;
    } cases[] = {
        {{kServiceStartPending, kServiceStartPending, kServiceRunning}, true},
        {{kServiceStartPending, kServiceUnknown}, false},
        {{kServiceStartPending, kServiceStopped}, false},  // failed to start and settled
        {{kServiceStopped, kServiceRunning}, true},        // old state seen once, then running
    };
    for (const Case& c : cases) {
        size_t i = 0;
        auto query = [&] { return c.states[std::min(i++, c.states.size() - 1)]; };
        EXPECT_EQ(WaitForServiceState(query, kServiceRunning, fast, nullptr), c.expected);
    }
    // A service that stays pending for ever: the wait still ends after the limit.
    const auto start = std::chrono::steady_clock::now();
    int polls = 0;
    EXPECT_FALSE(WaitForServiceState([] { return kServiceStartPending; }, kServiceRunning,
                                     ServiceWaitLimits{5, 100}, [&] { ++polls; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GT(polls, 0);
}

}  // namespace
}  // namespace tarvelo::run
