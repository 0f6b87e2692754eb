// Conversion of entry names between their stored and in-memory forms.
#include "zip/format/zip_names.h"

#include <algorithm>

#include "platform/platform.h"

namespace tarvelo::zip {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        size_t extra;
        uint32_t min;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string EncodeEntryName(const std::string& name, uint16_t& flags) {
    std::string stored = name;
    if constexpr (kNativeDelimiter != '/') {
        std::replace(stored.begin(), stored.end(), kNativeDelimiter, '/');
    }
    if (!IsAscii(stored) && IsValidUtf8(stored)) {
        flags = static_cast<uint16_t>(flags | kFlagUtf8);
    } else {
        flags = static_cast<uint16_t>(flags & ~kFlagUtf8);
    }
    return stored;
}

namespace {

// Stored bytes that are CP437 to be converted to UTF-8.
bool IsOemName(std::string_view stored, uint16_t flags, uint16_t versionMadeBy,
               TOEMConvert convert) {
    return (flags & kFlagUtf8) == 0 && !IsAscii(stored) && (versionMadeBy >> 8) == 0 &&
           convert != TOEMConvert::oemNever;
}

}  // namespace

bool DecodesToItself(std::string_view stored, uint16_t flags, uint16_t versionMadeBy,
                     TOEMConvert convert) {
    if (kNativeDelimiter != '/' && stored.find('/') != std::string_view::npos)
        return false;
    return !IsOemName(stored, flags, versionMadeBy, convert);
}

std::string DecodeEntryName(std::string_view stored, uint16_t flags, uint16_t versionMadeBy,
                            TOEMConvert convert) {
    std::string name = IsOemName(stored, flags, versionMadeBy, convert)
                           ? platform::Cp437ToUtf8(std::string(stored))
                           : std::string(stored);
    if constexpr (kNativeDelimiter != '/') {
        std::replace(name.begin(), name.end(), '/', kNativeDelimiter);
    }
    return name;
}

}  // namespace tarvelo::zip
