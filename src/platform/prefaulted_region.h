// PrefaultedRegion: memory for a large table that is about to be filled from the front, made
// ready by a thread of its own. Fresh memory costs a fault per page the first time it is touched
// (and on some virtual machines much more than the zeroing: about 1.6 ms per MiB measured on
// ours), so a thread that fills tens of megabytes of records would spend a good part of its time
// in faults. Here a helper asks the system to fault the pages in ahead of that thread, on a core
// that is otherwise waiting for it. The helper never writes to the memory itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace tarvelo::platform {

class PrefaultedRegion {
  public:
    // `bytes` of zeroed memory (large pages where the system has them); empty when the system
    // gives none.
    explicit PrefaultedRegion(size_t bytes);
    ~PrefaultedRegion();
    PrefaultedRegion(const PrefaultedRegion&) = delete;
    PrefaultedRegion& operator=(const PrefaultedRegion&) = delete;

    std::byte* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    std::byte* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;  // the whole mapping, of which data_ is the aligned part
    size_t mappingSize_ = 0;
    std::atomic<bool> stop_{false};
    std::thread helper_;
};

}  // namespace tarvelo::platform
