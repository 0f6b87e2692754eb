// How much freed memory the C library keeps for the program, through glibc's malloc options.
#include <malloc.h>

#include "platform/process_start.h"

namespace tarvelo::platform {

namespace {

// Blocks up to this size come from the heap (and are kept) rather than being mapped for
// themselves and unmapped when freed; the largest value glibc takes on 64-bit systems.
constexpr int kMapOwnAbove = 32 << 20;
// Free memory at the top of the heap kept rather than given back.
constexpr int kKeepFree = 64 << 20;

}  // namespace

void KeepFreedMemory() {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, kMapOwnAbove);
    mallopt(M_TRIM_THRESHOLD, kKeepFree);
#endif
}

void ReleaseFreeMemory() {
    malloc_trim(0);
}

}  // namespace tarvelo::platform
