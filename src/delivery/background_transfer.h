// Runs one transfer on a worker thread while the calling thread handles its events.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvelo::delivery {

// The caller starts the work, then waits in Run: events the worker posts are run on the
// caller's thread, in order, and `idle` is called about every 100 ms, so the caller can keep
// its display and its Stop handling alive while the network does its part.
class BackgroundTransfer {
  public:
    BackgroundTransfer() = default;
    ~BackgroundTransfer();
    BackgroundTransfer(const BackgroundTransfer&) = delete;
    BackgroundTransfer& operator=(const BackgroundTransfer&) = delete;

    // Runs `work` on a new thread and waits for it as described above. An event may itself
    // call JoinWorker (a Stop that tears the connection down), after which Run drains the
    // remaining events and returns.
    void Run(const std::function<void()>& work, const std::function<void()>& idle);
    // From the worker: queues an event for the waiting thread.
    void Post(std::function<void()> event);
    // Waits for the worker without running events (they stay queued for Run).
    void JoinWorker();

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> events_;
    bool done_ = true;
    std::thread worker_;
};

}  // namespace tarvelo::delivery
