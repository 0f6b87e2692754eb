// PrefaultedRegion: zeroed, writable memory of at least the size asked for, whatever its helper
// has faulted in so far.
#include <cstring>

#include <gtest/gtest.h>
#include "platform/prefaulted_region.h"

namespace tarvelo::platform {
namespace {

TEST(PrefaultedRegion, ZeroedWritableAndAtLeastAsLargeAsAsked) {
    for (size_t bytes : {size_t{1}, size_t{3} << 20, (size_t{5} << 20) + 17}) {
        PrefaultedRegion region(bytes);
        ASSERT_NE(region.data(), nullptr) << bytes;
        ASSERT_GE(region.size(), bytes);
        // Filled from the front while the helper may still be at work further on.
        std::memset(region.data(), 0xA5, bytes);
        for (size_t at = 0; at < bytes; at += 4096)
            ASSERT_EQ(region.data()[at], std::byte{0xA5}) << at;
        for (size_t at = bytes; at < region.size(); at += 4093)
            ASSERT_EQ(region.data()[at], std::byte{0}) << at;
    }
    PrefaultedRegion none(0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace tarvelo::platform
