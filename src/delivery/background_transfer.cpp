// Runs one transfer on a worker thread while the calling thread handles its events.
#include "delivery/background_transfer.h"

#include <chrono>

namespace tarvelo::delivery {

// Run starts the work on worker_, then loops on the calling thread, running one queued event per
// pass until the queue is empty and done_ is set. mutex_ guards events_ and done_; wake_ signals a
// change to either. Destruction waits for the worker, since destroying a joinable std::thread
// terminates the program.
BackgroundTransfer::~BackgroundTransfer() {
    JoinWorker();
}

void BackgroundTransfer::Post(std::function<void()> event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }
    wake_.notify_one();
}

void BackgroundTransfer::JoinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void BackgroundTransfer::Run(const std::function<void()>& work, const std::function<void()>& idle) {
    // Assigning to a still joinable std::thread would terminate the program, and an earlier worker
    // could set done_ after the reset below.
    JoinWorker();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = false;
    }
    worker_ = std::thread([this, work] {
        work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
    });
    // Already due, so idle gets its first call on the first pass.
    auto nextIdle = std::chrono::steady_clock::now();
    for (;;) {
        std::function<void()> event;
        bool finished = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_until(lock, nextIdle, [this] { return !events_.empty() || done_; });
            if (!events_.empty()) {
                event = std::move(events_.front());
                events_.pop_front();
            } else {
                // Read only when the queue is empty, so events posted before the work ended still
                // run.
                finished = done_;
            }
        }
        if (event) {
            event();  // outside the lock: it may log, pump or even join the worker
        } else if (finished) {
            break;
        }
        if (std::chrono::steady_clock::now() >= nextIdle) {
            if (idle) {
                idle();
            }
            // Counted from the return of idle, so a slow idle still leaves 100 ms for events.
            nextIdle = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        }
    }
    JoinWorker();
}

}  // namespace tarvelo::delivery
