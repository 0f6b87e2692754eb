// Methods 2-5 (reduce) decoder.
//
// The stream starts with 256 follower sets (for the last byte 255 down to 0: a 6-bit count and
// that many 8-bit bytes). Each byte is then either an index into the follower set of the byte
// before it or a literal. The bytes so obtained form a run-length layer: 0x90 (DLE) followed by
// 0 is a literal 0x90, otherwise it starts a (length, distance) copy from the previous output.
#include "zip/decode/decode_reduce.h"

#include <array>

namespace tarvelo::zip {

namespace {

constexpr uint8_t kDle = 0x90;

// Bits needed to index a follower set of `count` members (APPNOTE's B(N)).
unsigned IndexBits(unsigned count) {
    unsigned bits = 1;
    while ((1u << bits) < count)
        ++bits;
    return bits;
}

}  // namespace

DecodeStatus Unreduce(ByteSource& source, uint64_t size, int factor, const ByteSink& sink) {
    if (factor < 1 || factor > 4)
        return DecodeStatus::BadData;
    BitReader bits(source);
    OutputWindow out(size, sink);

    std::array<std::array<uint8_t, 64>, 256> followers{};
    std::array<uint8_t, 256> followerCount{};
    for (int j = 255; j >= 0; --j) {
        unsigned count = bits.Bits(6);
        if (count > 32)
            return DecodeStatus::BadData;  // a set indexes at most 32 members
        followerCount[j] = static_cast<uint8_t>(count);
        for (unsigned i = 0; i < count; ++i)
            followers[j][i] = static_cast<uint8_t>(bits.Bits(8));
    }
    if (bits.Overrun())
        return DecodeStatus::InputEnded;

    const uint32_t lengthMask = 0xFFu >> factor;
    enum class State { Literal, Marker, ExtraLength, Distance } state = State::Literal;
    uint8_t last = 0;
    uint32_t marker = 0;
    uint32_t length = 0;
    while (!out.Full()) {
        uint8_t byte;
        unsigned count = followerCount[last];
        if (count == 0 || bits.Bits(1) == 1) {
            byte = static_cast<uint8_t>(bits.Bits(8));
        } else {
            unsigned index = bits.Bits(IndexBits(count));
            if (index >= count)
                return DecodeStatus::BadData;
            byte = followers[last][index];
        }
        if (bits.Overrun())
            return DecodeStatus::InputEnded;
        last = byte;

        switch (state) {
            case State::Literal:
                if (byte == kDle) {
                    state = State::Marker;
                } else {
                    out.Put(byte);
                }
                break;
            case State::Marker:
                if (byte == 0) {
                    out.Put(kDle);
                    state = State::Literal;
                } else {
                    marker = byte;
                    length = marker & lengthMask;
                    state = length == lengthMask ? State::ExtraLength : State::Distance;
                }
                break;
            case State::ExtraLength:
                length += byte;
                state = State::Distance;
                break;
            case State::Distance: {
                uint32_t distance = ((marker >> (8 - factor)) << 8) + byte + 1;
                out.Copy(distance, length + 3);
                state = State::Literal;
                break;
            }
        }
    }
    return DecodeStatus::Done;
}

}  // namespace tarvelo::zip
