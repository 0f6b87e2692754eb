// The small-input deflater: lazy LZ77 matching over hash chains, then the shortest of three
// final blocks for the tokens found: fixed codes, codes of its own, or stored.
#include "zip/compress/small_deflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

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

constexpr unsigned kLiteralSymbols = 286;
constexpr unsigned kDistanceSymbols = 30;
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kEndOfBlock = 256;
constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Up to this many matches, the block of literals alone is planned as well.
constexpr size_t kFewMatches = 4;
// From this size on, matches of five bytes at least are tried as well.
constexpr size_t kFiveByteMatchesFrom = 128;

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

// The length code (0-28) of each match length, and the distance code of each distance an input
// of kSmallDeflateLimit bytes can have.
constexpr std::array<uint8_t, kMaxMatch + 1> MakeLengthCodes() {
    std::array<uint8_t, kMaxMatch + 1> codes{};
    for (unsigned length = kMinMatch; length <= kMaxMatch; ++length) {
        unsigned c = 28;
        while (kLengthBase[c] > length)
            --c;
        codes[length] = static_cast<uint8_t>(c);
    }
    return codes;
}
constexpr std::array<uint8_t, kMaxMatch + 1> kLengthCode = MakeLengthCodes();

constexpr std::array<uint8_t, kSmallDeflateLimit> MakeDistanceCodes() {
    std::array<uint8_t, kSmallDeflateLimit> codes{};
    for (unsigned distance = 1; distance < kSmallDeflateLimit; ++distance) {
        unsigned c = 29;
        while (kDistanceBase[c] > distance)
            --c;
        codes[distance] = static_cast<uint8_t>(c);
    }
    return codes;
}
constexpr std::array<uint8_t, kSmallDeflateLimit> kDistanceCode = MakeDistanceCodes();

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
    MatchFinder(const uint8_t* data, size_t size, size_t shortest)
        : data_(data), size_(size), shortest_(shortest) {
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
        if (best.length < shortest_)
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
    size_t shortest_;
    size_t inserted_ = 0;
    std::array<uint16_t, size_t{1} << kHashBits> head_;
    std::array<uint16_t, kSmallDeflateLimit> previous_{};
};

// One literal (distance 0) or one match.
struct Token {
    uint16_t value;  // the byte, or the match length
    uint16_t distance;
};

// The tokens of an input with the frequencies of their symbols and their size in fixed codes.
struct Tokens {
    Token token[kSmallDeflateLimit];
    size_t count = 0;
    uint16_t literalFreq[kLiteralSymbols] = {};
    uint16_t distanceFreq[kDistanceSymbols] = {};
    // The symbols used, one bit each: the planner visits those only.
    uint64_t literalUsed[(kLiteralSymbols + 63) / 64] = {};
    uint64_t distanceUsed = 0;
    // Extra bits of every length and distance: the same whichever codes the block has.
    size_t extraBits = 0;
    size_t matches = 0;
    size_t fixedBits = 3 + kFixedLiteral[kEndOfBlock].length;

    void Literal(uint8_t byte) {
        token[count++] = Token{byte, 0};
        ++literalFreq[byte];
        literalUsed[byte >> 6] |= uint64_t{1} << (byte & 63);
        fixedBits += kFixedLiteral[byte].length;
    }
    void Add(const Match& m) {
        token[count++] = Token{static_cast<uint16_t>(m.length), static_cast<uint16_t>(m.distance)};
        const unsigned lc = kLengthCode[m.length], dc = kDistanceCode[m.distance];
        ++literalFreq[257 + lc];
        ++distanceFreq[dc];
        ++matches;
        literalUsed[(257 + lc) >> 6] |= uint64_t{1} << ((257 + lc) & 63);
        distanceUsed |= uint64_t{1} << dc;
        const size_t extra = kLengthExtra[lc] + kDistanceExtra[dc];
        extraBits += extra;
        fixedBits += kFixedLiteral[257 + lc].length + 5 + extra;
    }
    // The end-of-block code every block has.
    void End() {
        literalFreq[kEndOfBlock] = 1;
        literalUsed[kEndOfBlock >> 6] |= uint64_t{1} << (kEndOfBlock & 63);
    }
};

Tokens FindTokens(const uint8_t* data, size_t size, size_t shortestMatch = kMinMatch) {
    Tokens t;
    MatchFinder finder(data, size, shortestMatch);
    size_t pos = 0;
    Match current = finder.Find(0);
    while (pos < size) {
        if (current.length == 0) {
            t.Literal(data[pos]);
            ++pos;
            current = finder.Find(pos);
            continue;
        }
        // Lazy evaluation: a longer match one byte on is worth a literal first.
        Match next = pos + 1 < size ? finder.Find(pos + 1) : Match{};
        if (next.length > current.length) {
            t.Literal(data[pos]);
            ++pos;
            current = next;
            continue;
        }
        t.Add(current);
        pos += current.length;
        current = pos < size ? finder.Find(pos) : Match{};
    }
    t.End();
    return t;
}

// The symbols whose bits are set in `words`, in rising order; returns their count.
unsigned UsedSymbols(const uint64_t* words, unsigned wordCount, uint16_t* symbols) {
    unsigned used = 0;
    for (unsigned w = 0; w < wordCount; ++w) {
        for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
            symbols[used++] =
                static_cast<uint16_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(bits)));
    }
    return used;
}

// Code lengths of a minimum-redundancy code for the `used` symbols listed (each of non-zero
// `freq`), none longer than `limit`, into `lengths` (left as they are for the others); a lone
// symbol gets length 1. Built in place over the symbols ordered by frequency (Moffat and
// Katajainen); where the code comes out too long, the frequencies are halved and it is built
// again. With at most a few hundred tokens the literal and distance codes can never reach 15
// bits; the code length code can pass its 7.
void BuildLengths(const uint16_t* freq, const uint16_t* symbols, unsigned used, unsigned limit,
                  uint8_t* lengths) {
    if (used == 0)
        return;
    if (used == 1) {
        lengths[symbols[0]] = 1;
        return;
    }
    uint16_t scaled[kLiteralSymbols];
    unsigned most = 0;
    for (unsigned i = 0; i < used; ++i) {
        scaled[i] = freq[symbols[i]];
        most = std::max<unsigned>(most, scaled[i]);
    }
    uint16_t sorted[kLiteralSymbols];  // indexes into `symbols`
    uint32_t work[kLiteralSymbols];
    for (;;) {
        // By rising frequency, counting (no frequency is above the number of tokens or code
        // length runs), equal ones in symbol order.
        uint16_t start[kLiteralSymbols + kDistanceSymbols + 2];
        std::fill(start, start + most + 2, uint16_t{0});
        for (unsigned i = 0; i < used; ++i)
            ++start[scaled[i] + 1];
        for (unsigned f = 1; f <= most; ++f)
            start[f] = static_cast<uint16_t>(start[f] + start[f - 1]);
        for (unsigned i = 0; i < used; ++i)
            sorted[start[scaled[i]]++] = static_cast<uint16_t>(i);
        for (unsigned i = 0; i < used; ++i)
            work[i] = scaled[sorted[i]];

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
                lengths[symbols[sorted[i]]] = static_cast<uint8_t>(work[i]);
            return;
        }
        most = 0;
        for (unsigned i = 0; i < used; ++i) {
            scaled[i] = static_cast<uint16_t>((scaled[i] + 1) / 2);
            most = std::max<unsigned>(most, scaled[i]);
        }
    }
}

// Canonical codes (RFC 1951, 3.2.2), reversed for the stream, for the `used` symbols listed in
// rising order; `lengths` holds theirs.
void AssignCodes(const uint8_t* lengths, const uint16_t* symbols, unsigned used, Code* codes) {
    uint16_t lengthCount[16] = {};
    for (unsigned i = 0; i < used; ++i)
        ++lengthCount[lengths[symbols[i]]];
    uint16_t next[16] = {};
    uint16_t code = 0;
    for (unsigned bits = 1; bits < 16; ++bits) {
        code = static_cast<uint16_t>((code + lengthCount[bits - 1]) << 1);
        next[bits] = code;
    }
    for (unsigned i = 0; i < used; ++i) {
        const unsigned s = symbols[i], len = lengths[s];
        codes[s] = Code{Reverse(next[len]++, len), static_cast<uint8_t>(len)};
    }
}

unsigned CodeLengthExtraBits(unsigned symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

// A final block with codes of its own for the tokens: planned (its size known) before it is
// written.
class DynamicBlock {
  public:
    explicit DynamicBlock(const Tokens& t) {
        std::memset(literalLengths_, 0, sizeof literalLengths_);
        std::memset(distanceLengths_, 0, sizeof distanceLengths_);
        literalUsed_ = UsedSymbols(t.literalUsed, std::size(t.literalUsed), literalSymbols_);
        distanceUsed_ = UsedSymbols(&t.distanceUsed, 1, distanceSymbols_);
        BuildLengths(t.literalFreq, literalSymbols_, literalUsed_, 15, literalLengths_);
        BuildLengths(t.distanceFreq, distanceSymbols_, distanceUsed_, 15, distanceLengths_);
        literalCount_ = std::max(257u, literalSymbols_[literalUsed_ - 1] + 1u);
        distanceCount_ = distanceUsed_ == 0 ? 1 : distanceSymbols_[distanceUsed_ - 1] + 1u;
        // Without any match the block still sends one distance code; one of length 1 will do.
        if (distanceUsed_ == 0) {
            distanceLengths_[0] = 1;
            distanceSymbols_[0] = 0;
            distanceUsed_ = 1;
        }

        // Both codes' lengths in a row, run-length coded (RFC 1951, 3.2.7). Walked from one
        // used symbol to the next: the gaps between them are the runs of zeros.
        uint16_t position[kLiteralSymbols + kDistanceSymbols];
        uint8_t value[kLiteralSymbols + kDistanceSymbols];
        unsigned nonZero = 0;
        for (unsigned i = 0; i < literalUsed_; ++i) {
            position[nonZero] = literalSymbols_[i];
            value[nonZero++] = literalLengths_[literalSymbols_[i]];
        }
        for (unsigned i = 0; i < distanceUsed_; ++i) {
            position[nonZero] = static_cast<uint16_t>(literalCount_ + distanceSymbols_[i]);
            value[nonZero++] = distanceLengths_[distanceSymbols_[i]];
        }
        unsigned at = 0;
        for (unsigned k = 0; k < nonZero;) {
            AddZeros(position[k] - at);
            unsigned run = 1;
            while (k + run < nonZero && position[k + run] == position[k] + run &&
                   value[k + run] == value[k])
                ++run;
            AddRepeats(value[k], run);
            at = position[k] + run;
            k += run;
        }
        AddZeros(literalCount_ + distanceCount_ - at);
        uint16_t runFreq[kCodeLengthSymbols] = {};
        for (unsigned i = 0; i < runCount_; ++i)
            ++runFreq[runs_[i].symbol];
        runUsed_ = 0;
        for (unsigned s = 0; s < kCodeLengthSymbols; ++s) {
            if (runFreq[s] != 0)
                runSymbols_[runUsed_++] = static_cast<uint16_t>(s);
        }
        std::memset(runLengths_, 0, sizeof runLengths_);
        BuildLengths(runFreq, runSymbols_, runUsed_, 7, runLengths_);
        runCodeCount_ = kCodeLengthSymbols;
        while (runCodeCount_ > 4 && runLengths_[kCodeLengthOrder[runCodeCount_ - 1]] == 0)
            --runCodeCount_;

        bits_ = 3 + 5 + 5 + 4 + 3 * runCodeCount_ + t.extraBits;
        for (unsigned s = 0; s < kCodeLengthSymbols; ++s)
            bits_ += runFreq[s] * (runLengths_[s] + CodeLengthExtraBits(s));
        for (unsigned i = 0; i < literalUsed_; ++i)
            bits_ += t.literalFreq[literalSymbols_[i]] * literalLengths_[literalSymbols_[i]];
        for (unsigned i = 0; i < distanceUsed_; ++i)
            bits_ += t.distanceFreq[distanceSymbols_[i]] * distanceLengths_[distanceSymbols_[i]];
    }

    size_t Bits() const { return bits_; }

    void Write(BitWriter& w, const Tokens& t) const {
        Code literal[kLiteralSymbols];
        Code distance[kDistanceSymbols];
        Code run[kCodeLengthSymbols];
        AssignCodes(literalLengths_, literalSymbols_, literalUsed_, literal);
        AssignCodes(distanceLengths_, distanceSymbols_, distanceUsed_, distance);
        AssignCodes(runLengths_, runSymbols_, runUsed_, run);
        w.Put(0b101, 3);  // the final block, codes of its own
        w.Put(literalCount_ - 257, 5);
        w.Put(distanceCount_ - 1, 5);
        w.Put(runCodeCount_ - 4, 4);
        for (unsigned i = 0; i < runCodeCount_; ++i)
            w.Put(runLengths_[kCodeLengthOrder[i]], 3);
        for (unsigned i = 0; i < runCount_; ++i) {
            const Code& c = run[runs_[i].symbol];
            w.Put(c.bits, c.length);
            w.Put(runs_[i].extra, CodeLengthExtraBits(runs_[i].symbol));
        }
        for (size_t i = 0; i < t.count; ++i) {
            const Token& token = t.token[i];
            if (token.distance == 0) {
                w.Put(literal[token.value].bits, literal[token.value].length);
                continue;
            }
            const unsigned lc = kLengthCode[token.value], dc = kDistanceCode[token.distance];
            w.Put(literal[257 + lc].bits, literal[257 + lc].length);
            w.Put(token.value - kLengthBase[lc], kLengthExtra[lc]);
            w.Put(distance[dc].bits, distance[dc].length);
            w.Put(token.distance - kDistanceBase[dc], kDistanceExtra[dc]);
        }
        w.Put(literal[kEndOfBlock].bits, literal[kEndOfBlock].length);
    }

  private:
    struct Run {
        uint8_t symbol;
        uint8_t extra;
    };
    void Add(uint8_t symbol, uint8_t extra) { runs_[runCount_++] = Run{symbol, extra}; }
    void AddZeros(unsigned run) {
        for (; run >= 11; run -= std::min(run, 138u))
            Add(18, static_cast<uint8_t>(std::min(run, 138u) - 11));
        if (run >= 3) {
            Add(17, static_cast<uint8_t>(run - 3));
            return;
        }
        for (; run > 0; --run)
            Add(0, 0);
    }
    // `run` lengths `value` (not 0) in a row: the first as itself, then repeats of it.
    void AddRepeats(uint8_t value, unsigned run) {
        Add(value, 0);
        for (--run; run >= 3; run -= std::min(run, 6u))
            Add(16, static_cast<uint8_t>(std::min(run, 6u) - 3));
        for (; run > 0; --run)
            Add(value, 0);
    }

    uint8_t literalLengths_[kLiteralSymbols];
    uint8_t distanceLengths_[kDistanceSymbols];
    uint8_t runLengths_[kCodeLengthSymbols];
    uint16_t literalSymbols_[kLiteralSymbols];
    uint16_t distanceSymbols_[kDistanceSymbols];
    uint16_t runSymbols_[kCodeLengthSymbols];
    unsigned literalUsed_ = 0, distanceUsed_ = 0, runUsed_ = 0;
    unsigned literalCount_ = 0, distanceCount_ = 0, runCodeCount_ = 0;
    Run runs_[kLiteralSymbols + kDistanceSymbols];
    unsigned runCount_ = 0;
    size_t bits_ = 0;
};

void WriteFixed(BitWriter& w, const Tokens& t) {
    w.Put(0b011, 3);  // the final block, fixed codes
    for (size_t i = 0; i < t.count; ++i) {
        const Token& token = t.token[i];
        if (token.distance == 0) {
            const Code& c = kFixedLiteral[token.value];
            w.Put(c.bits, c.length);
            continue;
        }
        const unsigned lc = kLengthCode[token.value], dc = kDistanceCode[token.distance];
        const Code& c = kFixedLiteral[257 + lc];
        w.Put(c.bits, c.length);
        w.Put(token.value - kLengthBase[lc], kLengthExtra[lc]);
        w.Put(Reverse(static_cast<uint16_t>(dc), 5), 5);
        w.Put(token.distance - kDistanceBase[dc], kDistanceExtra[dc]);
    }
    const Code& end = kFixedLiteral[kEndOfBlock];
    w.Put(end.bits, end.length);
}

// A stored final block: header bits 1 then 00, padding, LEN and its complement.
size_t WriteStored(const uint8_t* data, size_t size, uint8_t* out) {
    out[0] = 0x01;
    out[1] = static_cast<uint8_t>(size);
    out[2] = static_cast<uint8_t>(size >> 8);
    out[3] = static_cast<uint8_t>(~size);
    out[4] = static_cast<uint8_t>(~size >> 8);
    std::memcpy(out + 5, data, size);
    return size + 5;
}

// About the fewest bits a block of its own codes for `t` takes: the counts of its header, four
// code length codes, the extra bits, the entropy of the symbols (which no code beats) and five
// bits per used symbol for its length in the table and the runs of unused ones between. Planning
// costs more than finding the matches of a small input; where this already loses, it is not
// done. Over the 50,000 files of up to 256 bytes of bench/make-corpus.sh's "tiny", no block that
// would have been the shortest is left out at five bits (at six, 126 are).
size_t LeastDynamicBits(const Tokens& t) {
    // n log2 n in 1/1024 bits, for every count a symbol can have.
    static const std::array<uint32_t, kSmallDeflateLimit + 2> nLogN = [] {
        std::array<uint32_t, kSmallDeflateLimit + 2> table{};
        for (size_t n = 2; n < table.size(); ++n)
            table[n] = static_cast<uint32_t>(static_cast<double>(n) * std::log2(n) * 1024);
        return table;
    }();
    uint16_t symbols[kLiteralSymbols];
    const unsigned literals = UsedSymbols(t.literalUsed, std::size(t.literalUsed), symbols);
    uint64_t sum = 0;
    for (unsigned i = 0; i < literals; ++i)
        sum += nLogN[t.literalFreq[symbols[i]]];
    const uint64_t entropy = nLogN[t.count + 1] - sum;
    const unsigned distances = static_cast<unsigned>(__builtin_popcountll(t.distanceUsed));
    return 3 + 14 + 4 * 3 + 5 * (literals + distances) + t.extraBits + entropy / 1024;
}

Tokens LiteralsOnly(const uint8_t* data, size_t size) {
    Tokens t;
    for (size_t i = 0; i < size; ++i)
        t.Literal(data[i]);
    t.End();
    return t;
}

}  // namespace

size_t DeflateSmall(const uint8_t* data, size_t size, uint8_t* out, bool ownCodes) {
    const Tokens tokens = FindTokens(data, size);
    const size_t fixedBytes = (tokens.fixedBits + 7) / 8;
    const size_t storedBytes = size + 5;
    BitWriter w(out);
    if (ownCodes && (LeastDynamicBits(tokens) + 7) / 8 < std::min(fixedBytes, storedBytes)) {
        size_t bestBytes = std::min(fixedBytes, storedBytes);
        const DynamicBlock* bestBlock = nullptr;
        const Tokens* bestTokens = nullptr;
        auto consider = [&](const DynamicBlock& block, const Tokens& blockTokens) {
            const size_t bytes = (block.Bits() + 7) / 8;
            if (bytes < bestBytes) {
                bestBytes = bytes;
                bestBlock = &block;
                bestTokens = &blockTokens;
            }
        };
        const DynamicBlock first(tokens);
        consider(first, tokens);
        // Codes of its own make short matches dear where the literals' codes are short: where
        // such a block is the shortest, the matches are looked for again, four bytes long at
        // least (and five, for the longer inputs where that pays), as a deflater tuned to the
        // data would.
        std::optional<Tokens> longer[2];
        std::optional<DynamicBlock> longerBlock[2];
        if (bestBlock == &first) {
            const size_t tries = size >= kFiveByteMatchesFrom ? 2 : 1;
            for (size_t i = 0; i < tries; ++i) {
                longer[i].emplace(FindTokens(data, size, kMinMatch + 1 + i));
                consider(longerBlock[i].emplace(*longer[i]), *longer[i]);
            }
        }
        // With few matches, the codes they need in the block's table can cost more than they
        // save: the block without any is planned too.
        std::optional<Tokens> literals;
        std::optional<DynamicBlock> third;
        if (tokens.matches <= kFewMatches) {
            literals.emplace(LiteralsOnly(data, size));
            consider(third.emplace(*literals), *literals);
        }
        if (bestBlock != nullptr) {
            bestBlock->Write(w, *bestTokens);
            return w.Finish();
        }
    }
    if (storedBytes < fixedBytes)
        return WriteStored(data, size, out);
    WriteFixed(w, tokens);
    return w.Finish();
}

}  // namespace tarvelo::zip
