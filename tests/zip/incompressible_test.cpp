// Data that would not deflate is stored: which buffers the test calls incompressible (random
// bytes, but not text, random bytes repeated, or random bytes with text inside), and that the
// stored streams, whole and joined with deflated blocks, inflate back to the input.
#include <gtest/gtest.h>

#include <string>

#include "raw_inflate.h"
#include "support/test_support.h"
#include "zip/block_deflater.h"
#include "zip/incompressible.h"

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
