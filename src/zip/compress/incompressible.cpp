// The byte-frequency test over samples of a buffer, then a scan for repeats.
#include "zip/compress/incompressible.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarvelo::zip {

namespace {

constexpr size_t kSample = 4096;
// Bits per byte a sample must reach. Random bytes measure about 7.955 over 4 KiB (a sample
// that short never shows all 256 values equally often); data measured this high deflated by
// less than 1% at level 6, while data measured at 7.92 still deflated by 6%.
constexpr double kMinBitsPerByte = 7.94;
// The same over the whole buffer, where random bytes measure 7.99 and more: below this the
// byte frequencies alone would save deflate about half a percent.
constexpr double kMinWholeBitsPerByte = 7.96;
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

// Bytes met again within the deflate window, counted until `enough`. Every position is looked
// up and then takes its slot, as a deflater's match finder does, so short repeats between any
// samples are met too; a slot per 64 Ki values keeps a repeat's earlier copy from being pushed
// out by the random bytes in between. About 1.5 ns a byte: a fraction of what deflating bytes
// that would not shrink costs.
size_t RepeatedBytes(const uint8_t* data, size_t size, size_t enough) {
    constexpr int kHashBits = 16;
    thread_local std::vector<uint32_t> last;
    last.assign(size_t{1} << kHashBits, UINT32_MAX);
    auto slotOf = [](uint32_t value) { return (value * 2654435761u) >> (32 - kHashBits); };
    size_t repeated = 0;
    size_t pos = 0;
    while (pos + 4 <= size && repeated <= enough) {
        const uint32_t value = Load32(data + pos);
        uint32_t& slot = last[slotOf(value)];
        const uint32_t candidate = slot;
        slot = static_cast<uint32_t>(pos);
        if (candidate != UINT32_MAX && pos - candidate <= kWindow &&
            Load32(data + candidate) == value) {
            size_t length = 4;
            while (length < kLongestMatch && pos + length < size &&
                   data[candidate + length] == data[pos + length]) {
                ++length;
            }
            repeated += length;
            pos += length;
            continue;
        }
        ++pos;
    }
    return repeated;
}

// Bits per byte over every byte: bytes of few values (text, or 64 symbols) kept out of the
// samples still lower it.
double BitsPerByte(const uint8_t* data, size_t size) {
    uint32_t counts[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++counts[0][data[i]];
    double sum = 0;
    for (int v = 0; v < 256; ++v) {
        const double n = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
        if (n > 0)
            sum += n * std::log2(n);
    }
    const double total = static_cast<double>(size);
    return std::log2(total) - sum / total;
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
    const size_t mostRepeated = size * kMostRepeatedPerMille / 1000;
    return BitsPerByte(data, size) >= kMinWholeBitsPerByte &&
           RepeatedBytes(data, size, mostRepeated) <= mostRepeated;
}

}  // namespace tarvelo::zip
