// The small-input deflater against zlib's and libdeflate's inflate, over every input length it
// takes for inputs that deflate well, poorly and not at all.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <functional>
#include <string>
#include <vector>

#include "raw_inflate.h"
#include "support/test_support.h"
#include "zip/compress/small_deflate.h"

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
