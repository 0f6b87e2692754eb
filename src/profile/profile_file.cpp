// Opening and saving profile files, and the profile defaults kept in the settings.
#include "profile/profile_file.h"

#include <utility>
#include <vector>

#include "profile/profile_keys.h"
#include "profile/settings.h"
#include "profile/stored_password.h"

namespace tarvelo {

namespace {

// Reads the entries of an open profile store: every entry is active after an open, and one
// without an archive name or destination of its own gets them from its folder and the common
// destination key.
std::vector<FolderEntry> ReadEntries(const KeyValueStore& store, const FileNameRules& rules) {
    const std::string commonDestination = store.ReadText(kCommonDestinationKey, "");
    std::vector<FolderEntry> entries = ReadRecords(store, kFolderCountKey, FolderEntryKeys());
    for (FolderEntry& entry : entries) {
        if (entry.ArchiveName.empty()) {
            entry.ArchiveName = ConvertFileName(entry.Folder, rules);
        }
        if (entry.DestinationFolder.empty()) {
            entry.DestinationFolder = commonDestination;
        }
        if (entry.Attributes == "RHSA" || entry.Attributes == "+R+H+S+A") {
            entry.Attributes.clear();
        }
        entry.Active = true;
    }
    return entries;
}

ProfileOptions ReadOptions(const KeyValueStore& store, const ProfileOptions& missing) {
    ProfileOptions options;
    ReadKeys(store, ProfileOptionKeys(), options, missing);
    return options;
}

std::string FailureMessage(const KeyValueStore& store) {
    return store.ErrorWithFile().empty() ? "Could not open \"" + store.FileName() + "\"."
                                         : store.ErrorWithFile();
}

// The obscured form differs at every obscuring: a password that the store already holds is
// kept in its stored text, so that a save without edits leaves the file as it was.
void WriteOptionsKeepingPassword(KeyValueStore& store, const ProfileOptions& options) {
    constexpr const char* kKey = "FTPPass";
    const bool had = store.HasKey(kKey);
    const std::string stored = had ? store.ReadText(kKey, "") : std::string();
    WriteProfileOptions(store, options);
    if (had && IsStoredPassword(stored) && RevealStoredPassword(stored) == options.FTPPass) {
        store.WriteText(kKey, stored);
    }
}

// A count written only where it differs from its default. A value the file already holds keeps
// its text (a key that spells the default included), so a save without edits changes no byte.
void WriteIntegerUnlessDefault(KeyValueStore& store, const char* key, int32_t value,
                               int32_t defaultValue) {
    if (store.HasKey(key)) {
        const int32_t stored = store.ReadInteger(key, defaultValue);
        const bool readable = !store.Failed();
        store.ClearError();
        if (readable && stored == value) {
            return;
        }
    }
    if (value == defaultValue) {
        store.DeleteKey(key);
    } else {
        store.WriteInteger(key, value);
    }
}

}  // namespace

ProfileOptions ReadProfileOptions(const KeyValueStore& store) {
    return ReadOptions(store, ProfileOptions());
}

void WriteProfileOptions(KeyValueStore& store, const ProfileOptions& options) {
    WriteKeys(store, ProfileOptionKeys(), options);
}

bool LoadProfile(Profile& profile, const std::string& fileName, const FileNameRules& rules,
                 std::string& error) {
    KeyValueStore store;
    if (!store.Load(fileName)) {
        error = FailureMessage(store);
        return false;
    }
    // Everything is read into a fresh model first, so a value that cannot be converted leaves
    // the profile in memory as it was.
    Profile loaded;
    loaded.Entries = ReadEntries(store, rules);
    loaded.Options = ReadProfileOptions(store);
    ReadKeys(store, ProfileKeys(), loaded, Profile());
    loaded.ClearFileRules = ReadRecords(store, kClearFileCountKey, ClearFilesRuleKeys());
    std::erase_if(loaded.ClearFileRules,
                  [](const ClearFilesRule& rule) { return rule.Path.empty(); });
    loaded.MaxAgeDays = store.ReadInteger(kMaxAgeDaysKey, kDefaultMaxAgeDays);
    loaded.KeepGenerations = store.ReadInteger(kKeepGenerationsKey, 0);
    if (store.Failed()) {
        error = FailureMessage(store);
        return false;
    }
    if (loaded.MaxAgeDays < 1) {
        error = "The key " + std::string(kMaxAgeDaysKey) + " of \"" + fileName +
                "\" must be a number of days from 1 up, not " + std::to_string(loaded.MaxAgeDays) +
                ".";
        return false;
    }
    if (loaded.KeepGenerations < 0) {
        error = "The key " + std::string(kKeepGenerationsKey) + " of \"" + fileName +
                "\" must be a number of archives from 0 (keep all) up, not " +
                std::to_string(loaded.KeepGenerations) + ".";
        return false;
    }
    profile.Entries = std::move(loaded.Entries);
    profile.Options = std::move(loaded.Options);
    profile.ClearFiles = loaded.ClearFiles;
    profile.ClearFileRules = std::move(loaded.ClearFileRules);
    profile.StopServices = std::move(loaded.StopServices);
    profile.RestartServices = std::move(loaded.RestartServices);
    profile.MaxAgeDays = loaded.MaxAgeDays;
    profile.KeepGenerations = loaded.KeepGenerations;
    profile.CurrentProfile = fileName;
    profile.SetChangeCount(0);
    return true;
}

bool SaveProfile(Profile& profile, const std::string& fileName, bool foldersOnly,
                 std::string& error) {
    KeyValueStore store;
    // Keys of the existing file that are not written again survive. A file that cannot be read
    // must not be replaced by one that lost them.
    if (!store.Load(fileName)) {
        error = FailureMessage(store);
        return false;
    }
    WriteRecords(store, kFolderCountKey, FolderEntryKeys(), profile.Entries);
    if (!foldersOnly) {
        WriteOptionsKeepingPassword(store, profile.Options);
        WriteKeys(store, ProfileKeys(), profile);
        WriteRecords(store, kClearFileCountKey, ClearFilesRuleKeys(), profile.ClearFileRules);
        WriteIntegerUnlessDefault(store, kMaxAgeDaysKey, profile.MaxAgeDays, kDefaultMaxAgeDays);
        WriteIntegerUnlessDefault(store, kKeepGenerationsKey, profile.KeepGenerations, 0);
    }
    if (!store.Save(fileName)) {
        error = store.Error();
        return false;
    }
    profile.UpdateCaption();
    profile.SetChangeCount(0);
    return true;
}

void SaveProfileDefaults(const Profile& profile, KeyValueStore& settings) {
    std::string section = settings.Section();
    settings.SetSection(kApplicationSection);
    WriteOptionsKeepingPassword(settings, profile.Options);
    settings.SetSection(section);
}

bool LoadProfileDefaults(Profile& profile, KeyValueStore& store, std::string& error) {
    std::string section = store.Section();
    store.SetSection(kApplicationSection);
    store.ClearError();
    ProfileOptions options = ReadOptions(store, DefaultProfileOptions());
    store.SetSection(section);
    if (store.Failed()) {
        error = FailureMessage(store);
        store.ClearError();
        return false;
    }
    profile.Options = std::move(options);
    profile.IncrementChanges();  // choosing the archive format counts one change
    return true;
}

bool NewProfile(Profile& profile, KeyValueStore& settings, std::string& error) {
    if (!LoadProfileDefaults(profile, settings, error)) {
        return false;
    }
    profile.ResetForNew();
    profile.UpdateCaption();
    profile.SetChangeCount(0);
    return true;
}

}  // namespace tarvelo
