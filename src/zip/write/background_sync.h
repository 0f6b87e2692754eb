// TBackgroundSync: puts a file that is still being written on disk from a thread of its own, so
// that the sync that completes it finds little left to do and the writer never waits for the
// disk on the way.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/file_handle.h"
#include "platform/platform.h"

namespace tarvelo::zip {

class TBackgroundSync {
  public:
    TBackgroundSync() = default;
    ~TBackgroundSync() { Abandon(); }
    TBackgroundSync(const TBackgroundSync&) = delete;
    TBackgroundSync& operator=(const TBackgroundSync&) = delete;

    // Starts syncing `file` unless a sync is still running (then this one is left out: the next
    // covers its bytes too) or the process is short of file descriptors. The sync works on a
    // descriptor of its own, so `file` may be closed at any time.
    void Start(const platform::FileHandle& file);
    // Waits for the running sync, if any. The errno of the first sync that failed (0: none);
    // it is kept until Abandon, because the system reports a failed write-back only once.
    int Wait();
    // Lets a running sync finish on its own without waiting for it (a Stop must not wait for a
    // slow disk), and forgets how the syncs went: for a file given up, or a new file.
    void Abandon();

  private:
    struct Shared {
        std::atomic<bool> running{false};
        std::atomic<int> error{0};
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

}  // namespace tarvelo::zip
