// The bounded wait for a service state.
#include "system/service_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "system/service_manager.h"

namespace tarvelo::system {
namespace {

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
}  // namespace tarvelo::system
