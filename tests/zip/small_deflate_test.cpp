// The small-input deflater against zlib's and libdeflate's inflate, over every input length it
// takes for inputs that deflate well, poorly and not at all.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "raw_inflate.h"
#include "support/test_support.h"
#include "zip/compress/small_deflate.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;

namespace {

// The 64 spare bytes let output that runs past the limit show up as a wrong string, instead of
// being cut to the expected length.
std::string ZlibInflate(const uint8_t* stream, size_t length, bool& complete) {
    return ZlibRawInflate(stream, length, kSmallDeflateLimit + 64, complete);
}

// Uses the _ex call because it reports how much input was read: bytes left over after the final
// block then make `complete` false. Passing `produced` also allows output shorter than the buffer,
// which libdeflate would otherwise report as an error.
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

// Gives the size zlib needs for the same input, as a yardstick. The negative window bits select
// raw deflate without header and checksum, the format DeflateSmall writes, so the lengths can be
// compared directly.
size_t ZlibLevel6Size(const std::string& input) {
    uint8_t out[kSmallDeflateBound * 2];
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out;
    z.avail_out = sizeof out;
    // Z_FINISH has to end the stream in this one call, which is why the output buffer is twice the
    // bound of the small deflater.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    deflateEnd(&z);
    return sizeof out - z.avail_out;
}

// The other yardstick. libdeflate returns 0 when the output does not fit, which would make the
// comparison in the text test fail and not pass unnoticed.
size_t LibdeflateLevel6Size(const std::string& input) {
    uint8_t out[kSmallDeflateBound * 2];
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    const size_t size = libdeflate_deflate_compress(c, input.data(), input.size(), out, sizeof out);
    libdeflate_free_compressor(c);
    return size;
}

}  // namespace

// Runs each kind of input through each length from 1 up to the limit, in both modes of
// DeflateSmall, and has two independent inflaters restore it. An empty input is not among the
// lengths.
TEST(SmallDeflate, EveryLengthInflatesToTheInputWithZlibAndLibdeflate) {
    struct Kind {
        const char* name;
        std::function<std::string(size_t)> make;
    };
    // Each `make` must return exactly the number of bytes asked for, as the test passes that
    // number, not the string's size, to DeflateSmall.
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
             // Leaves only the values 0, 85, 170 and 255; a byte of 7, for example, becomes 3 * 85
             // = 255. The two upper values also need the 9-bit literals of deflate's fixed codes.
             for (char& c : s)
                 c = static_cast<char>((static_cast<unsigned char>(c) % 4) * 85);
             return s;
         }},
        {"random", [](size_t n) { return RandomBytes(n, 9); }},
        {"all byte values",
         [](size_t n) {
             std::string s;
             // Counts down from 255, so up to 256 bytes no value occurs twice and there is nothing
             // to match. Longer inputs repeat at a distance of 256.
             for (size_t i = 0; i < n; ++i)
                 s += static_cast<char>(255 - i % 256);
             return s;
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Two rounds over the lengths in one loop: `at` 0 gives size 1 with own codes, and `at`
        // equal to kSmallDeflateLimit gives size 1 again without them.
        for (size_t at = 0; at < 2 * kSmallDeflateLimit; ++at) {
            // Every length with codes of its own weighed, and without (the fast levels).
            const size_t size = at % kSmallDeflateLimit + 1;
            const bool ownCodes = at < kSmallDeflateLimit;
            SCOPED_TRACE(testing::Message() << size << (ownCodes ? " bytes" : " bytes, fast"));
            const std::string input = kind.make(size);
            // DeflateSmall is not told the capacity, so the caller has to provide a buffer of
            // kSmallDeflateBound bytes.
            uint8_t stream[kSmallDeflateBound];
            const size_t length = DeflateSmall(reinterpret_cast<const uint8_t*>(input.data()), size,
                                               stream, ownCodes);
            ASSERT_GT(length, 0u);
            // Never longer than the input in a stored block.
            ASSERT_LE(length, size + 5);
            // Equal output alone would not be enough: `complete` also demands a final block and no
            // bytes after it. Each inflater sets the flag anew.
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
    // Five bytes over the input is the cost of exactly one stored block: the 3 header bits padded
    // to a byte, then two bytes each for the length and its complement.
    EXPECT_EQ(length, random.size() + 5);
    // Bit 0 marks the last block, the next two bits are 00 for a stored one, and the padding is
    // zero.
    EXPECT_EQ(stream[0], 0x01) << "a stored final block";
}

// Small text files are the bulk of many a backup: each must come out about as short as the
// shorter of zlib's and libdeflate's level 6 make it (a few bytes at most above), all together
// no longer than zlib makes them and within 1% of libdeflate.
TEST(SmallDeflate, TextComesOutAsShortAsZlibAndLibdeflateMakeIt) {
    const std::string texts[] = {
        "The backup of a folder is only as good as the restore it allows. Every archive is "
        "tested after it is written, and a folder is emptied only of the files its archive "
        "holds as they were read; a file that changed meanwhile stays where it is, and the "
        "log says so. Unattended runs end with an exit code a scheduler can act upon.\n",
        "#include <stdio.h>\n\nint main(int argc, char **argv) {\n    for (int i = 1; i < argc; "
        "++i) {\n        if (argv[i][0] == '-')\n            continue;\n        printf(\"%s\\n\", "
        "argv[i]);\n    }\n    return argc > 1 ? 0 : 1;\n}\n",
        "{\"id\": 4711, \"name\": \"Quarterly report\", \"tags\": [\"finance\", \"2026\"], "
        "\"size\": 183220, \"modified\": \"2026-12-14T09:31:07Z\", \"owner\": {\"name\": "
        "\"Ilse\", \"id\": 17}, \"shared\": false}\n",
        "[General]\nLanguage=en\nStartMinimized=False\nLogFolder=/home/ilse/logs\n"
        "[Mail]\nServer=mail.example.org\nPort=587\nSender=backup@example.org\n"
        "[Upload]\nHost=ftp.example.org\nFolder=/backups/laptop\nPassive=True\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        // The totals start anew for each text, so savings on one cannot hide losses on another.
        size_t ours = 0, zlib = 0, libdeflate = 0;
        // Each prefix from 64 bytes up is an input of its own, which tests many lengths and cuts
        // in the middle of words.
        for (size_t size = 64; size <= std::min(text.size(), kSmallDeflateLimit); ++size) {
            SCOPED_TRACE(size);
            const std::string input = text.substr(0, size);
            uint8_t stream[kSmallDeflateBound];
            const size_t length =
                DeflateSmall(reinterpret_cast<const uint8_t*>(input.data()), size, stream);
            bool complete = false;
            ASSERT_EQ(ZlibInflate(stream, length, complete), input);
            ASSERT_TRUE(complete);
            const size_t z = ZlibLevel6Size(input), l = LibdeflateLevel6Size(input);
            // With 120 bytes from zlib and 118 from libdeflate, up to 122 would pass here. The
            // totals after the loop are stricter, so such excess has to be made up at other
            // lengths.
            EXPECT_LE(length, std::min(z, l) + 4) << "zlib " << z << ", libdeflate " << l;
            ours += length;
            zlib += z;
            libdeflate += l;
        }
        EXPECT_LE(ours, zlib);
        // The division rounds down: a libdeflate total of 20,050 allows 200 bytes more.
        EXPECT_LE(ours, libdeflate + libdeflate / 100);
    }
}
