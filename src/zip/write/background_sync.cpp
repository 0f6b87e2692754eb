// Syncing a file on a thread of its own, at the priority of the thread that writes it.
#include "zip/write/background_sync.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/file_batch.h"

namespace tarvelo::zip {

namespace {

// The sync's descriptor is one more open file for a moment: near the limit of open files the
// files of the backup have it.
constexpr size_t kLeastFreeDescriptors = 64;

}  // namespace

void TBackgroundSync::Start(const platform::FileHandle& file) {
    if (shared_->running.load(std::memory_order_acquire))
        return;
    if (thread_.joinable())
        thread_.join();
    if (platform::FileBatch::FreeDescriptors() < kLeastFreeDescriptors)
        return;
    auto copy = std::make_unique<platform::FileHandle>();
    if (!copy->DuplicateOf(file))
        return;
    // A backup at idle priority puts its archive on disk at idle priority as well.
    const platform::ThreadScheduling scheduling = platform::GetThreadScheduling();
    shared_->running.store(true, std::memory_order_release);
    try {
        thread_ = std::thread([shared = shared_, copy = std::move(copy), scheduling] {
            platform::SetThreadScheduling(scheduling);
            // EINVAL: a file of a kind that cannot be synced.
            if (!copy->SyncData() && errno != EINVAL) {
                int expected = 0;
                shared->error.compare_exchange_strong(expected, errno == 0 ? EIO : errno);
            }
            copy->Close();
            shared->running.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the final sync does all the work, as it would without this.
        shared_->running.store(false, std::memory_order_release);
    }
}

int TBackgroundSync::Wait() {
    if (thread_.joinable())
        thread_.join();
    return shared_->error.load();
}

void TBackgroundSync::Abandon() {
    if (thread_.joinable())
        thread_.detach();
    shared_ = std::make_shared<Shared>();
}

}  // namespace tarvelo::zip
