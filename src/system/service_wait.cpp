// Waiting for a service to reach a state, with a bounded time.
#include "system/service_wait.h"

#include <chrono>
#include <thread>

#include "system/service_manager.h"

namespace tarvelo::system {

namespace {

bool IsPending(int state) {
    return state == kServiceStartPending || state == kServiceStopPending ||
           state == kServiceContinuePending || state == kServicePausePending;
}

}  // namespace

bool WaitForServiceState(const std::function<int()>& queryState, int target,
                         const ServiceWaitLimits& limits,
                         const std::function<void()>& betweenPolls) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMilliseconds);
    // A state that is neither target nor pending right after the request may still be the old
    // one (the request is queued); give it one poll before giving up.
    bool firstPoll = true;
    for (;;) {
        const int state = queryState();
        if (state == target) {
            return true;
        }
        if (state == kServiceUnknown) {
            return false;
        }
        if (!IsPending(state) && !firstPoll) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        firstPoll = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(limits.pollMilliseconds));
        if (betweenPolls) {
            betweenPolls();
        }
    }
}

}  // namespace tarvelo::system
