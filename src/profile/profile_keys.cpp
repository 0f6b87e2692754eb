// The key tables of a profile file.
#include "profile/profile_keys.h"

namespace tarvelo {

namespace {

using O = ProfileOptions;
// An index outside the four choices of a selector leaves it without a choice (-1).
constexpr IntegerKey<O> Choice(int32_t O::*member) {
    // Low, high and outside are filled in that order, so a stored 0 to 3 passes unchanged and a
    // stored 4 or -2 reads as -1. The bounds work on reading alone: WriteKey stores the member as
    // it stands, and a stored -1 lies outside the range and comes back as -1.
    return {member, 0, 3, -1};
}

// Each name is the literal key text, so renaming one makes values already stored under it read as
// missing. FTPPort gives no bounds, so 70000 arrives unchanged, while an ArchiveEncryption of 3
// becomes -1.
const StoredKey<O> kProfileOptionKeys[] = {
    {"ArchiveFormat", Choice(&O::ArchiveFormat)},
    {"CompressionLevel", Choice(&O::CompressionLevel)},
    {"CPUPriority", Choice(&O::CPUPriority)},
    {"AppendDateTime", BooleanKey<O>{&O::AppendDateTime}},
    {"AlwaysSaveAbsolutePath", BooleanKey<O>{&O::AlwaysSaveAbsolutePath}},
    {"MinimizeExternalArchiver", BooleanKey<O>{&O::MinimizeExternalArchiver}},
    {"EmptyFolders", BooleanKey<O>{&O::EmptyFolders}},
    {"DeleteFolders", BooleanKey<O>{&O::DeleteFolders}},
    {"DeleteOnlyIfSuccessful", BooleanKey<O>{&O::DeleteOnlyIfSuccessful}},
    {"VerifyArchives", BooleanKey<O>{&O::VerifyArchives}},
    {"StoreEmptyFolders", BooleanKey<O>{&O::StoreEmptyFolders}},
    {"ExecuteAfterComplete", TextKey<O>{&O::ExecuteAfterComplete}},
    {"ExecuteAfterCompleteParameters", TextKey<O>{&O::ExecuteAfterCompleteParameters}},
    {"ExecuteOnlyIfSuccess", BooleanKey<O>{&O::ExecuteOnlyIfSuccess}},
    {"SendEMail", BooleanKey<O>{&O::SendEMail}},
    {"EMailAddress", TextKey<O>{&O::EMailAddress}},
    {"MailArchives", BooleanKey<O>{&O::MailArchives}},
    {"MailArchivesTo", TextKey<O>{&O::MailArchivesTo}},
    {"UploadToFTP", BooleanKey<O>{&O::UploadToFTP}},
    {"FTPServer", TextKey<O>{&O::FTPServer}},
    {"FTPPort", IntegerKey<O>{&O::FTPPort}},
    {"FTPUser", TextKey<O>{&O::FTPUser}},
    {"FTPPass", PasswordKey<O>{&O::FTPPass, &O::FTPPassNotStored}},
    {"FTPFolder", TextKey<O>{&O::FTPFolder}},
    {"ArchiveEncryption", IntegerKey<O>{&O::ArchiveEncryption, 0, 2, -1}},
    {"ArchivePassword", PasswordKey<O>{&O::ArchivePassword, &O::ArchivePasswordNotStored}},
    {"ArchivePasswordFile", TextKey<O>{&O::ArchivePasswordFile}},
};

// The two list rows name the count key. Two services to stop are stored as StopServiceCount=2 with
// StopService0 and StopService1.
const StoredKey<Profile> kProfileKeys[] = {
    {"ClearFiles", BooleanKey<Profile>{&Profile::ClearFiles}},
    {"StopServiceCount", TextListKey<Profile>{&Profile::StopServices, "StopService"}},
    {"RestartServiceCount", TextListKey<Profile>{&Profile::RestartServices, "RestartService"}},
};

using E = FolderEntry;
// ReadRecords and WriteRecords append the record number, so record 0 uses DestinationFolder0,
// distinct from the unnumbered kCommonDestinationKey. Folder is cut at the first '|': "/data|x"
// gives Folder "/data" and LastSuccess "x". Writing puts the separator in even when LastSuccess is
// empty.
const StoredKey<E> kFolderEntryKeys[] = {
    {"Folder", JoinedTextKey<E>{&E::Folder, &E::LastSuccess, '|'}},
    {"FileMask", TextKey<E>{&E::FileMask}},
    {"ExcludeMask", TextKey<E>{&E::ExcludeMask}},
    {"ArchiveName", TextKey<E>{&E::ArchiveName}},
    {"DestinationFolder", TextKey<E>{&E::DestinationFolder}},
    {"Attributes", TextKey<E>{&E::Attributes}},
};

// Days is stored as text, so reading it converts nothing and a value that is not a number reaches
// the rule unchanged.
const StoredKey<ClearFilesRule> kClearFilesRuleKeys[] = {
    {"ClearFile", TextKey<ClearFilesRule>{&ClearFilesRule::Path}},
    {"ClearFileDays", TextKey<ClearFilesRule>{&ClearFilesRule::Days}},
};

}  // namespace

// The span views a static array, so callers may keep it without copying the rows.
std::span<const StoredKey<ProfileOptions>> ProfileOptionKeys() {
    return kProfileOptionKeys;
}

std::span<const StoredKey<Profile>> ProfileKeys() {
    return kProfileKeys;
}

std::span<const StoredKey<FolderEntry>> FolderEntryKeys() {
    return kFolderEntryKeys;
}

std::span<const StoredKey<ClearFilesRule>> ClearFilesRuleKeys() {
    return kClearFilesRuleKeys;
}

}  // namespace tarvelo
