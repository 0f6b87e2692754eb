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

    // The compression selector is usable only with the built-in ZIP writer.
    bool CompressionLevelEnabled() const { return ArchiveFormat == kFormatBuiltInZip; }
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
