// TWorkerPool: a fixed set of threads taking tasks in the order they were submitted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::zip {

class TWorkerPool {
  public:
    // Starts `threads` workers (at least one). They run at the scheduling policy and nice value
    // of the creating thread, so a run at idle priority stays idle on every thread.
    explicit TWorkerPool(int threads);
    // Drops tasks not yet started and waits for the running ones.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    void Submit(std::function<void()> task);
    int size() const { return static_cast<int>(threads_.size()); }

    // The thread count a setting of 0 (or less) means: one per core.
    static int DefaultThreads();

  private:
    void Work(const platform::ThreadScheduling& scheduling);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tarvelo::zip
