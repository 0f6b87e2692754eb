// The byte-frequency test over samples of a buffer, then a quick scan for repeats.
#include "zip/incompressible.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tarvelo::zip {

namespace {

constexpr size_t kSample = 4096;
// Bits per byte a sample must reach. Random bytes measure about 7.955 over 4 KiB (a sample
// that short never shows all 256 values equally often); data measured this high deflated by
// less than 1% at level 6, while data measured at 7.92 still deflated by 6%.
constexpr double kMinBitsPerByte = 7.94;
// Repeats found by the scan, in bytes, above which the buffer is deflated after all.
constexpr size_t kMostRepeatedPerMille = 15;
constexpr size_t kWindow = 32768;  // how far back deflate looks for a repeat
constexpr size_t kLongestMatch = 258;

// n * log2(n) for the counts a sample can give.
const std::array<float, kSample + 1>& CountTimesLog() {
    static const std::array<float, kSample + 1> table = [] {
        std::array<float, kSample + 1> t{};
        for (size_t n = 1; n <= kSample; ++n)
            t[n] = static_cast<float>(static_cast<double>(n) * std::log2(static_cast<double>(n)));
        return t;
    }();
    return table;
}

bool SampleLooksRandom(const uint8_t* sample) {
    // Four tables, so that runs of one byte value do not wait on the same counter.
    uint16_t counts[4][256] = {};
    for (size_t i = 0; i < kSample; i += 4) {
        ++counts[0][sample[i]];
        ++counts[1][sample[i + 1]];
        ++counts[2][sample[i + 2]];
        ++counts[3][sample[i + 3]];
    }
    const auto& nLogN = CountTimesLog();
    double sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += nLogN[counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v]];
    // Entropy in bits per byte: log2(N) - sum(n log2 n) / N.
    const double bits = std::log2(static_cast<double>(kSample)) - sum / kSample;
    return bits >= kMinBitsPerByte;
}

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes a greedy match finder covers with repeats within the deflate window. Where nothing
// repeats it looks at fewer and fewer positions, so random bytes pass at memory speed; the
// stride stays short enough that a repeat of a few KiB is still met many times over.
size_t RepeatedBytes(const uint8_t* data, size_t size) {
    constexpr int kHashBits = 12;
    constexpr size_t kMaxStride = 16;
    uint32_t last[1u << kHashBits];
    std::memset(last, 0xFF, sizeof last);
    size_t repeated = 0;
    size_t misses = 0;
    size_t pos = 0;
    while (pos + 4 <= size) {
        const uint32_t value = Load32(data + pos);
        const uint32_t slot = (value * 2654435761u) >> (32 - kHashBits);
        const uint32_t candidate = last[slot];
        last[slot] = static_cast<uint32_t>(pos);
        if (candidate != UINT32_MAX && pos - candidate <= kWindow &&
            Load32(data + candidate) == value) {
            size_t length = 4;
            while (length < kLongestMatch && pos + length < size &&
                   data[candidate + length] == data[pos + length]) {
                ++length;
            }
            repeated += length;
            pos += length;
            misses = 0;
            continue;
        }
        ++misses;
        pos += std::min(kMaxStride, 1 + misses / 32);
    }
    return repeated;
}

}  // namespace

bool LooksIncompressible(const uint8_t* data, size_t size) {
    if (size < kIncompressibleProbeMin || size >= UINT32_MAX)
        return false;
    const size_t span = size - kSample;
    for (size_t at : {size_t{0}, span / 3, span / 3 * 2, span}) {
        if (!SampleLooksRandom(data + at))
            return false;
    }
    return RepeatedBytes(data, size) * 1000 <= size * kMostRepeatedPerMille;
}

}  // namespace tarvelo::zip
