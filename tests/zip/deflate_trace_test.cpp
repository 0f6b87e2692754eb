// TraceDeflateBlocks against zlib's own inflate: over streams of every block type made by
// libdeflate and zlib, the walk must find the same final-block bit, end bit and size as zlib
// stopping at each block boundary, and it must refuse streams that are cut short or damaged.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "zip/compress/deflate_trace.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;

namespace {

using Bytes = std::vector<uint8_t>;

// What zlib reports for the stream: the bit where the final block begins, the end bit and the
// decoded size; false when zlib does not find a complete stream.
bool ZlibTrace(const Bytes& stream, TDeflateTrace& trace) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::vector<uint8_t> out(1 << 16);
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    uint64_t lastHeader = 0;
    uint64_t endBit = 0;
    bool ok = false;
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_BLOCK);
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (rc != Z_OK || (z.avail_in == 0 && z.avail_out != 0 && (z.data_type & 128) == 0))
            break;
        // At a block boundary data_type has 128 set, 64 when the block just ended was the
        // final one, and in its low bits the bits of the last byte read not used yet.
        if ((z.data_type & 128) != 0) {
            const uint64_t bit = uint64_t{z.total_in} * 8 - (z.data_type & 63);
            if ((z.data_type & 64) == 0) {
                lastHeader = bit;
            } else {
                endBit = bit;
            }
        }
    }
    trace.lastBlockBit = lastHeader;
    trace.endBit = endBit;
    trace.produced = z.total_out;
    inflateEnd(&z);
    return ok;
}

Bytes Libdeflate(const std::string& data, int level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(c, data.size()));
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// zlib with a strategy (Z_FIXED gives fixed-code blocks, level 0 stored ones) and, to make many
// blocks and byte-aligned empty stored blocks inside, a full flush every `flushEvery` bytes.
Bytes Zlib(const std::string& data, int level, int strategy, size_t flushEvery) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 1024 + data.size() / 8);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t at = 0; at < data.size() || at == 0;) {
        const size_t n = std::min(flushEvery, data.size() - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        z.avail_in = static_cast<uInt>(n);
        at += n;
        deflate(&z, at >= data.size() ? Z_FINISH : Z_FULL_FLUSH);
        if (at >= data.size())
            break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Sample(const std::string& kind, size_t size, uint32_t seed) {
    if (kind == "zeros")
        return std::string(size, '\0');
    if (kind == "random")
        return RandomBytes(size, seed);
    std::string random = RandomBytes(size, seed);
    std::string out;
    static const char* const kWords[] = {"backup ",  "folder\n", "entry ", "Ü文件 ", "0x1F ",
                                         "deflate ", "=== ",     "\t",     "the ",   "of "};
    for (size_t i = 0; out.size() < size; ++i) {
        out += kWords[static_cast<unsigned char>(random[i]) % 10];
        if (kind == "mixed" && i % 97 == 0)
            out += random.substr(i % (size / 2 + 1), 300);  // incompressible stretches
    }
    out.resize(size);
    return out;
}

void ExpectSameAsZlib(const Bytes& stream, const std::string& what) {
    TDeflateTrace expected;
    ASSERT_TRUE(ZlibTrace(stream, expected)) << what;
    TDeflateTrace got;
    ASSERT_TRUE(TraceDeflateBlocks(stream.data(), stream.size(), expected.produced, got)) << what;
    EXPECT_EQ(got.lastBlockBit, expected.lastBlockBit) << what;
    EXPECT_EQ(got.endBit, expected.endBit) << what;
    EXPECT_EQ(got.produced, expected.produced) << what;
    EXPECT_EQ((got.endBit + 7) / 8, stream.size()) << what;
}

}  // namespace

TEST(DeflateTrace, FindsTheFinalBlockAndTheEndWhereZlibDoes) {
    const size_t sizes[] = {1, 2, 100, 5000, 70000, 1 << 20};
    const char* kinds[] = {"text", "mixed", "random", "zeros"};
    uint32_t seed = 1;
    for (const char* kind : kinds) {
        for (size_t size : sizes) {
            const std::string data = Sample(kind, size, seed++);
            for (int level : {1, 6, 9, 12}) {
                ExpectSameAsZlib(Libdeflate(data, level), std::string("libdeflate level ") +
                                                              std::to_string(level) + " " + kind +
                                                              " " + std::to_string(size));
            }
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
                ExpectSameAsZlib(Zlib(data, 6, strategy, 1 << 30),
                                 "zlib strategy " + std::to_string(strategy) + " " + kind);
            }
            // Many blocks, empty stored blocks between them, and stored blocks of data.
            ExpectSameAsZlib(Zlib(data, 6, Z_DEFAULT_STRATEGY, 777),
                             std::string("flushed ") + kind);
            ExpectSameAsZlib(Zlib(data, 0, Z_DEFAULT_STRATEGY, 40000),
                             std::string("stored ") + kind);
        }
    }
    // The shortest stream: an empty final block with fixed codes.
    const Bytes empty = {0x03, 0x00};
    ExpectSameAsZlib(empty, "empty");
}

TEST(DeflateTrace, RefusesStreamsCutShortDamagedOrTooLong) {
    const std::string data = Sample("mixed", 200000, 7);
    const Bytes stream = Libdeflate(data, 6);
    TDeflateTrace trace;
    // Cut anywhere, the final block's end-of-block code is missing.
    for (size_t keep : {size_t{0}, size_t{1}, size_t{3}, stream.size() / 2, stream.size() - 1}) {
        EXPECT_FALSE(TraceDeflateBlocks(stream.data(), keep, data.size(), trace)) << keep;
    }
    // More bytes than the caller allows.
    EXPECT_FALSE(TraceDeflateBlocks(stream.data(), stream.size(), data.size() - 1, trace));
    // The reserved block type, and a stored block whose length and complement disagree.
    const Bytes reserved = {0x07, 0x00};
    EXPECT_FALSE(TraceDeflateBlocks(reserved.data(), reserved.size(), 100, trace));
    const Bytes badStored = {0x01, 0x05, 0x00, 0xFA, 0xFE, 'a', 'b', 'c', 'd', 'e'};
    EXPECT_FALSE(TraceDeflateBlocks(badStored.data(), badStored.size(), 100, trace));
    const Bytes goodStored = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b', 'c', 'd', 'e'};
    ASSERT_TRUE(TraceDeflateBlocks(goodStored.data(), goodStored.size(), 100, trace));
    EXPECT_EQ(trace.produced, 5u);
    EXPECT_EQ(trace.endBit, 80u);
    // Flipped bits: the walk may accept (it does not check distances), but it never reads past
    // the input (the sanitizer build watches) nor counts past the bound.
    for (size_t i = 0; i < 400; ++i) {
        Bytes damaged = stream;
        damaged[(i * 7919) % damaged.size()] ^= static_cast<uint8_t>(1u << (i % 8));
        if (TraceDeflateBlocks(damaged.data(), damaged.size(), data.size() * 2, trace)) {
            EXPECT_LE(trace.endBit, damaged.size() * 8) << i;
            EXPECT_LE(trace.produced, data.size() * 2) << i;
        }
    }
}
