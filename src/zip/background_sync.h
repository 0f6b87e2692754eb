// TBackgroundSync: puts a file that is still being written on disk from a thread of its own, so
// that the sync that completes it finds little left to do and the writer never waits for the
// disk on the way.
#pragma once

#include <atomic>
#include <thread>

#include "platform/file_handle.h"
#include "platform/platform.h"

namespace tarvelo::zip {

class TBackgroundSync {
  public:
    TBackgroundSync() = default;
    ~TBackgroundSync() { Wait(); }
    TBackgroundSync(const TBackgroundSync&) = delete;
    TBackgroundSync& operator=(const TBackgroundSync&) = delete;

    // Starts syncing `file` unless a sync is still running (then this one is left out: the next
    // covers its bytes too). The file must stay open until Wait returns.
    void Start(const platform::FileHandle& file);
    // Waits for the running sync, if any. The errno of the first sync that failed (0: none);
    // it is kept until Reset, because the system reports a failed write-back only once.
    int Wait();
    // Forgets a failure, for a new file.
    void Reset() {
        Wait();
        error_ = 0;
    }

  private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> error_{0};
    platform::ThreadScheduling scheduling_;
};

}  // namespace tarvelo::zip
