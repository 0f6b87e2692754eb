// The key tables of a profile file: profile options (also the profile defaults in the settings),
// folder entries, clear-files rules and the profile's own switches and lists.
#pragma once

#include <span>

#include "profile/profile.h"
#include "profile/stored_keys.h"

namespace tarvelo {

std::span<const StoredKey<ProfileOptions>> ProfileOptionKeys();
std::span<const StoredKey<Profile>> ProfileKeys();

// Numbered records: the count key and the keys of one record.
inline constexpr const char* kFolderCountKey = "FolderCount";
std::span<const StoredKey<FolderEntry>> FolderEntryKeys();
inline constexpr const char* kClearFileCountKey = "ClearFileCount";
std::span<const StoredKey<ClearFilesRule>> ClearFilesRuleKeys();

// Days the last successful run may be old (1 or more); written only when not the default.
inline constexpr const char* kMaxAgeDaysKey = "MaxAgeDays";
// How many archives of each folder a run keeps (0: all); written only when not 0.
inline constexpr const char* kKeepGenerationsKey = "KeepGenerations";

// The destination of entries that have none of their own (an older profile's single key).
inline constexpr const char* kCommonDestinationKey = "DestinationFolder";

}  // namespace tarvelo
