// The password the built-in ZIP writer encrypts with: from the profile's stored ArchivePassword,
// else the file ArchivePasswordFile names, else the environment (TARVELO_ARCHIVE_PASSWORD).
#pragma once

#include <string>

#include "profile/profile_options.h"

namespace tarvelo::run {

struct ArchivePassword {
    bool encrypt = false;  // ArchiveEncryption asks for encryption (1 or 2)
    bool aes = false;      // ... with AES-256
    std::string password;  // never logged or shown
    std::string problem;   // why the run cannot encrypt as asked (names the key); empty: none
};

// Said where a profile asks for encryption that its archiver does not get from it.
inline constexpr const char* kEncryptionNotAppliedMessage =
    "ArchiveEncryption applies to the built-in ZIP format only; an external archiver encrypts "
    "as its own parameters say";
// True when ArchiveEncryption is set but an external archiver makes the archives.
inline bool EncryptionNotApplied(const ProfileOptions& options) {
    return !options.ArchiveEncryptionEnabled() && options.ArchiveEncryption != kEncryptionNone;
}

// Reads the password where ArchiveEncryption asks for one; `problem` is set when the value is
// not a known choice or no usable password is found.
ArchivePassword ResolveArchivePassword(const ProfileOptions& options);

}  // namespace tarvelo::run
