// The small-input deflater: lazy LZ77 matching over hash chains, one fixed-code or stored block.
#include "zip/compress/small_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zip/compress/deflate_tables.h"

namespace tarvelo::zip {

namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
// Chain steps per search and the length that ends a search at once: they bound the work an
// input of long repeats costs, far above what ordinary text needs.
constexpr unsigned kMaxChain = 64;
constexpr size_t kNiceLength = 128;

constexpr unsigned kHashBits = 10;
constexpr uint16_t kNoPosition = 0xFFFF;
static_assert(kSmallDeflateLimit < kNoPosition);

// A Huffman code as it goes into the stream: deflate sends codes from their most significant
// bit on, into a stream filled from the least significant bit of each byte, so reversed.
struct Code {
    uint16_t bits = 0;
    uint8_t length = 0;
};

constexpr uint16_t Reverse(uint16_t code, unsigned length) {
    uint16_t r = 0;
    for (unsigned i = 0; i < length; ++i)
        r = static_cast<uint16_t>((r << 1) | ((code >> i) & 1u));
    return r;
}

// The fixed literal/length code (RFC 1951, 3.2.6).
constexpr std::array<Code, 288> MakeFixedLiteralCodes() {
    std::array<Code, 288> codes{};
    for (unsigned s = 0; s < 288; ++s) {
        unsigned code = 0, length = 0;
        if (s < 144) {
            code = 0x30 + s, length = 8;
        } else if (s < 256) {
            code = 0x190 + (s - 144), length = 9;
        } else if (s < 280) {
            code = s - 256, length = 7;
        } else {
            code = 0xC0 + (s - 280), length = 8;
        }
        codes[s] = Code{Reverse(static_cast<uint16_t>(code), length), static_cast<uint8_t>(length)};
    }
    return codes;
}
constexpr std::array<Code, 288> kFixedLiteral = MakeFixedLiteralCodes();

class BitWriter {
  public:
    explicit BitWriter(uint8_t* out) : out_(out) {}
    void Put(uint32_t value, unsigned count) {
        pending_ |= static_cast<uint64_t>(value) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_[written_++] = static_cast<uint8_t>(pending_);
            pending_ >>= 8;
            used_ -= 8;
        }
    }
    // Pads the last byte with zero bits; returns the bytes written.
    size_t Finish() {
        if (used_ > 0)
            out_[written_++] = static_cast<uint8_t>(pending_);
        pending_ = 0;
        used_ = 0;
        return written_;
    }

  private:
    uint8_t* out_;
    size_t written_ = 0;
    uint64_t pending_ = 0;
    unsigned used_ = 0;
};

struct Match {
    size_t length = 0;
    size_t distance = 0;
};

class MatchFinder {
  public:
    MatchFinder(const uint8_t* data, size_t size) : data_(data), size_(size) {
        head_.fill(kNoPosition);
    }

    // The longest match for `pos` among the positions before it (the nearest of equal ones);
    // length 0 when there is none of kMinMatch bytes.
    Match Find(size_t pos) {
        InsertUpTo(pos);
        Match best;
        if (size_ - pos < kMinMatch)
            return best;
        const size_t most = std::min(kMaxMatch, size_ - pos);
        uint16_t candidate = head_[Hash(pos)];
        for (unsigned steps = 0; candidate != kNoPosition && steps < kMaxChain; ++steps) {
            const uint8_t* a = data_ + candidate;
            const uint8_t* b = data_ + pos;
            if (a[best.length] == b[best.length]) {
                size_t length = 0;
                while (length < most && a[length] == b[length])
                    ++length;
                if (length > best.length) {
                    best.length = length;
                    best.distance = pos - candidate;
                    if (length >= std::min(kNiceLength, most))
                        break;
                }
            }
            candidate = previous_[candidate];
        }
        if (best.length < kMinMatch)
            best = Match{};
        return best;
    }

  private:
    size_t Hash(size_t pos) const {
        const uint32_t v = static_cast<uint32_t>(data_[pos]) |
                           (static_cast<uint32_t>(data_[pos + 1]) << 8) |
                           (static_cast<uint32_t>(data_[pos + 2]) << 16);
        return (v * 0x9E3779B1u) >> (32 - kHashBits);
    }
    // Puts every position before `pos` that starts kMinMatch bytes on its hash chain.
    void InsertUpTo(size_t pos) {
        for (; inserted_ < pos && inserted_ + kMinMatch <= size_; ++inserted_) {
            const size_t h = Hash(inserted_);
            previous_[inserted_] = head_[h];
            head_[h] = static_cast<uint16_t>(inserted_);
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t inserted_ = 0;
    std::array<uint16_t, size_t{1} << kHashBits> head_;
    std::array<uint16_t, kSmallDeflateLimit> previous_{};
};

void PutLiteral(BitWriter& w, uint8_t byte) {
    const Code& c = kFixedLiteral[byte];
    w.Put(c.bits, c.length);
}

void PutMatch(BitWriter& w, const Match& m) {
    unsigned lc = 28;
    while (kLengthBase[lc] > m.length)
        --lc;
    const Code& c = kFixedLiteral[257 + lc];
    w.Put(c.bits, c.length);
    w.Put(static_cast<uint32_t>(m.length - kLengthBase[lc]), kLengthExtra[lc]);
    unsigned dc = 29;
    while (kDistanceBase[dc] > m.distance)
        --dc;
    w.Put(Reverse(static_cast<uint16_t>(dc), 5), 5);
    w.Put(static_cast<uint32_t>(m.distance - kDistanceBase[dc]), kDistanceExtra[dc]);
}

}  // namespace

size_t DeflateSmall(const uint8_t* data, size_t size, uint8_t* out) {
    BitWriter w(out);
    w.Put(0b011, 3);  // the final block, fixed codes
    MatchFinder finder(data, size);
    size_t pos = 0;
    Match current = finder.Find(0);
    while (pos < size) {
        if (current.length == 0) {
            PutLiteral(w, data[pos]);
            ++pos;
            current = finder.Find(pos);
            continue;
        }
        // Lazy evaluation: a longer match one byte on is worth a literal first.
        Match next = pos + 1 < size ? finder.Find(pos + 1) : Match{};
        if (next.length > current.length) {
            PutLiteral(w, data[pos]);
            ++pos;
            current = next;
            continue;
        }
        PutMatch(w, current);
        pos += current.length;
        current = pos < size ? finder.Find(pos) : Match{};
    }
    const Code& end = kFixedLiteral[256];
    w.Put(end.bits, end.length);
    const size_t fixedSize = w.Finish();

    const size_t storedSize = size + 5;
    if (storedSize >= fixedSize)
        return fixedSize;
    // A stored final block: header bits 1 then 00, padding, LEN and its complement.
    out[0] = 0x01;
    out[1] = static_cast<uint8_t>(size);
    out[2] = static_cast<uint8_t>(size >> 8);
    out[3] = static_cast<uint8_t>(~size);
    out[4] = static_cast<uint8_t>(~size >> 8);
    std::memcpy(out + 5, data, size);
    return storedSize;
}

}  // namespace tarvelo::zip
