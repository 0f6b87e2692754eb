// Shrink, reduce and implode decoders on real archives from old DOS tools and other projects.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/sha256.h"
#include "support/test_support.h"
#include "zip/decode/decode_implode.h"
#include "zip/decode/decode_reduce.h"
#include "zip/decode/decode_shrink.h"

namespace tarvelo::zip {
namespace {

using test::ReadFile;
using test::TestDataPath;

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string data) : data_(std::move(data)) {}
    size_t Read(uint8_t* buffer, size_t capacity) override {
        // Hand out small pieces so that refills across reads are exercised.
        size_t count = std::min({capacity, data_.size() - pos_, size_t{1000}});
        std::memcpy(buffer, data_.data() + pos_, count);
        pos_ += count;
        return count;
    }

  private:
    std::string data_;
    size_t pos_ = 0;
};

struct RawEntry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t size = 0;
    std::string data;
};

uint32_t Get(const std::string& s, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(s[at + i]);
    return value;
}

// The legacy fixtures are plain sequences of local headers with sizes in them.
std::vector<RawEntry> LocalEntries(const std::string& archive) {
    std::vector<RawEntry> entries;
    size_t at = 0;
    while (at + 30 <= archive.size() && Get(archive, at, 4) == 0x04034b50) {
        RawEntry e;
        e.flags = static_cast<uint16_t>(Get(archive, at + 6, 2));
        e.method = static_cast<uint16_t>(Get(archive, at + 8, 2));
        e.crc = Get(archive, at + 14, 4);
        uint32_t packed = Get(archive, at + 18, 4);
        e.size = Get(archive, at + 22, 4);
        uint32_t nameLength = Get(archive, at + 26, 2);
        uint32_t extraLength = Get(archive, at + 28, 2);
        e.name = archive.substr(at + 30, nameLength);
        size_t data = at + 30 + nameLength + extraLength;
        e.data = archive.substr(data, packed);
        entries.push_back(e);
        at = data + packed;
    }
    return entries;
}

// SHA-256 of every entry content listed for the fixtures, keyed by "file/index".
std::map<std::string, std::string> ExpectedDigests() {
    std::map<std::string, std::string> digests;
    std::istringstream lines(ReadFile(TestDataPath("zip/expected.tsv")));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            f.push_back(field);
        if (f.size() == 11 && f[10] != "-")
            digests[f[0] + "/" + f[3]] = f[10];
    }
    return digests;
}

using test::Sha256Hex;

DecodeStatus DecodeLegacy(const RawEntry& e, const std::string& data, uint64_t size,
                          std::string& out) {
    MemorySource source(data);
    ByteSink sink = [&](const uint8_t* bytes, size_t count) {
        EXPECT_LE(count, 32768u);
        out.append(reinterpret_cast<const char*>(bytes), count);
    };
    switch (e.method) {
        case 1:
            return Unshrink(source, size, sink);
        case 2:
        case 3:
        case 4:
        case 5:
            return Unreduce(source, size, e.method - 1, sink);
        case 6:
            return Explode(source, size, e.flags, sink);
        default:
            ADD_FAILURE() << "not a legacy method: " << e.method;
            return DecodeStatus::BadData;
    }
}

const char* const kLegacyFixtures[] = {
    "shrink-dos-sharpcompress.zip",
    "shrink-commons-compress.zip",
    "shrink-zip2.zip",
    "reduce1-dos-sharpcompress.zip",
    "reduce2-dos-sharpcompress.zip",
    "reduce3-dos-sharpcompress.zip",
    "reduce4-dos-sharpcompress.zip",
    "reduce4-zip2.zip",
    "implode-4k-2trees-commons-compress.zip",
    "implode-8k-3trees-commons-compress.zip",
    "implode-zip2.zip",
    "implode-dos-cp866name-sharpcompress.zip",
    "implode-dos-nested-libarchive-pr2949.zip",
};

TEST(LegacyDecoders, DecodeEveryFixtureEntryToItsContent) {
    const auto digests = ExpectedDigests();
    std::map<int, int> decodedPerMethod;
    for (const char* file : kLegacyFixtures) {
        auto entries = LocalEntries(ReadFile(TestDataPath(std::string("zip/") + file)));
        ASSERT_FALSE(entries.empty()) << file;
        for (size_t i = 0; i < entries.size(); ++i) {
            const RawEntry& e = entries[i];
            if (e.method == 0)
                continue;
            SCOPED_TRACE(std::string(file) + ": " + e.name);
            std::string out;
            EXPECT_EQ(DecodeLegacy(e, e.data, e.size, out), DecodeStatus::Done);
            ASSERT_EQ(out.size(), e.size);
            EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(out.data()), out.size()), e.crc);
            auto digest = digests.find(std::string(file) + "/" + std::to_string(i));
            if (digest != digests.end()) {
                EXPECT_EQ(Sha256Hex(out), digest->second);
            }
            ++decodedPerMethod[e.method];
        }
    }
    for (int method = 1; method <= 6; ++method)
        EXPECT_GT(decodedPerMethod[method], 0) << method;
}

// Damaged data must end in a status, within the recorded size, and never hang.
TEST(LegacyDecoders, DamagedStreamsEndWithAStatus) {
    for (const char* file : kLegacyFixtures) {
        for (const RawEntry& e : LocalEntries(ReadFile(TestDataPath(std::string("zip/") + file)))) {
            if (e.method == 0)
                continue;
            SCOPED_TRACE(std::string(file) + ": " + e.name);
            std::string out;
            // Cut in half: the decoder notices that the input ran out.
            EXPECT_EQ(DecodeLegacy(e, e.data.substr(0, e.data.size() / 2), e.size, out),
                      DecodeStatus::InputEnded);
            EXPECT_LT(out.size(), e.size);

            // Bytes flipped all over: any status, but never more than the recorded size.
            std::string damaged = e.data;
            for (size_t at = 7; at < damaged.size(); at += 97)
                damaged[at] ^= 0x5A;
            out.clear();
            DecodeLegacy(e, damaged, e.size, out);
            EXPECT_LE(out.size(), e.size);

            // A huge recorded size with the real data stops when the data is spent.
            out.clear();
            EXPECT_NE(DecodeLegacy(e, e.data, uint64_t{1} << 40, out), DecodeStatus::Done);
            EXPECT_LT(out.size(), e.size * 300 + 100000);
        }
    }
}

TEST(LegacyDecoders, RejectInvalidTables) {
    RawEntry implode;
    implode.method = 6;
    std::string out;
    // A length tree description whose counts exceed 64 symbols.
    EXPECT_EQ(DecodeLegacy(implode, std::string("\x00\xFF\xFF", 3), 10, out),
              DecodeStatus::BadData);
    RawEntry reduce;
    reduce.method = 2;
    // Follower set of byte 255 with 63 members (at most 32 are allowed).
    EXPECT_EQ(DecodeLegacy(reduce, std::string("\x3F\x00\x00\x00", 4), 10, out),
              DecodeStatus::BadData);
    RawEntry shrink;
    shrink.method = 1;
    // Control code 256 followed by the unknown sub-code 3 (9-bit codes, LSB first).
    EXPECT_EQ(DecodeLegacy(shrink, std::string("\x00\x07\x0C\x00", 4), 10, out),
              DecodeStatus::BadData);
}

}  // namespace
}  // namespace tarvelo::zip
