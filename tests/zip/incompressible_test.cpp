// Data that would not deflate is stored: which buffers the test calls incompressible (random
// bytes, but not text, random bytes repeated, or random bytes with text inside), and that the
// stored streams, whole and joined with deflated blocks, inflate back to the input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "raw_inflate.h"
#include "support/test_support.h"
#include "zip/compress/block_deflater.h"
#include "zip/compress/incompressible.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;

namespace {

std::string Text(size_t size) {
    std::string out;
    for (size_t i = 0; out.size() < size; ++i)
        out += "line " + std::to_string(i * 7919 % 10007) + " of a backed-up log file\n";
    out.resize(size);
    return out;
}

bool Incompressible(const std::string& data) {
    return LooksIncompressible(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::string Inflate(const std::string& stream, size_t expected, bool& complete) {
    return ZlibRawInflate(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                          expected + 1, complete);
}

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

std::string Str(const TByteBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

size_t ZlibLevel6Size(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, data.size()));
    z.next_in = const_cast<uint8_t*>(Bytes(data));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

// Random bytes, then one random block of `period` bytes over and over: every sample looks
// random, and the repeats lie at a distance no fixed stride of a scan meets.
std::string RepeatedBlock(size_t period, size_t size, uint32_t seed) {
    std::string out = RandomBytes(8 << 10, seed);
    const std::string block = RandomBytes(period, seed + 1);
    while (out.size() < size)
        out += block;
    out.resize(size);
    return out;
}

// Bytes of 64 values (six bits each), with random bytes just where the samples are taken.
std::string SixtyFourSymbols(size_t size, uint32_t seed) {
    std::string out = RandomBytes(size, seed);
    for (char& c : out)
        c = static_cast<char>('0' + (static_cast<uint8_t>(c) & 63));
    constexpr size_t kSample = 4096;
    const size_t span = size - kSample;
    const std::string random = RandomBytes(4 * kSample, seed + 1);
    size_t k = 0;
    for (size_t at : {size_t{0}, span / 3, span / 3 * 2, span})
        out.replace(at, kSample, random, kSample * k++, kSample);
    return out;
}

}  // namespace

TEST(Incompressible, OnlyBytesThatWouldNotDeflateAreCalledSo) {
    const std::string random = RandomBytes(256 << 10, 1);
    const std::string run = RandomBytes(12 << 10, 2);
    struct Case {
        const char* name;
        std::string data;
        bool incompressible;
    };
    const Case cases[] = {
        {"random", random, true},
        {"random, the smallest size tested", random.substr(0, kIncompressibleProbeMin), true},
        {"random, too short to test", random.substr(0, kIncompressibleProbeMin - 1), false},
        {"text", Text(256 << 10), false},
        {"zeros", std::string(64 << 10, '\0'), false},
        // Every sample looks random, but a deflater finds the second copy within its window.
        {"random written twice", run + run + run, false},
        // Text between the samples, where only the scan for repeats meets it.
        {"random with text between the samples",
         random.substr(0, 46 << 10) + Text(16 << 10) + random.substr(62 << 10, 58 << 10), false},
        {"random with text at the end", random.substr(0, 100 << 10) + Text(8 << 10), false},
        {"a random block of 5,001 bytes repeated", RepeatedBlock(5001, 900 << 10, 5), false},
        {"a random block of 30,001 bytes repeated", RepeatedBlock(30001, 900 << 10, 6), false},
        {"64 symbols, random where sampled", SixtyFourSymbols(256 << 10, 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Incompressible(c.data), c.incompressible);
    }
}

TEST(Incompressible, StoredStreamsInflateBackWholeAndJoinedWithDeflatedBlocks) {
    TBlockDeflater deflater;
    // More than one stored block's worth (65,535 bytes), and not a multiple of it.
    const std::string random = RandomBytes(200 << 10, 3);
    TByteBuffer whole;
    deflater.CompressWhole(Bytes(random), random.size(), 6, whole);
    EXPECT_EQ(whole.size(), random.size() + 4 * 5) << "four stored blocks, five bytes each";
    bool complete = false;
    EXPECT_TRUE(Inflate(Str(whole), random.size(), complete) == random);
    EXPECT_TRUE(complete);

    // At the higher levels every input is deflated as libdeflate chooses.
    TByteBuffer level9;
    deflater.CompressWhole(Bytes(random), random.size(), 9, level9);
    EXPECT_TRUE(Inflate(Str(level9), random.size(), complete) == random);

    // A stored block, a deflated one, a stored one that ends the stream: one valid stream.
    const std::string text = Text(100 << 10);
    const std::string tail = RandomBytes(70 << 10, 4);
    std::string joined;
    TByteBuffer piece;
    deflater.CompressBlock(nullptr, 0, Bytes(random), random.size(), false, 6, piece);
    EXPECT_EQ(piece.size(), random.size() + 4 * 5);
    joined += Str(piece);
    deflater.CompressBlock(Bytes(random) + random.size() - kDeflateWindow, kDeflateWindow,
                           Bytes(text), text.size(), false, 6, piece);
    EXPECT_LT(piece.size(), text.size() / 4);
    joined += Str(piece);
    deflater.CompressBlock(Bytes(text) + text.size() - kDeflateWindow, kDeflateWindow, Bytes(tail),
                           tail.size(), true, 6, piece);
    joined += Str(piece);
    const std::string all = random + text + tail;
    EXPECT_TRUE(Inflate(joined, all.size(), complete) == all);
    EXPECT_TRUE(complete);
}

// Whatever the test decides, a buffer never comes out more than a small share larger than
// zlib's level 6 makes it, and always inflates back.
TEST(Incompressible, NoBufferCostsMoreThanASmallShareOverZlibLevel6) {
    const std::string random = RandomBytes(300 << 10, 8);
    struct Case {
        const char* name;
        std::string data;
    };
    std::vector<Case> cases = {
        {"random", random},
        {"random written twice", random.substr(0, 20 << 10) + random.substr(0, 20 << 10)},
        {"64 symbols, random where sampled", SixtyFourSymbols(256 << 10, 9)},
        {"random, text in the middle",
         random.substr(0, 100 << 10) + Text(4 << 10) + random.substr(100 << 10, 100 << 10)},
    };
    for (size_t period : {5001, 7777, 12347, 20001, 30001})
        cases.push_back({"a random block repeated",
                         RepeatedBlock(period, 600 << 10, static_cast<uint32_t>(period))});
    TBlockDeflater deflater;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.data.size()) + " bytes");
        TByteBuffer out;
        deflater.CompressWhole(Bytes(c.data), c.data.size(), 6, out);
        const size_t zlib = ZlibLevel6Size(c.data);
        EXPECT_LE(out.size(), zlib + zlib / 50 + 64) << "zlib level 6: " << zlib;
        bool complete = false;
        EXPECT_TRUE(Inflate(Str(out), c.data.size(), complete) == c.data);
        EXPECT_TRUE(complete);
    }
}
