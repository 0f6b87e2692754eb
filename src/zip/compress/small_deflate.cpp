// The small-input deflater: lazy LZ77 matching over hash chains, one fixed-code or stored block.
#include "zip/small_deflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "zip/deflate_tables.h"

namespace tarvelo::zip {

namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
// Chain steps per search and the length that ends a search at once: they bound the work an
// input of long repeats costs, far above what ordinary text needs.
constexpr unsigned kMaxChain = 64;
constexpr size_t kNiceLength = 128;

constexpr unsigned kHashBits = 10;
// Matches few enough that a block of literals alone is also planned: the table entries for
// their length and distance codes can cost more than the matches save.
constexpr size_t kFewMatches = 8;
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

// One literal, or one match as its length and distance codes with their extra bits.
struct Token {
    uint16_t symbol;  // literal/length symbol
    uint8_t lengthExtraBits = 0;
    uint8_t distanceSymbol = 0;
    uint8_t distanceExtraBits = 0;
    uint16_t lengthExtra = 0;
    uint16_t distanceExtra = 0;
};

Token MatchToken(const Match& m) {
    unsigned lc = 28;
    while (kLengthBase[lc] > m.length)
        --lc;
    unsigned dc = 29;
    while (kDistanceBase[dc] > m.distance)
        --dc;
    Token t;
    t.symbol = static_cast<uint16_t>(257 + lc);
    t.lengthExtraBits = kLengthExtra[lc];
    t.lengthExtra = static_cast<uint16_t>(m.length - kLengthBase[lc]);
    t.distanceSymbol = static_cast<uint8_t>(dc);
    t.distanceExtraBits = kDistanceExtra[dc];
    t.distanceExtra = static_cast<uint16_t>(m.distance - kDistanceBase[dc]);
    return t;
}

constexpr unsigned kLiteralSymbols = 286;
constexpr unsigned kDistanceSymbols = 30;
constexpr unsigned kCodeLengthSymbols = 19;
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Orders the symbols by rising frequency, keeping the order of equal ones. Counting, not
// comparing: no frequency exceeds the number of symbols of both codes.
void SortByFrequency(uint16_t* symbols, unsigned count, const uint32_t* freq) {
    constexpr size_t kMostFrequent = kLiteralSymbols + kDistanceSymbols;
    uint16_t start[kMostFrequent + 2] = {};
    uint16_t sorted[kLiteralSymbols];
    for (unsigned i = 0; i < count; ++i)
        ++start[freq[symbols[i]] + 1];
    for (size_t f = 1; f < kMostFrequent + 2; ++f)
        start[f] = static_cast<uint16_t>(start[f] + start[f - 1]);
    for (unsigned i = 0; i < count; ++i)
        sorted[start[freq[symbols[i]]]++] = symbols[i];
    std::copy(sorted, sorted + count, symbols);
}

// Code lengths of a minimum-redundancy code for `freq` (zero: the symbol is not used), none
// longer than `limit`. Built in place over the used symbols sorted by frequency (Moffat and
// Katajainen); where the code comes out too long, the frequencies are flattened and it is built
// again. A lone used symbol gets length 1.
void BuildLengths(const uint32_t* freq, unsigned count, unsigned limit, uint8_t* lengths) {
    uint16_t order[kLiteralSymbols];
    uint32_t work[kLiteralSymbols];
    uint32_t scaled[kLiteralSymbols];
    unsigned used = 0;
    for (unsigned s = 0; s < count; ++s) {
        lengths[s] = 0;
        scaled[s] = freq[s];
        if (freq[s] != 0)
            order[used++] = static_cast<uint16_t>(s);
    }
    if (used == 0)
        return;
    if (used == 1) {
        lengths[order[0]] = 1;
        return;
    }
    for (;;) {
        SortByFrequency(order, used, scaled);
        for (unsigned i = 0; i < used; ++i)
            work[i] = scaled[order[i]];
        // First pass: pair nodes, leaving parent indexes behind.
        const unsigned n = used;
        work[0] += work[1];
        unsigned root = 0, leaf = 2;
        for (unsigned next = 1; next < n - 1; ++next) {
            if (leaf >= n || work[root] < work[leaf]) {
                work[next] = work[root];
                work[root++] = next;
            } else {
                work[next] = work[leaf++];
            }
            if (leaf >= n || (root < next && work[root] < work[leaf])) {
                work[next] += work[root];
                work[root++] = next;
            } else {
                work[next] += work[leaf++];
            }
        }
        // Second pass: depths of the inner nodes.
        work[n - 2] = 0;
        for (int next = static_cast<int>(n) - 3; next >= 0; --next)
            work[next] = work[work[next]] + 1;
        // Third pass: depths of the leaves.
        int available = 1, inner = 0, depth = 0;
        int rootAt = static_cast<int>(n) - 2, nextAt = static_cast<int>(n) - 1;
        while (available > 0) {
            while (rootAt >= 0 && work[rootAt] == static_cast<uint32_t>(depth)) {
                ++inner;
                --rootAt;
            }
            while (available > inner) {
                work[nextAt--] = static_cast<uint32_t>(depth);
                --available;
            }
            available = 2 * inner;
            ++depth;
            inner = 0;
        }
        if (work[0] <= limit) {
            for (unsigned i = 0; i < n; ++i)
                lengths[order[i]] = static_cast<uint8_t>(work[i]);
            return;
        }
        for (unsigned i = 0; i < used; ++i)
            scaled[order[i]] = (scaled[order[i]] + 1) / 2;
    }
}

// Canonical codes for the lengths (RFC 1951, 3.2.2), reversed for the stream.
void AssignCodes(const uint8_t* lengths, unsigned count, Code* codes) {
    uint16_t lengthCount[16] = {};
    for (unsigned s = 0; s < count; ++s)
        ++lengthCount[lengths[s]];
    lengthCount[0] = 0;
    uint16_t next[16] = {};
    uint16_t code = 0;
    for (unsigned bits = 1; bits < 16; ++bits) {
        code = static_cast<uint16_t>((code + lengthCount[bits - 1]) << 1);
        next[bits] = code;
    }
    for (unsigned s = 0; s < count; ++s) {
        const unsigned len = lengths[s];
        codes[s] =
            Code{len == 0 ? uint16_t{0} : Reverse(next[len]++, len), static_cast<uint8_t>(len)};
    }
}

// A block with its own codes, planned from the tokens' frequencies: its cost in bits first.
class DynamicBlock {
  public:
    DynamicBlock(const Token* tokens, size_t count) {
        uint32_t literalFreq[kLiteralSymbols] = {};
        uint32_t distanceFreq[kDistanceSymbols] = {};
        for (size_t i = 0; i < count; ++i) {
            ++literalFreq[tokens[i].symbol];
            if (tokens[i].symbol > 256)
                ++distanceFreq[tokens[i].distanceSymbol];
        }
        literalFreq[256] = 1;
        BuildLengths(literalFreq, kLiteralSymbols, 15, lengths_);
        uint8_t* distanceLengths = lengths_ + kLiteralSymbols;
        BuildLengths(distanceFreq, kDistanceSymbols, 15, distanceLengths);
        literalCount_ = kLiteralSymbols;
        while (literalCount_ > 257 && lengths_[literalCount_ - 1] == 0)
            --literalCount_;
        distanceCount_ = kDistanceSymbols;
        while (distanceCount_ > 1 && distanceLengths[distanceCount_ - 1] == 0)
            --distanceCount_;
        // No match at all still sends one distance code; one of length 1 is allowed.
        if (distanceCount_ == 1 && distanceLengths[0] == 0)
            distanceLengths[0] = 1;

        // The code lengths of both codes in a row, run-length coded.
        uint8_t all[kLiteralSymbols + kDistanceSymbols];
        const unsigned total = literalCount_ + distanceCount_;
        std::memcpy(all, lengths_, literalCount_);
        std::memcpy(all + literalCount_, distanceLengths, distanceCount_);
        uint32_t codeLengthFreq[kCodeLengthSymbols] = {};
        for (unsigned i = 0; i < total;) {
            const uint8_t value = all[i];
            unsigned run = 1;
            while (i + run < total && all[i + run] == value)
                ++run;
            i += run;
            if (value == 0) {
                while (run >= 11) {
                    const unsigned r = std::min(run, 138u);
                    Add(18, static_cast<uint8_t>(r - 11));
                    run -= r;
                }
                if (run >= 3) {
                    Add(17, static_cast<uint8_t>(run - 3));
                    run = 0;
                }
            } else {
                Add(value, 0);
                --run;
                while (run >= 3) {
                    const unsigned r = std::min(run, 6u);
                    Add(16, static_cast<uint8_t>(r - 3));
                    run -= r;
                }
            }
            for (; run > 0; --run)
                Add(value, 0);
        }
        for (unsigned i = 0; i < runCount_; ++i)
            ++codeLengthFreq[runs_[i].symbol];
        BuildLengths(codeLengthFreq, kCodeLengthSymbols, 7, codeLengthLengths_);
        codeLengthCount_ = kCodeLengthSymbols;
        while (codeLengthCount_ > 4 &&
               codeLengthLengths_[kCodeLengthOrder[codeLengthCount_ - 1]] == 0)
            --codeLengthCount_;

        bits_ = 3 + 5 + 5 + 4 + 3 * codeLengthCount_;
        for (unsigned i = 0; i < runCount_; ++i)
            bits_ += codeLengthLengths_[runs_[i].symbol] + ExtraBits(runs_[i].symbol);
        bits_ += lengths_[256];
        for (size_t i = 0; i < count; ++i) {
            const Token& t = tokens[i];
            bits_ += lengths_[t.symbol] + t.lengthExtraBits;
            if (t.symbol > 256)
                bits_ += distanceLengths[t.distanceSymbol] + t.distanceExtraBits;
        }
    }

    size_t Bits() const { return bits_; }
    // What a token costs in this block; a literal the block has no code for costs more than
    // any match.
    size_t LiteralBits(uint8_t byte) const { return lengths_[byte] == 0 ? 64 : lengths_[byte]; }
    size_t MatchBits(const Token& t) const {
        return lengths_[t.symbol] + t.lengthExtraBits +
               lengths_[kLiteralSymbols + t.distanceSymbol] + t.distanceExtraBits;
    }

    void Write(BitWriter& w, const Token* tokens, size_t count) const {
        Code literal[kLiteralSymbols];
        Code distance[kDistanceSymbols];
        Code codeLength[kCodeLengthSymbols];
        AssignCodes(lengths_, kLiteralSymbols, literal);
        AssignCodes(lengths_ + kLiteralSymbols, kDistanceSymbols, distance);
        AssignCodes(codeLengthLengths_, kCodeLengthSymbols, codeLength);
        w.Put(0b101, 3);  // the final block, its own codes
        w.Put(literalCount_ - 257, 5);
        w.Put(distanceCount_ - 1, 5);
        w.Put(codeLengthCount_ - 4, 4);
        for (unsigned i = 0; i < codeLengthCount_; ++i)
            w.Put(codeLengthLengths_[kCodeLengthOrder[i]], 3);
        for (unsigned i = 0; i < runCount_; ++i) {
            const Code& c = codeLength[runs_[i].symbol];
            w.Put(c.bits, c.length);
            w.Put(runs_[i].extra, ExtraBits(runs_[i].symbol));
        }
        for (size_t i = 0; i < count; ++i) {
            const Token& t = tokens[i];
            w.Put(literal[t.symbol].bits, literal[t.symbol].length);
            if (t.symbol > 256) {
                w.Put(t.lengthExtra, t.lengthExtraBits);
                w.Put(distance[t.distanceSymbol].bits, distance[t.distanceSymbol].length);
                w.Put(t.distanceExtra, t.distanceExtraBits);
            }
        }
        w.Put(literal[256].bits, literal[256].length);
    }

  private:
    struct Run {
        uint8_t symbol;
        uint8_t extra;
    };
    static unsigned ExtraBits(uint8_t symbol) {
        return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
    }
    void Add(uint8_t symbol, uint8_t extra) { runs_[runCount_++] = Run{symbol, extra}; }

    uint8_t lengths_[kLiteralSymbols + kDistanceSymbols] = {};
    uint8_t codeLengthLengths_[kCodeLengthSymbols] = {};
    unsigned literalCount_ = 0, distanceCount_ = 0, codeLengthCount_ = 0;
    Run runs_[kLiteralSymbols + kDistanceSymbols] = {};
    unsigned runCount_ = 0;
    size_t bits_ = 0;
};

size_t FixedBits(const Token* tokens, size_t count) {
    size_t bits = 3 + kFixedLiteral[256].length;
    for (size_t i = 0; i < count; ++i) {
        const Token& t = tokens[i];
        bits += kFixedLiteral[t.symbol].length + t.lengthExtraBits;
        if (t.symbol > 256)
            bits += 5 + t.distanceExtraBits;
    }
    return bits;
}

void WriteFixed(BitWriter& w, const Token* tokens, size_t count) {
    w.Put(0b011, 3);  // the final block, fixed codes
    for (size_t i = 0; i < count; ++i) {
        const Token& t = tokens[i];
        w.Put(kFixedLiteral[t.symbol].bits, kFixedLiteral[t.symbol].length);
        if (t.symbol > 256) {
            w.Put(t.lengthExtra, t.lengthExtraBits);
            w.Put(Reverse(t.distanceSymbol, 5), 5);
            w.Put(t.distanceExtra, t.distanceExtraBits);
        }
    }
    w.Put(kFixedLiteral[256].bits, kFixedLiteral[256].length);
}

// The fewest bits a block of its own codes could take: its header's fixed part and the
// entropy of its literal/length symbols.
size_t DynamicLeastBits(const Token* tokens, size_t count) {
    static const std::array<float, kSmallDeflateLimit + 2> nLogN = [] {
        std::array<float, kSmallDeflateLimit + 2> t{};
        for (size_t n = 1; n < t.size(); ++n)
            t[n] = static_cast<float>(static_cast<double>(n) * std::log2(static_cast<double>(n)));
        return t;
    }();
    uint16_t freq[kLiteralSymbols] = {};
    for (size_t i = 0; i < count; ++i)
        ++freq[tokens[i].symbol];
    freq[256] = 1;
    float sum = 0;
    for (unsigned s = 0; s < kLiteralSymbols; ++s)
        sum += nLogN[freq[s]];
    const float entropy = nLogN[count + 1] - sum;
    // 3 block bits, 14 of counts, at least four code length codes of 3 bits each.
    return 29 + static_cast<size_t>(std::max(0.0f, entropy * 0.999f));
}

size_t WriteFixedOrStored(const uint8_t* data, size_t size, const Token* tokens, size_t count,
                          size_t fixedBytes, size_t storedBytes, uint8_t* out) {
    if (storedBytes < fixedBytes) {
        // A stored final block: header bits 1 then 00, padding, LEN and its complement.
        out[0] = 0x01;
        out[1] = static_cast<uint8_t>(size);
        out[2] = static_cast<uint8_t>(size >> 8);
        out[3] = static_cast<uint8_t>(~size);
        out[4] = static_cast<uint8_t>(~size >> 8);
        std::memcpy(out + 5, data, size);
        return storedBytes;
    }
    BitWriter w(out);
    WriteFixed(w, tokens, count);
    return w.Finish();
}

}  // namespace

size_t DeflateSmall(const uint8_t* data, size_t size, uint8_t* out) {
    Token tokens[kSmallDeflateLimit];
    size_t count = 0;
    MatchFinder finder(data, size);
    size_t pos = 0;
    Match current = finder.Find(0);
    while (pos < size) {
        if (current.length == 0) {
            tokens[count++] = Token{data[pos]};
            ++pos;
            current = finder.Find(pos);
            continue;
        }
        // Lazy evaluation: a longer match one byte on is worth a literal first.
        Match next = pos + 1 < size ? finder.Find(pos + 1) : Match{};
        if (next.length > current.length) {
            tokens[count++] = Token{data[pos]};
            ++pos;
            current = next;
            continue;
        }
        tokens[count++] = MatchToken(current);
        pos += current.length;
        current = pos < size ? finder.Find(pos) : Match{};
    }

    // The shortest of the three blocks; a stored one is byte-aligned, five bytes of header.
    const size_t fixedBytes = (FixedBits(tokens, count) + 7) / 8;
    const size_t storedBytes = size + 5;
    // Planning a block of its own codes costs more than finding the matches: not where even
    // its least possible size does not beat the other two.
    if ((DynamicLeastBits(tokens, count) + 7) / 8 >= std::min(fixedBytes, storedBytes))
        return WriteFixedOrStored(data, size, tokens, count, fixedBytes, storedBytes, out);
    const DynamicBlock first(tokens, count);
    if ((first.Bits() + 7) / 8 >= std::min(fixedBytes, storedBytes))
        return WriteFixedOrStored(data, size, tokens, count, fixedBytes, storedBytes, out);
    // Short matches that cost more than their bytes as literals under the block's own codes
    // become literals, and the codes are planned again; the shorter plan is written.
    Token refined[kSmallDeflateLimit];
    size_t refinedCount = 0;
    bool changed = false;
    for (size_t i = 0, at = 0; i < count; ++i) {
        const Token& t = tokens[i];
        if (t.symbol <= 256) {
            refined[refinedCount++] = t;
            ++at;
            continue;
        }
        const size_t length = kLengthBase[t.symbol - 257] + t.lengthExtra;
        size_t literalBits = 0;
        if (length <= 5) {
            for (size_t k = 0; k < length; ++k)
                literalBits += first.LiteralBits(data[at + k]);
        }
        if (length <= 5 && literalBits < first.MatchBits(t)) {
            for (size_t k = 0; k < length; ++k)
                refined[refinedCount++] = Token{data[at + k]};
            changed = true;
        } else {
            refined[refinedCount++] = t;
        }
        at += length;
    }
    std::optional<DynamicBlock> second;
    if (changed)
        second.emplace(refined, refinedCount);
    // With few matches, the codes they need in the block's table can cost more than they
    // save: the block without any is planned too.
    if (count + kFewMatches * 3 >= size) {
        Token literals[kSmallDeflateLimit];
        for (size_t i = 0; i < size; ++i)
            literals[i] = Token{data[i]};
        const DynamicBlock third(literals, size);
        if (third.Bits() < (second ? second->Bits() : first.Bits())) {
            second.emplace(third);
            std::copy(literals, literals + size, refined);
            refinedCount = size;
        }
    }
    const bool useSecond = second && second->Bits() < first.Bits();
    const DynamicBlock& dynamic = useSecond ? *second : first;
    const Token* dynamicTokens = useSecond ? refined : tokens;
    const size_t dynamicCount = useSecond ? refinedCount : count;
    BitWriter w(out);
    dynamic.Write(w, dynamicTokens, dynamicCount);
    return w.Finish();
}

}  // namespace tarvelo::zip
