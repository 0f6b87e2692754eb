// Opening and saving profile files (".kvf"), and the profile defaults kept in the settings.
#pragma once

#include <string>

#include "profile/file_name_rules.h"
#include "profile/key_value_store.h"
#include "profile/profile.h"

namespace tarvelo {

// Opens `fileName` into `profile`: entries (all active), options, clear-files rules and service
// lists; CurrentProfile becomes `fileName` and the change count 0. A missing file opens as an
// empty profile with the missing-key values. `rules` convert folder paths into the archive names
// of entries that lack one.
// On failure (a file that cannot be read, a value that cannot be converted) returns false with
// `error` naming the file and key, and leaves `profile` exactly as it was.
bool LoadProfile(Profile& profile, const std::string& fileName, const FileNameRules& rules,
                 std::string& error);

// Writes `profile` to `fileName`, keeping the keys of the existing file that are not written
// again. With `foldersOnly` only FolderCount and the entry keys are written (the save made after
// each folder of a run). The change count becomes 0 on success; on failure it is kept and
// `error` names the file, which is left as it was.
bool SaveProfile(Profile& profile, const std::string& fileName, bool foldersOnly,
                 std::string& error);

// Reads the profile options from the current section of `store` (the missing-key values of a
// profile file). Used by LoadProfile.
ProfileOptions ReadProfileOptions(const KeyValueStore& store);
// Writes every option key into the current section of `store`, the FTP password obscured.
void WriteProfileOptions(KeyValueStore& store, const ProfileOptions& options);

// The profile defaults in the settings store (section "Application"): saving writes the option
// keys and leaves the change count alone; loading sets the options (with the defaults'
// own missing-key values) and counts one change, as choosing an archive format does. Loading
// returns false with `error` when a value cannot be converted; the options are then unchanged.
void SaveProfileDefaults(const Profile& profile, KeyValueStore& settings);
bool LoadProfileDefaults(Profile& profile, KeyValueStore& settings, std::string& error);

// New profile: the profile defaults, no entries, empty service lists, untitled and unchanged. The
// clear-files rules and their switch stay. False (nothing changed) when a default cannot be read.
bool NewProfile(Profile& profile, KeyValueStore& settings, std::string& error);

}  // namespace tarvelo
