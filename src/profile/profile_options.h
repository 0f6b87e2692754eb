// ProfileOptions: the profile-wide options of a profile, named after their profile-file keys.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tarvelo {

// Archiver choice, by its index in the archiver selector.
enum ArchiveFormatIndex : int32_t {
    kFormatBuiltInZip = 0,
    kFormatWinRAR = 1,
    kFormatSevenZip = 2,
    kFormatWinZip = 3,
};

// How the built-in ZIP writer encrypts archives (ArchiveEncryption).
enum ArchiveEncryptionIndex : int32_t {
    kEncryptionNone = 0,
    kEncryptionTraditional = 1,  // the PKWARE stream cipher: opens everywhere, easily broken
    kEncryptionAes256 = 2,       // WinZip AES-256
};

// Members start with the values a profile file gives when the key is missing.
struct ProfileOptions {
    int32_t ArchiveFormat = kFormatWinZip;  // -1: none chosen
    int32_t CompressionLevel = 3;           // index 0..3: level 0, 1, 6, 9; -1: none chosen
    int32_t CPUPriority = 1;  // index 0 idle, 1 normal, 2 high, 3 real-time; -1: none chosen
    bool AppendDateTime = true;
    bool AlwaysSaveAbsolutePath = false;
    bool MinimizeExternalArchiver = false;
    bool StoreEmptyFolders = false;
    bool VerifyArchives = true;
    bool EmptyFolders = false;
    bool DeleteFolders = false;
    bool DeleteOnlyIfSuccessful = false;
    std::string ExecuteAfterComplete;
    std::string ExecuteAfterCompleteParameters;
    bool ExecuteOnlyIfSuccess = false;
    bool SendEMail = false;
    std::string EMailAddress;
    bool MailArchives = false;
    std::string MailArchivesTo;
    bool UploadToFTP = false;
    std::string FTPServer;
    int32_t FTPPort = 21;
    std::string FTPUser;
    std::string FTPPass;            // in clear in memory; stored obscured
    bool FTPPassNotStored = false;  // the file held FTPPass in clear: FTPPass is empty
    std::string FTPFolder;
    int32_t ArchiveEncryption = kEncryptionNone;  // -1: a value no choice has
    std::string ArchivePassword;                  // in clear in memory; stored obscured
    bool ArchivePasswordNotStored = false;  // the file held it in clear: ArchivePassword is empty
    std::string ArchivePasswordFile;        // a file whose first line is the password

    // The compression selector is usable only with the built-in ZIP writer.
    bool CompressionLevelEnabled() const { return ArchiveFormat == kFormatBuiltInZip; }
    // Encryption (and its password) belongs to the built-in ZIP writer too.
    bool ArchiveEncryptionEnabled() const { return ArchiveFormat == kFormatBuiltInZip; }
    // The deflate level of the CompressionLevel index (0, 1, 6, 9); 6 for an index out of range.
    int PackLevel() const;
    // The priority CPUPriority names; Normal where none (or no known one) is chosen.
    platform::PriorityClass Priority() const;

    bool operator==(const ProfileOptions&) const = default;
};

// The values of the profile defaults when the application settings lack a key: they differ from
// a profile file's in ArchiveFormat (0), CompressionLevel (2) and ExecuteOnlyIfSuccess (true).
ProfileOptions DefaultProfileOptions();

}  // namespace tarvelo
