// Conversion of entry names between their stored and in-memory forms.
#include "zip/zip_names.h"

#include <algorithm>

#include "platform/platform.h"

namespace tarvelo::zip {

// Entry names are converted both ways here: encoding turns the native delimiter into '/' and sets
// or clears the UTF-8 flag by whether the name is pure ASCII, and decoding uses that flag to
// choose how the stored bytes are read.
bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string EncodeEntryName(const std::string& name, uint16_t& flags) {
    std::string stored = name;
    if constexpr (kNativeDelimiter != '/') {
        std::replace(stored.begin(), stored.end(), kNativeDelimiter, '/');
    }
    if (IsAscii(stored)) {
        flags = static_cast<uint16_t>(flags & ~kFlagUtf8);
    } else {
        flags = static_cast<uint16_t>(flags | kFlagUtf8);
    }
    return stored;
}

std::string DecodeEntryName(const std::string& stored, uint16_t flags, uint16_t versionMadeBy,
                            TOEMConvert convert) {
    std::string name;
    if ((flags & kFlagUtf8) != 0 || IsAscii(stored)) {
        name = stored;
    } else if ((versionMadeBy >> 8) == 0 && convert != TOEMConvert::oemNever) {
        // A high byte of 0 in versionMadeBy marks a DOS-made entry, whose unflagged names are read
        // as code page 437.
        name = platform::Cp437ToUtf8(stored);
    } else {
        // Bytes pass through unchanged, so the result need not be valid UTF-8.
        name = stored;
    }
    if constexpr (kNativeDelimiter != '/') {
        std::replace(name.begin(), name.end(), '/', kNativeDelimiter);
    }
    return name;
}

}  // namespace tarvelo::zip
