// The small-input deflater against zlib's and libdeflate's inflate, over every input length it
// takes for inputs that deflate well, poorly and not at all.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "raw_inflate.h"
#include "support/test_support.h"
#include "zip/small_deflate.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;

namespace {

std::string ZlibInflate(const uint8_t* stream, size_t length, bool& complete) {
    return ZlibRawInflate(stream, length, kSmallDeflateLimit + 64, complete);
}

std::string LibdeflateInflate(const uint8_t* stream, size_t length, bool& complete) {
    std::string out(kSmallDeflateLimit + 64, '\0');
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    size_t inUsed = 0, produced = 0;
    complete = libdeflate_deflate_decompress_ex(d, stream, length, out.data(), out.size(), &inUsed,
                                                &produced) == LIBDEFLATE_SUCCESS &&
               inUsed == length;
    libdeflate_free_decompressor(d);
    out.resize(produced);
    return out;
}

size_t ZlibLevel6Size(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, data.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

size_t LibdeflateLevel6Size(const std::string& data) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
    const size_t n =
        libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    return n;
}

}  // namespace

TEST(SmallDeflate, EveryLengthInflatesToTheInputWithZlibAndLibdeflate) {
    struct Kind {
        const char* name;
        std::function<std::string(size_t)> make;
    };
    const Kind kinds[] = {
        {"text",
         [](size_t n) {
             std::string s;
             while (s.size() < n)
                 s += "{\"entry\": \"backup of the folder\", \"size\": 1234, \"entry\": 5}\n";
             return s.substr(0, n);
         }},
        {"one byte repeated", [](size_t n) { return std::string(n, 'a'); }},
        {"period of seven",
         [](size_t n) {
             std::string s;
             for (size_t i = 0; i < n; ++i)
                 s += static_cast<char>("abcdefg"[i % 7]);
             return s;
         }},
        {"zeros and few values",
         [](size_t n) {
             std::string s = RandomBytes(n, 5);
             for (char& c : s)
                 c = static_cast<char>((static_cast<unsigned char>(c) % 4) * 85);
             return s;
         }},
        {"random", [](size_t n) { return RandomBytes(n, 9); }},
        {"all byte values",
         [](size_t n) {
             std::string s;
             for (size_t i = 0; i < n; ++i)
                 s += static_cast<char>(255 - i % 256);
             return s;
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (size_t size = 1; size <= kSmallDeflateLimit; ++size) {
            SCOPED_TRACE(size);
            const std::string input = kind.make(size);
            uint8_t stream[kSmallDeflateBound];
            const size_t length =
                DeflateSmall(reinterpret_cast<const uint8_t*>(input.data()), size, stream);
            ASSERT_GT(length, 0u);
            // Never longer than the input in a stored block.
            ASSERT_LE(length, size + 5);
            bool complete = false;
            ASSERT_EQ(ZlibInflate(stream, length, complete), input);
            ASSERT_TRUE(complete);
            ASSERT_EQ(LibdeflateInflate(stream, length, complete), input);
            ASSERT_TRUE(complete);
        }
    }
}

TEST(SmallDeflate, RepeatsShrinkAndRandomBytesAreStored) {
    const std::string run(kSmallDeflateLimit, 'x');
    uint8_t stream[kSmallDeflateBound];
    // A literal and matches of the longest lengths: a few bytes.
    EXPECT_LE(DeflateSmall(reinterpret_cast<const uint8_t*>(run.data()), run.size(), stream), 8u);
    const std::string random = RandomBytes(kSmallDeflateLimit, 3);
    const size_t length =
        DeflateSmall(reinterpret_cast<const uint8_t*>(random.data()), random.size(), stream);
    EXPECT_EQ(length, random.size() + 5);
    EXPECT_EQ(stream[0], 0x01) << "a stored final block";
}

// Small inputs, where a block of its own codes often pays: at most one byte longer than zlib's
// or libdeflate's level 6 make them (their choices among equally short codes can make the
// table of code lengths a byte shorter).
TEST(SmallDeflate, NoLongerThanZlibOrLibdeflateAtLevel6) {
    struct Kind {
        const char* name;
        std::string text;
    };
    std::string prose, config, random;
    while (prose.size() < 1024)
        prose += "The backup of the documents folder ended at 23:58 with 1,204 files written. ";
    for (int i = 0; config.size() < 1024; ++i)
        config += "Key" + std::to_string(i * 37 % 101) + "=Value of setting " +
                  std::to_string(i * 7919 % 1000) + "\n";
    const Kind kinds[] = {
        {"prose", prose},
        {"settings", config},
        {"random", RandomBytes(1024, 21)},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (size_t size : {100, 150, 200, 210, 230, 250, 255, 256}) {
            SCOPED_TRACE(size);
            const std::string input = kind.text.substr(0, size);
            uint8_t stream[kSmallDeflateBound];
            const size_t length =
                DeflateSmall(reinterpret_cast<const uint8_t*>(input.data()), size, stream);
            EXPECT_LE(length, ZlibLevel6Size(input) + 1);
            EXPECT_LE(length, LibdeflateLevel6Size(input) + 1);
            bool complete = false;
            EXPECT_EQ(ZlibInflate(stream, length, complete), input);
            EXPECT_TRUE(complete);
        }
    }
}
