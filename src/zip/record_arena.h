// TRecordArena: the records of one directory load come from a few large blocks instead of one
// allocation each. With 100,000 entries, making and freeing the records one by one costs as much
// as reading them; the blocks go back all at once when the last record made in them is gone.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "platform/prefaulted_region.h"

namespace tarvelo::zip {

class TRecordArena {
  public:
    TRecordArena() = default;
    // For about `expectedBytes` of records to come: they are placed in one region that a helper
    // faults in ahead of them (what does not fit goes to blocks as usual).
    explicit TRecordArena(size_t expectedBytes)
        : region_(std::make_unique<platform::PrefaultedRegion>(expectedBytes)) {}

    // Memory for `size` bytes aligned to `align` (at most alignof(std::max_align_t)). Not
    // thread-safe: one thread makes the records of an arena.
    void* Allocate(size_t size, size_t align) {
        if (region_ != nullptr) {
            const size_t start = (regionUsed_ + align - 1) & ~(align - 1);
            if (start + size <= region_->size()) {
                regionUsed_ = start + size;
                return region_->data() + start;
            }
        }
        size_t start = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || start + size > blockSize_) {
            const size_t bytes = size > kBlockSize ? size : kBlockSize;
            blocks_.push_back(std::make_unique<std::max_align_t[]>(
                (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
            blockSize_ = bytes;
            start = 0;
        }
        used_ = start + size;
        return reinterpret_cast<std::byte*>(blocks_.back().get()) + start;
    }

  private:
    // Below the size from which the allocator maps memory of its own, so the blocks come from
    // the heap and its large pages.
    static constexpr size_t kBlockSize = size_t{64} << 10;
    std::unique_ptr<platform::PrefaultedRegion> region_;
    size_t regionUsed_ = 0;
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
    size_t blockSize_ = 0;
    size_t used_ = 0;
};

// An allocator for std::allocate_shared over an arena: each record's control block holds the
// arena, so it lives as long as any of its records; giving memory back is left to the arena.
template <typename T>
struct TArenaAllocator {
    using value_type = T;

    explicit TArenaAllocator(std::shared_ptr<TRecordArena> a) : arena(std::move(a)) {}
    template <typename U>
    TArenaAllocator(const TArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T*, size_t) noexcept {}

    template <typename U>
    bool operator==(const TArenaAllocator<U>& other) const {
        return arena == other.arena;
    }

    std::shared_ptr<TRecordArena> arena;
};

}  // namespace tarvelo::zip
