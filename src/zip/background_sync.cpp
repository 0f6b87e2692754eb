// Syncing a file on a thread of its own, at the priority of the thread that writes it.
#include "zip/background_sync.h"

#include <cerrno>
#include <system_error>

namespace tarvelo::zip {

void TBackgroundSync::Start(const platform::FileHandle& file) {
    if (running_.load(std::memory_order_acquire))
        return;
    if (thread_.joinable())
        thread_.join();
    // A backup at idle priority puts its archive on disk at idle priority as well.
    scheduling_ = platform::GetThreadScheduling();
    running_.store(true, std::memory_order_release);
    try {
        thread_ = std::thread([this, &file] {
            platform::SetThreadScheduling(scheduling_);
            // EINVAL: a file of a kind that cannot be synced.
            if (!file.SyncData() && errno != EINVAL) {
                int expected = 0;
                error_.compare_exchange_strong(expected, errno == 0 ? EIO : errno);
            }
            running_.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the final sync does all the work, as it would without this.
        running_.store(false, std::memory_order_release);
    }
}

int TBackgroundSync::Wait() {
    if (thread_.joinable())
        thread_.join();
    return error_.load();
}

}  // namespace tarvelo::zip
