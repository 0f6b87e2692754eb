// Method 6 (implode) decoder.
//
// Three (or two) Shannon-Fano trees precede the data, each as a run-length list of bit lengths.
// Codes are assigned from the longest length upwards and sent most significant bit first; they
// are decoded through a table indexed by the next (up to 16) stream bits.
#include "zip/decode/decode_implode.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tarvelo::zip {

namespace {

constexpr unsigned kMaxCodeBits = 16;

class ShannonFanoTree {
  public:
    // Reads the tree description for `symbols` values; false when it is malformed.
    bool Read(BitReader& bits, unsigned symbols);
    // Next symbol, or -1 on a code that belongs to no symbol.
    int Decode(BitReader& bits) const {
        uint32_t entry = table_[bits.Peek(maxBits_)];
        if (entry == 0)
            return -1;
        bits.Skip(entry & 0xFF);
        return static_cast<int>(entry >> 8);
    }

  private:
    std::vector<uint32_t> table_;  // (symbol << 8 | length), 0 = no code
    unsigned maxBits_ = 0;
};

uint32_t ReverseBits(uint32_t value, unsigned count) {
    uint32_t result = 0;
    for (unsigned i = 0; i < count; ++i) {
        result = (result << 1) | (value & 1);
        value >>= 1;
    }
    return result;
}

bool ShannonFanoTree::Read(BitReader& bits, unsigned symbols) {
    std::vector<uint8_t> lengths;
    unsigned bytes = bits.Bits(8) + 1;
    for (unsigned i = 0; i < bytes; ++i) {
        uint32_t byte = bits.Bits(8);
        unsigned length = (byte & 0x0F) + 1;
        unsigned count = (byte >> 4) + 1;
        if (lengths.size() + count > symbols)
            return false;
        lengths.insert(lengths.end(), count, static_cast<uint8_t>(length));
    }
    if (lengths.size() != symbols)
        return false;

    // Sort by length, ties by symbol, then hand out codes from the end of the list: each code
    // is the previous one plus the increment of the previous length, left aligned in 16 bits.
    std::vector<unsigned> order(symbols);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
    maxBits_ = lengths[order.back()];
    table_.assign(size_t{1} << maxBits_, 0);
    uint32_t code = 0;
    uint32_t increment = 0;
    unsigned lastLength = 0;
    for (size_t i = symbols; i-- > 0;) {
        code += increment;
        if (code > 0xFFFF)
            return false;  // over-subscribed lengths
        unsigned symbol = order[i];
        unsigned length = lengths[symbol];
        if (length != lastLength) {
            lastLength = length;
            increment = 1u << (kMaxCodeBits - length);
        }
        // The stream carries the code most significant bit first.
        uint32_t streamCode = (code >> (kMaxCodeBits - length)) & ((1u << length) - 1);
        uint32_t index = ReverseBits(streamCode, length);
        for (uint32_t fill = index; fill < table_.size(); fill += 1u << length) {
            table_[fill] = (symbol << 8) | length;
        }
    }
    return true;
}

}  // namespace

DecodeStatus Explode(ByteSource& source, uint64_t size, uint16_t flags, const ByteSink& sink) {
    const bool bigDictionary = (flags & 0x02) != 0;
    const bool literalTree = (flags & 0x04) != 0;
    const unsigned distanceLowBits = bigDictionary ? 7 : 6;
    const uint32_t minimumMatch = literalTree ? 3 : 2;

    BitReader bits(source);
    OutputWindow out(size, sink);
    ShannonFanoTree literals, lengths, distances;
    if (literalTree && !literals.Read(bits, 256))
        return DecodeStatus::BadData;
    if (!lengths.Read(bits, 64) || !distances.Read(bits, 64))
        return DecodeStatus::BadData;
    if (bits.Overrun())
        return DecodeStatus::InputEnded;

    while (!out.Full()) {
        if (bits.Bits(1) == 1) {
            int literal = literalTree ? literals.Decode(bits) : static_cast<int>(bits.Bits(8));
            if (literal < 0)
                return DecodeStatus::BadData;
            out.Put(static_cast<uint8_t>(literal));
        } else {
            uint32_t low = bits.Bits(distanceLowBits);
            int high = distances.Decode(bits);
            int length = lengths.Decode(bits);
            if (high < 0 || length < 0)
                return DecodeStatus::BadData;
            uint32_t matchLength = static_cast<uint32_t>(length);
            if (matchLength == 63)
                matchLength += bits.Bits(8);
            uint32_t distance = ((static_cast<uint32_t>(high) << distanceLowBits) | low) + 1;
            out.Copy(distance, matchLength + minimumMatch);
        }
        if (bits.Overrun())
            return DecodeStatus::InputEnded;
    }
    return DecodeStatus::Done;
}

}  // namespace tarvelo::zip
