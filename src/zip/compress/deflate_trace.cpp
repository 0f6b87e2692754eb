// Walking a deflate stream (RFC 1951) code by code: block headers, code tables and symbols are
// decoded, literal and match bytes only counted.
#include "zip/compress/deflate_trace.h"

#include <cstring>

#include "zip/compress/deflate_tables.h"

namespace tarvelo::zip {

namespace {

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kFastBits = 11;  // codes up to this long resolve in one look-up
constexpr int kLitLenCodes = 288;
constexpr int kDistanceCodes = 32;
constexpr int kEndOfBlock = 256;

// The order in which a dynamic block lists the lengths of the code-length code.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits in stream order, least significant first. Past the end it reads zero bytes and counts
// them, so a stream cut short shows as an end beyond the input.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : start_(data), next_(data), end_(data + size) {}

    // At least 56 bits in the buffer.
    void Refill() {
        if (end_ - next_ >= 8) {
            uint64_t word;
            std::memcpy(&word, next_, sizeof word);  // little-endian hosts only (x86, ARM)
            bits_ |= word << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            uint64_t byte = 0;
            if (next_ < end_) {
                byte = *next_++;
            } else {
                ++overrun_;
            }
            bits_ |= byte << count_;
            count_ += 8;
        }
    }
    unsigned Available() const { return count_; }
    uint32_t Peek(unsigned n) const {
        return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    }
    void Drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    uint32_t Take(unsigned n) {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // Bits read so far.
    uint64_t Position() const {
        return (static_cast<uint64_t>(next_ - start_) + overrun_) * 8 - count_;
    }
    uint64_t Overrun() const { return overrun_; }
    // Continues at a whole byte within the input; bits read ahead are dropped.
    void SeekToByte(uint64_t offset) {
        next_ = start_ + offset;
        bits_ = 0;
        count_ = 0;
        overrun_ = 0;
    }

  private:
    const uint8_t* start_;
    const uint8_t* next_;
    const uint8_t* end_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
    uint64_t overrun_ = 0;
};

// A canonical Huffman code: short codes through a table indexed by the next bits, longer ones
// (and invalid bit patterns) code by code from the counts.
class HuffmanCode {
  public:
    // False when the lengths over-subscribe the code space; an incomplete code is accepted, its
    // unused patterns fail when met.
    bool Build(const uint8_t* lengths, int n) {
        std::memset(count_, 0, sizeof count_);
        for (int i = 0; i < n; ++i)
            ++count_[lengths[i]];
        count_[0] = 0;
        int left = 1;
        for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
            left = (left << 1) - count_[len];
            if (left < 0)
                return false;
        }
        uint16_t offset[kMaxCodeBits + 2];
        offset[1] = 0;
        for (unsigned len = 1; len <= kMaxCodeBits; ++len)
            offset[len + 1] = static_cast<uint16_t>(offset[len] + count_[len]);
        for (int sym = 0; sym < n; ++sym) {
            if (lengths[sym] != 0)
                symbols_[offset[lengths[sym]]++] = static_cast<uint16_t>(sym);
        }
        std::memset(fast_, 0, sizeof fast_);
        uint32_t code = 0;
        int index = 0;
        for (unsigned len = 1; len <= kFastBits; ++len) {
            for (int k = 0; k < count_[len]; ++k, ++code, ++index) {
                // Codes go into the stream most significant bit first: the table is indexed by
                // the reversed code.
                uint32_t reversed = 0;
                for (unsigned b = 0; b < len; ++b)
                    reversed |= ((code >> b) & 1u) << (len - 1 - b);
                const uint16_t entry = static_cast<uint16_t>((symbols_[index] << 4) | len);
                for (uint32_t i = reversed; i < (1u << kFastBits); i += 1u << len)
                    fast_[i] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The next symbol, or -1 for a pattern the code does not use. Needs kMaxCodeBits available.
    int Decode(BitReader& in) const {
        const uint16_t entry = fast_[in.Peek(kFastBits)];
        if ((entry & 15) != 0) {
            in.Drop(entry & 15u);
            return entry >> 4;
        }
        return DecodeSlowly(in);
    }

  private:
    int DecodeSlowly(BitReader& in) const {
        const uint32_t bits = in.Peek(kMaxCodeBits);
        int code = 0;
        int first = 0;
        int index = 0;
        for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1u);
            const int count = count_[len];
            if (code - first < count) {
                in.Drop(len);
                return symbols_[index + (code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    uint16_t count_[kMaxCodeBits + 1];
    uint16_t symbols_[kLitLenCodes];
    uint16_t fast_[1u << kFastBits];  // symbol << 4 | length; 0: resolve slowly
};

struct FixedCodes {
    HuffmanCode litLen;
    HuffmanCode distance;
    FixedCodes() {
        uint8_t lengths[kLitLenCodes];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        litLen.Build(lengths, kLitLenCodes);
        std::memset(lengths, 5, kDistanceCodes);
        distance.Build(lengths, kDistanceCodes);
    }
};

// Reads a dynamic block's code tables.
bool ReadDynamicCodes(BitReader& in, HuffmanCode& litLen, HuffmanCode& distance) {
    in.Refill();
    const int litLenCount = static_cast<int>(in.Take(5)) + 257;
    const int distanceCount = static_cast<int>(in.Take(5)) + 1;
    const int lengthCodeCount = static_cast<int>(in.Take(4)) + 4;
    if (litLenCount > 286 || distanceCount > 30)
        return false;
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < lengthCodeCount; ++i) {
        if (in.Available() < 3)
            in.Refill();
        codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Take(3));
    }
    HuffmanCode lengthCode;
    if (!lengthCode.Build(codeLengths, 19))
        return false;
    uint8_t lengths[286 + 30];
    const int total = litLenCount + distanceCount;
    for (int i = 0; i < total;) {
        if (in.Available() < 32)
            in.Refill();
        const int sym = lengthCode.Decode(in);
        if (sym < 0)
            return false;
        if (sym < 16) {
            lengths[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (sym == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(in.Take(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(in.Take(3));
        } else {
            repeat = 11 + static_cast<int>(in.Take(7));
        }
        if (i + repeat > total)
            return false;
        std::memset(lengths + i, value, static_cast<size_t>(repeat));
        i += repeat;
    }
    if (lengths[kEndOfBlock] == 0)
        return false;
    return litLen.Build(lengths, litLenCount) &&
           distance.Build(lengths + litLenCount, distanceCount);
}

// Counts the bytes of one Huffman-coded block up to its end-of-block code.
bool WalkSymbols(BitReader& in, const HuffmanCode& litLen, const HuffmanCode& distance,
                 uint64_t maxProduced, uint64_t& produced) {
    for (;;) {
        if (in.Available() < 48) {
            in.Refill();
            if (in.Overrun() > 64)
                return false;  // a stream cut short reads on in zero bits
        }
        const int sym = litLen.Decode(in);
        if (sym < kEndOfBlock) {
            if (sym < 0)
                return false;
            ++produced;
        } else if (sym == kEndOfBlock) {
            return true;
        } else {
            const int code = sym - 257;
            if (code >= 29)
                return false;
            produced += kLengthBase[code] + in.Take(kLengthExtra[code]);
            const int d = distance.Decode(in);
            if (d < 0 || d >= 30)
                return false;
            in.Drop(kDistanceExtra[d]);
        }
        if (produced > maxProduced)
            return false;
    }
}

}  // namespace

bool TraceDeflateBlocks(const uint8_t* data, size_t size, uint64_t maxProduced,
                        TDeflateTrace& trace) {
    static const FixedCodes fixed;
    BitReader in(data, size);
    HuffmanCode litLen;
    HuffmanCode distance;
    const uint64_t sizeBits = uint64_t{size} * 8;
    uint64_t produced = 0;
    for (;;) {
        in.Refill();
        const uint64_t headerBit = in.Position();
        const bool final = in.Take(1) != 0;
        const uint32_t type = in.Take(2);
        if (type == 0) {
            in.Drop(in.Available() & 7);  // stored data begins on a byte boundary
            const uint32_t length = in.Take(16);
            const uint32_t complement = in.Take(16);
            if ((length ^ 0xFFFFu) != complement)
                return false;
            const uint64_t next = in.Position() + uint64_t{length} * 8;
            if (in.Position() > sizeBits || next > sizeBits)
                return false;
            in.SeekToByte(next / 8);
            produced += length;
            if (produced > maxProduced)
                return false;
        } else if (type == 1) {
            if (!WalkSymbols(in, fixed.litLen, fixed.distance, maxProduced, produced))
                return false;
        } else if (type == 2) {
            if (!ReadDynamicCodes(in, litLen, distance) ||
                !WalkSymbols(in, litLen, distance, maxProduced, produced)) {
                return false;
            }
        } else {
            return false;
        }
        if (in.Position() > sizeBits)
            return false;
        if (final) {
            trace.lastBlockBit = headerBit;
            trace.endBit = in.Position();
            trace.produced = produced;
            return true;
        }
    }
}

}  // namespace tarvelo::zip
