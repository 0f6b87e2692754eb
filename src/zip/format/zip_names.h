// Entry names on disk and in memory: "/" and UTF-8 flag on disk, the native delimiter in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zip/format/zip_types.h"

namespace tarvelo::zip {

// The bytes stored for an in-memory name (folder + file name): delimiters become "/"; the bytes
// are kept as they are. General-purpose bit 11 is set in `flags` only for a name that is valid
// UTF-8 and not pure ASCII; a name of other bytes (a Latin-1 file name on Linux) is stored
// without the bit, since claiming UTF-8 for it makes other tools reject the archive.
std::string EncodeEntryName(const std::string& name, uint16_t& flags);

// The in-memory name of stored bytes: bit 11 means UTF-8; a name made on host 0 (MS-DOS) without
// bit 11 is CP437 and converted to UTF-8 unless `convert` is oemNever; other hosts are taken as
// they are. "/" becomes the native delimiter.
std::string DecodeEntryName(std::string_view stored, uint16_t flags, uint16_t versionMadeBy,
                            TOEMConvert convert);
// True when DecodeEntryName gives the stored bytes unchanged (the common case, which then needs
// no copy of them).
bool DecodesToItself(std::string_view stored, uint16_t flags, uint16_t versionMadeBy,
                     TOEMConvert convert);

// True when every byte is 7-bit ASCII.
bool IsAscii(std::string_view text);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace tarvelo::zip
