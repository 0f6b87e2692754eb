// Records made side by side in an arena's region and blocks, destroyed together with it.
#include "zip/format/record_arena.h"

#include <new>
#include <type_traits>

namespace tarvelo::zip {

// A record is counted as made before it is constructed, so making one must not fail.
static_assert(std::is_nothrow_default_constructible_v<TZipHeaderInfo>);

std::shared_ptr<TZipHeaderInfo> TRecordArena::Make(const std::shared_ptr<TRecordArena>& arena) {
    TRecordArena& a = *arena;
    void* place;
    if (a.region_ != nullptr && (a.inRegion_ + 1) * sizeof(TZipHeaderInfo) <= a.region_->size()) {
        place = a.region_->data() + a.inRegion_ * sizeof(TZipHeaderInfo);
        ++a.inRegion_;
    } else {
        if (a.blocks_.empty() || a.inLastBlock_ == kPerBlock) {
            a.blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(kPerBlock));
            a.inLastBlock_ = 0;
        }
        place = &a.blocks_.back()[a.inLastBlock_];
        ++a.inLastBlock_;
    }
    // Shares the arena's count: the record lives as long as the arena, which lives as long as
    // any of its records.
    return std::shared_ptr<TZipHeaderInfo>(arena, new (place) TZipHeaderInfo());
}

TRecordArena::~TRecordArena() {
    for (size_t i = 0; i < inRegion_; ++i) {
        std::destroy_at(std::launder(
            reinterpret_cast<TZipHeaderInfo*>(region_->data() + i * sizeof(TZipHeaderInfo))));
    }
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const size_t made = b + 1 == blocks_.size() ? inLastBlock_ : kPerBlock;
        for (size_t i = 0; i < made; ++i)
            std::destroy_at(std::launder(reinterpret_cast<TZipHeaderInfo*>(&blocks_[b][i])));
    }
}

}  // namespace tarvelo::zip
