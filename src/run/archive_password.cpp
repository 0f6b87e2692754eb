// Where an archive's password comes from, checked before anything is archived.
#include "run/archive_password.h"

#include <cstdlib>
#include <fstream>

namespace tarvelo::run {

namespace {

// Looks for the password in a fixed order, stored value, then file, then this environment
// variable, and stops at the first source that is configured. The outcome travels in one
// ArchivePassword, where a filled problem means that the password must not be used.
constexpr const char* kPasswordVariable = "TARVELO_ARCHIVE_PASSWORD";

}  // namespace

ArchivePassword ResolveArchivePassword(const ProfileOptions& options) {
    ArchivePassword result;
    if (!options.ArchiveEncryptionEnabled() || options.ArchiveEncryption == kEncryptionNone)
        return result;
    if (options.ArchiveEncryption != kEncryptionTraditional &&
        options.ArchiveEncryption != kEncryptionAes256) {
        result.problem = "ArchiveEncryption must be 0 (none), 1 (traditional) or 2 (AES-256).";
        return result;
    }
    // Set before the lookup, so a result with a missing password still says that encryption was
    // asked for; callers have to look at problem as well.
    result.encrypt = true;
    result.aes = options.ArchiveEncryption == kEncryptionAes256;
    // Checked ahead of the other sources, so a password in clear stops here and does not fall
    // through to the file or the environment.
    if (options.ArchivePasswordNotStored) {
        result.problem =
            "ArchivePassword is written in clear; put in its place what \"tarvelo-run "
            "--obscure-password -\" prints for it.";
        return result;
    }
    if (!options.ArchivePassword.empty()) {
        result.password = options.ArchivePassword;
    } else if (!options.ArchivePasswordFile.empty()) {
        std::ifstream in(options.ArchivePasswordFile);
        if (!in) {
            result.problem = "ArchivePasswordFile: cannot read " + options.ArchivePasswordFile;
            return result;
        }
        std::getline(in, result.password);
        // getline drops only the line feed, so a file with CRLF line ends yields "abc\r" for
        // "abc". Other blanks stay part of the password.
        if (!result.password.empty() && result.password.back() == '\r')
            result.password.pop_back();
        // Tested after the strip, as a line holding only "\r" is empty too.
        if (result.password.empty()) {
            result.problem = "ArchivePasswordFile: the first line of " +
                             options.ArchivePasswordFile + " holds no password";
            return result;
        }
    } else if (const char* value = std::getenv(kPasswordVariable); value && *value) {
        result.password = value;
    } else {
        result.problem =
            "ArchiveEncryption needs a password: ArchivePassword, "
            "ArchivePasswordFile or the environment variable " +
            std::string(kPasswordVariable) + ".";
    }
    return result;
}

}  // namespace tarvelo::run
