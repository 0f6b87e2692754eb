// Memory freed and asked for again comes back without fresh pages once the program keeps it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>

#include "platform/process_start.h"

namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Faults taken while a buffer of `size` bytes is asked for, filled and freed.
long FaultsOfOneBuffer(size_t size) {
    const long before = MinorFaults();
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 1, size);
    // Seen from outside, so that the compiler cannot leave the buffer out.
    asm volatile("" : : "r"(buffer.get()) : "memory");
    buffer.reset();
    return MinorFaults() - before;
}

}  // namespace

TEST(FreedMemory, BuffersOfAFewMiBAreKeptForTheirNextUseAndReleasedOnRequest) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's, which this tunes";
#endif
    constexpr size_t kBuffer = size_t{4} << 20;  // 1,024 pages
    tarvelo::platform::KeepFreedMemory();
    FaultsOfOneBuffer(kBuffer);  // the first use touches fresh pages
    EXPECT_LT(FaultsOfOneBuffer(kBuffer), 64) << "a kept buffer came back as fresh pages";
    tarvelo::platform::ReleaseFreeMemory();
    EXPECT_GT(FaultsOfOneBuffer(kBuffer), 512) << "the kept memory was not given back";
}
