// The stored form of passwords in profiles, settings and the FTP site list.
//
// This is OBSCURING, NOT ENCRYPTION: the key comes from a pass phrase that ships with the
// program (or sits in the settings file), so anyone with the program can reveal a stored
// password. It only keeps passwords from being readable at a glance. Files holding stored
// passwords still need the protection of the file system.
//
// Stored form: Base64 of C0 C1 ... Cn, Blowfish-CBC with a 16-byte key (the MD5 digest of the
// pass phrase); C0 is the encryption of two millisecond-clock readings and the chaining start;
// the last plain block holds the 0-7 bytes left over, zero fill, and their count in byte 7.
// Blowfish blocks are read as two little-endian 32-bit halves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarvelo::util {

// The built-in pass phrase: the default of the settings value that may replace it. Texts
// stored with one phrase can only be revealed with the same phrase.
inline constexpr const char* kDefaultPassPhrase = "Tv7#kQ2p";

// A millisecond clock; two readings form the first block. Tests pass a fixed one.
using MillisecondSource = std::function<uint32_t()>;

// The stored text of `password`; the empty string if anything fails. `clock` defaults to the
// platform's millisecond clock, so obscuring the same password twice gives different texts.
std::string ObscurePassword(const std::string& password,
                            const std::string& passPhrase = kDefaultPassPhrase,
                            const MillisecondSource& clock = nullptr);

// The password of a stored text; the empty string for an empty, malformed or damaged text
// (never throws).
std::string RevealPassword(const std::string& stored,
                           const std::string& passPhrase = kDefaultPassPhrase);

// True when `stored` is a stored text under `passPhrase` (well formed, whatever password it holds,
// the empty one included); false for anything else, such as a password typed in clear.
bool IsStoredPasswordText(const std::string& stored,
                          const std::string& passPhrase = kDefaultPassPhrase);

}  // namespace tarvelo::util
