// Tests of the stop and restart phases against a hand-written service manager.
#include "run/service_phases.h"

#include <gmock/gmock.h>

#include <map>

#include "support/recording_run_host.h"
#include "system/service_manager.h"

namespace tarvelo::run {
namespace {

using test::RecordingRunHost;
using ::testing::ElementsAre;

// Services by display name "Display X" with key "x.service"; records every stop and start.
class FakeServiceManager : public system::ServiceManager {
  public:
    bool available = true;
    // A key that is absent here stands for a service that does not exist.
    std::map<std::string, int> states;   // key -> state
    std::map<std::string, bool> refuse;  // key -> stop/start fails
    std::vector<std::string> calls;

    bool Available() override { return available; }
    // Takes what follows the first space and adds ".service", so "Display a" becomes "a.service".
    // A name without a space is used whole, because npos + 1 is 0. The result is empty when the
    // test set no state for that key.
    std::string ServiceNameFromDisplayName(const std::string& displayName) override {
        const std::string key = displayName.substr(displayName.find(' ') + 1) + ".service";
        return states.count(key) ? key : "";
    }
    // The key is looked up with count first, since states[key] alone would add an unknown service
    // to the map.
    int ServiceState(const std::string& key) override {
        return states.count(key) ? states[key] : system::kServiceUnknown;
    }
    bool StartServiceAndWait(const std::string& key) override {
        // The call is noted before the refusal is looked up, so a refused attempt shows in the
        // list too, while the state stays as it was.
        calls.push_back("start " + key);
        if (refuse[key])
            return false;
        states[key] = system::kServiceRunning;
        return true;
    }
    bool StopServiceAndWait(const std::string& key) override {
        calls.push_back("stop " + key);
        if (refuse[key])
            return false;
        states[key] = system::kServiceStopped;
        return true;
    }
    bool ServiceGetList(std::vector<std::string>& names) override {
        for (const auto& [key, state] : states)
            names.push_back("Display " + key);
        return true;
    }
};

// GoogleTest builds a new fixture for each test, so the stopped list and the error count start
// empty. The log keeps its place after the host because members are built in the order declared
// and it is given the host. The stop phase fills the stopped list that the restart phase reads,
// and both add to the same error count.
struct PhaseFixture : ::testing::Test {
    FakeServiceManager services;
    RecordingRunHost host;
    RunLog log{host};
    std::vector<std::string> stopped;
    int errors = 0;
};

TEST_F(PhaseFixture, StopsInListOrderAndRestartsInSequenceOrder) {
    services.states = {{"a.service", system::kServiceRunning},
                       {"b.service", system::kServiceRunning}};
    StopServicesPhase(services, {"Display a", "Display b"}, log, host, stopped, errors);
    // The restart sequence has the opposite order and another case. The fake would turn "display
    // B" into "B.service", which it does not know, so the expected start of b.service needs the
    // sequence name matched to "Display b" in the stopped list regardless of case. The log lines
    // keep the spelling of the sequence.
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
    services.states = {{"a.service", system::kServiceStopped},
                       {"b.service", system::kServiceRunning}};
    // The unknown service is last in the list, yet its error is expected before b is stopped: the
    // whole list is checked before the first service is touched.
    StopServicesPhase(services, {"Display a", "Display b", "Display unknown"}, log, host, stopped,
                      errors);
    EXPECT_THAT(stopped, ElementsAre("Display b"));
    RestartServicesPhase(services, {"Display a"}, stopped, log, host, errors);
    // b is not in the restart sequence: it stays stopped; a was never stopped: not started.
    EXPECT_THAT(services.calls, ElementsAre("stop b.service"));
    EXPECT_EQ(services.states["b.service"], system::kServiceStopped);
    // There is no second empty line, as a restart phase with nothing to start logs nothing.
    EXPECT_THAT(host.Messages(),
                ElementsAre("", "[Warning] Service \"Display a\" is already stopped",
                            "[Error] Service \"Display unknown\" not found, it was not stopped",
                            "Stopping service \"Display b\"", "Stopped service \"Display b\""));
}

// A service whose stop failed still goes on the stopped list, so the restart phase tries to start
// it. That start is refused too, which takes the error count from 1 to 2.
TEST_F(PhaseFixture, FailuresAreLoggedAndCounted) {
    services.states = {{"a.service", system::kServiceRunning}};
    services.refuse["a.service"] = true;
    StopServicesPhase(services, {"Display a"}, log, host, stopped, errors);
    EXPECT_EQ(errors, 1);
    EXPECT_THAT(stopped, ElementsAre("Display a"));
    RestartServicesPhase(services, {"Display a"}, stopped, log, host, errors);
    EXPECT_EQ(errors, 2);
    // Index 2 follows the empty line at 0 and the "Stopping service" line at 1.
    EXPECT_EQ(host.Messages()[2], "[Error] Unable to stop service \"Display a\"");
    EXPECT_EQ(host.Messages().back(), "[Error] Unable to start service \"Display a\"");
}

// Two services are asked for but only one error is counted and logged, and the restart phase adds
// neither a line nor an error.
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
    // Service control is still unavailable here, so this also shows that an empty list is noticed
    // before the phase complains about that.
    StopServicesPhase(services, {}, log, host, stopped, errors);
    EXPECT_TRUE(host.lines.empty());
}

}  // namespace
}  // namespace tarvelo::run
