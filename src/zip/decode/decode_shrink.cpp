// Method 1 (shrink) decoder.
//
// Codes 0-255 are literal bytes, 256 introduces a control code (1: code size + 1, 2: partial
// clear), 257-8191 are strings: a prefix code plus one byte. The code size changes only when
// the stream says so, and a partial clear frees every string that is no other string's prefix;
// freed codes are reused lowest first.
#include "zip/decode/decode_shrink.h"

#include <array>
#include <vector>

namespace tarvelo::zip {

namespace {

constexpr unsigned kMaxCodeBits = 13;
constexpr uint32_t kCodes = 1u << kMaxCodeBits;
constexpr uint32_t kControl = 256;
constexpr uint32_t kFirstFree = 257;
constexpr uint16_t kUnused = 0xFFFF;

class Unshrinker {
  public:
    Unshrinker(ByteSource& source, uint64_t size, const ByteSink& sink)
        : bits_(source), out_(size, sink), prefix_(kCodes, kUnused), suffix_(kCodes, 0) {}

    DecodeStatus Run();

  private:
    // Writes the string of `code` and returns its first byte; false when the chain is broken.
    bool Emit(uint32_t code, uint8_t& first);
    void PartialClear();
    void AdvanceFree() {
        while (nextFree_ < kCodes && prefix_[nextFree_] != kUnused)
            ++nextFree_;
    }
    bool InUse(uint32_t code) const { return code < kControl || prefix_[code] != kUnused; }

    BitReader bits_;
    OutputWindow out_;
    std::vector<uint16_t> prefix_;
    std::vector<uint8_t> suffix_;
    std::array<uint8_t, kCodes> stack_{};
    uint32_t nextFree_ = kFirstFree;
};

bool Unshrinker::Emit(uint32_t code, uint8_t& first) {
    size_t depth = 0;
    while (code >= kFirstFree) {
        // A chain longer than the table means a loop made by corrupt data.
        if (depth == stack_.size() - 1 || prefix_[code] == kUnused)
            return false;
        stack_[depth++] = suffix_[code];
        code = prefix_[code];
    }
    if (code == kControl)
        return false;
    first = static_cast<uint8_t>(code);
    out_.Put(first);
    while (depth > 0 && !out_.Full())
        out_.Put(stack_[--depth]);
    return true;
}

void Unshrinker::PartialClear() {
    std::vector<bool> isPrefix(kCodes, false);
    for (uint32_t code = kFirstFree; code < kCodes; ++code) {
        if (prefix_[code] != kUnused)
            isPrefix[prefix_[code]] = true;
    }
    for (uint32_t code = kFirstFree; code < kCodes; ++code) {
        if (!isPrefix[code])
            prefix_[code] = kUnused;
    }
    nextFree_ = kFirstFree;
    AdvanceFree();
}

DecodeStatus Unshrinker::Run() {
    unsigned codeBits = 9;
    int32_t previous = -1;
    uint8_t previousFirst = 0;
    while (!out_.Full()) {
        uint32_t code = bits_.Bits(codeBits);
        if (bits_.Overrun())
            return DecodeStatus::InputEnded;
        if (code == kControl) {
            uint32_t control = bits_.Bits(codeBits);
            if (control == 1 && codeBits < kMaxCodeBits) {
                ++codeBits;
            } else if (control == 2) {
                PartialClear();
            } else {
                return DecodeStatus::BadData;
            }
            continue;
        }
        uint8_t first = 0;
        if (previous < 0) {
            if (code >= kControl)
                return DecodeStatus::BadData;
            first = static_cast<uint8_t>(code);
            out_.Put(first);
        } else if (!InUse(code)) {
            // The code being defined right now (KwKwK): previous string plus its own first byte.
            if (code != nextFree_)
                return DecodeStatus::BadData;
            prefix_[code] = static_cast<uint16_t>(previous);
            suffix_[code] = previousFirst;
            AdvanceFree();
            if (!Emit(code, first))
                return DecodeStatus::BadData;
        } else {
            if (!Emit(code, first))
                return DecodeStatus::BadData;
            if (nextFree_ < kCodes) {
                prefix_[nextFree_] = static_cast<uint16_t>(previous);
                suffix_[nextFree_] = first;
                AdvanceFree();
            }
        }
        previous = static_cast<int32_t>(code);
        previousFirst = first;
    }
    return DecodeStatus::Done;
}

}  // namespace

DecodeStatus Unshrink(ByteSource& source, uint64_t size, const ByteSink& sink) {
    return Unshrinker(source, size, sink).Run();
}

}  // namespace tarvelo::zip
