// CP437, the OEM code page of ZIP entry names, to and from UTF-8.
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tarvelo::platform {

namespace {

// Unicode code points of the CP437 bytes 0x80-0xFF; 0x00-0x7F are ASCII.
constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Writes one to three bytes, which covers each code point the table can supply, since its largest
// entry is 0x25A0. A value from 0x10000 up needs a fourth byte, so a caller must not pass one.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Example: 0x2591 becomes E2 96 91, its top 4, middle 6 and low 6 bits.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `pos`; returns false (and skips one byte) for a malformed one.
bool DecodeUtf8(const std::string& text, size_t& pos, char32_t& cp) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and fail
    // the range and shift tests below.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // Length 0 stands for a byte that cannot lead, such as a stray 0x80-0xBF. The second test
    // catches a sequence cut short by the end of the text, before the loop reads past it.
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return false;
    }
    cp = length == 1   ? lead
         : length == 2 ? (lead & 0x1F)
         : length == 3 ? (lead & 0x0F)
                       : (lead & 0x07);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded again
            // by itself: C3 41 gives one failure and then 'A'.
            ++pos;
            return false;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. C1 81 decodes to 0x41, below
    // the two-byte minimum 0x80, and is refused.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;  // overlong forms and surrogates are not characters
    }
    pos += length;
    return true;
}

}  // namespace

std::string Cp437ToUtf8(const std::string& cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        auto b = static_cast<uint8_t>(c);
        AppendUtf8(out, b < 0x80 ? b : kHighHalf[b - 0x80]);
    }
    return out;
}

// A malformed sequence costs one '_' for each byte skipped, a valid character outside CP437 a
// single '_'. Either makes the result inexact, while an underscore already in the text does not.
std::string Utf8ToCp437(const std::string& utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool exact = true;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(utf8, pos, cp)) {
            out += '_';
            exact = false;
            continue;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '_';
        bool found = false;
        // The index in the table gives the byte: 0x00E9 is entry 2, so it becomes 0x82.
        for (size_t i = 0; i < 128; ++i) {
            if (kHighHalf[i] == cp) {
                mapped = static_cast<char>(0x80 + i);
                found = true;
                break;
            }
        }
        exact = exact && found;
        out += mapped;
    }
    // Callers that do not care about losses may pass null.
    if (lossless != nullptr) {
        *lossless = exact;
    }
    return out;
}

}  // namespace tarvelo::platform
