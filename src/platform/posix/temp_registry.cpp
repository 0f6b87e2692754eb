// The temporary files a run is writing, kept where a signal handler can remove them.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace tarvelo::platform {

namespace {

// Fixed slots, so that the signal handler touches no heap: 0 free, 1 being changed, 2 in use.
constexpr int kSlots = 16;
constexpr size_t kPathRoom = 4096;

struct Slot {
    std::atomic<int> state{0};
    char path[kPathRoom];
};

Slot slots[kSlots];

}  // namespace

void TrackTempFile(const std::string& path) {
    if (path.empty() || path.size() >= kPathRoom)
        return;
    for (Slot& slot : slots) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(2);
            return;
        }
    }
}

void UntrackTempFile(const std::string& path) {
    for (Slot& slot : slots) {
        int expected = 2;
        if (slot.state.load() == 2 && path == slot.path &&
            slot.state.compare_exchange_strong(expected, 1)) {
            slot.path[0] = '\0';
            slot.state.store(0);
            return;
        }
    }
}

void RemoveTrackedTempFiles() noexcept {
    for (Slot& slot : slots) {
        int expected = 2;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            unlink(slot.path);
            slot.state.store(0);
        }
    }
}

}  // namespace tarvelo::platform
