// PrefaultedRegion on Linux: an anonymous mapping marked for transparent huge pages, populated
// piece by piece with MADV_POPULATE_WRITE (Linux 5.14), which faults pages in as a write would
// without writing anything, so the helper and the thread filling the region never touch the
// same bytes. On an older kernel the pages are simply faulted in by their first use.
#include "platform/prefaulted_region.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace tarvelo::platform {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

PrefaultedRegion::PrefaultedRegion(size_t bytes) {
    if (bytes == 0)
        return;
    const size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    // One large page more, so that the region can start on a large-page boundary.
    const size_t mappingSize = size + kLargePage;
    void* p =
        mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    mapping_ = p;
    mappingSize_ = mappingSize;
    const auto start = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    data_ = reinterpret_cast<std::byte*>(start);
    size_ = size;
#ifdef MADV_HUGEPAGE
    madvise(data_, size_, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    try {
        helper_ = std::thread([this] {
            for (size_t done = 0; done < size_ && !stop_.load(std::memory_order_relaxed);
                 done += kLargePage) {
                if (madvise(data_ + done, std::min(kLargePage, size_ - done),
                            MADV_POPULATE_WRITE) != 0) {
                    break;  // not known to this kernel, or no memory: first use faults instead
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread to spare: the pages fault in as they are used.
    }
#endif
}

PrefaultedRegion::~PrefaultedRegion() {
    stop_ = true;
    if (helper_.joinable())
        helper_.join();
    if (mapping_ != nullptr)
        munmap(mapping_, mappingSize_);
}

}  // namespace tarvelo::platform
