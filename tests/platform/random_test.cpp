// The system's random source: what AES salts are drawn from.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::platform {
namespace {

TEST(SystemRandomBytes, EveryDrawIsNewAndUsesEveryByteValue) {
    std::set<std::array<uint8_t, 16>> draws;
    std::set<uint8_t> values;
    for (int i = 0; i < 1000; ++i) {
        std::array<uint8_t, 16> salt{};
        ASSERT_TRUE(SystemRandomBytes(salt.data(), salt.size()));
        draws.insert(salt);
        values.insert(salt.begin(), salt.end());
    }
    EXPECT_EQ(draws.size(), 1000u);
    // 16000 random bytes miss one of the 256 values with a chance below 1e-24.
    EXPECT_EQ(values.size(), 256u);
    // A large request is filled whole, however the system hands it out.
    std::vector<uint8_t> large(1 << 20, 0);
    ASSERT_TRUE(SystemRandomBytes(large.data(), large.size()));
    std::set<uint8_t> tail(large.end() - 16384, large.end());
    EXPECT_EQ(tail.size(), 256u);
}

}  // namespace
}  // namespace tarvelo::platform
