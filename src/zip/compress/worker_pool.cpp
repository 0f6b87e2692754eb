// The worker threads of the compression pipeline.
#include "zip/compress/worker_pool.h"

#include <algorithm>

#include "platform/platform.h"

namespace tarvelo::zip {

TWorkerPool::TWorkerPool(int threads) {
    // Linux keeps the policy and the nice value per thread; copy the creator's explicitly so the
    // workers never run at a higher priority than the thread that asked for the work.
    const platform::ThreadScheduling scheduling = platform::GetThreadScheduling();
    const int n = std::max(1, threads);
    threads_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        threads_.emplace_back([this, scheduling] { Work(scheduling); });
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

int TWorkerPool::DefaultThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void TWorkerPool::Submit(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TWorkerPool::Work(const platform::ThreadScheduling& scheduling) {
    platform::SetThreadScheduling(scheduling);
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace tarvelo::zip
