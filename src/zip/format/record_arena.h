// TRecordArena: the records of one directory load (or one archive run) are made in a few large
// blocks instead of one allocation each, and share the arena's reference count instead of having
// one each. With 100,000 entries, making and freeing the records one by one costs as much as
// reading them, and a control block of their own would make each record a sixth larger. The
// arena, with every record made in it, goes when the last pointer to any of them is gone.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/prefaulted_region.h"
#include "zip/format/zip_header_info.h"

namespace tarvelo::zip {

class TRecordArena {
  public:
    TRecordArena() = default;
    // For about `expectedRecords` records to come: they are placed in one region that a helper
    // faults in ahead of them (what does not fit goes to blocks as usual).
    explicit TRecordArena(size_t expectedRecords)
        : region_(std::make_unique<platform::PrefaultedRegion>(expectedRecords *
                                                               sizeof(TZipHeaderInfo))) {}
    ~TRecordArena();
    TRecordArena(const TRecordArena&) = delete;
    TRecordArena& operator=(const TRecordArena&) = delete;

    // A new, empty record in `arena`, which it keeps alive. Not thread-safe: one thread makes
    // the records of an arena.
    static std::shared_ptr<TZipHeaderInfo> Make(const std::shared_ptr<TRecordArena>& arena);

  private:
    // Below the size from which the allocator maps memory of its own, so the blocks come from
    // the heap and its large pages.
    static constexpr size_t kBlockSize = size_t{64} << 10;
    static constexpr size_t kPerBlock = kBlockSize / sizeof(TZipHeaderInfo);
    struct alignas(TZipHeaderInfo) Slot {
        std::byte bytes[sizeof(TZipHeaderInfo)];
    };

    std::unique_ptr<platform::PrefaultedRegion> region_;
    size_t inRegion_ = 0;  // records made in the region
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    size_t inLastBlock_ = 0;  // records made in the last block (the others are full)
};

}  // namespace tarvelo::zip
