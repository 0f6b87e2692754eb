// Waiting for a service to reach a state, with a bounded time.
#pragma once

#include <functional>

namespace tarvelo::system {

struct ServiceWaitLimits {
    int pollMilliseconds = 1000;
    int timeoutMilliseconds = 120000;
};

// Polls `queryState` until it returns `target` (true). Ends with false when a query fails
// (state 0), when the service settles in a state that is neither the target nor pending, or
// when the time limit has passed. `betweenPolls` runs after each wait (may be empty).
bool WaitForServiceState(const std::function<int()>& queryState, int target,
                         const ServiceWaitLimits& limits,
                         const std::function<void()>& betweenPolls);

}  // namespace tarvelo::system
