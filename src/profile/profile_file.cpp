// Opening and saving profile files, and the profile defaults kept in the settings.
#include "profile/profile_file.h"

#include <utility>

#include "profile/stored_password.h"

namespace tarvelo {

namespace {

std::string Numbered(const char* key, size_t n) {
    return key + std::to_string(n);
}

// Reads the entries of an open profile store (Opening step 4).
std::vector<FolderEntry> ReadEntries(const KeyValueStore& store, const FileNameRules& rules) {
    std::vector<FolderEntry> entries;
    int32_t count = store.ReadInteger("FolderCount", 0);
    std::string commonDestination = store.ReadText("DestinationFolder", "");
    for (int32_t n = 0; n < count && !store.Failed(); ++n) {
        FolderEntry entry;
        std::string folder = store.ReadText(Numbered("Folder", n), "");
        size_t bar = folder.find('|');
        entry.Folder = folder.substr(0, bar);
        entry.LastSuccess = bar == std::string::npos ? std::string() : folder.substr(bar + 1);
        entry.FileMask = store.ReadText(Numbered("FileMask", n), "*.*");
        entry.ExcludeMask = store.ReadText(Numbered("ExcludeMask", n), "");
        entry.ArchiveName = store.ReadText(Numbered("ArchiveName", n), "");
        if (entry.ArchiveName.empty()) {
            entry.ArchiveName = ConvertFileName(entry.Folder, rules);
        }
        entry.DestinationFolder = store.ReadText(Numbered("DestinationFolder", n), "");
        if (entry.DestinationFolder.empty()) {
            entry.DestinationFolder = commonDestination;
        }
        entry.Attributes = store.ReadText(Numbered("Attributes", n), "");
        if (entry.Attributes == "RHSA" || entry.Attributes == "+R+H+S+A") {
            entry.Attributes.clear();
        }
        entry.Active = true;  // every entry is active after an open
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Numbered text lines (services): empty lines are skipped.
std::vector<std::string> ReadLines(const KeyValueStore& store, const char* countKey,
                                   const char* itemKey) {
    std::vector<std::string> lines;
    int32_t count = store.ReadInteger(countKey, 0);
    for (int32_t n = 0; n < count && !store.Failed(); ++n) {
        std::string line = store.ReadText(Numbered(itemKey, n), "");
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

void WriteLines(KeyValueStore& store, const char* countKey, const char* itemKey,
                const std::vector<std::string>& lines) {
    store.WriteInteger(countKey, static_cast<int32_t>(lines.size()));
    for (size_t n = 0; n < lines.size(); ++n) {
        store.WriteText(Numbered(itemKey, n), lines[n]);
    }
}

// The option keys shared by profile files and the profile defaults, read with `missing` as the
// value of every missing key.
ProfileOptions ReadOptions(const KeyValueStore& store, const ProfileOptions& missing) {
    ProfileOptions o;
    // An index outside the four choices of a selector leaves it without a choice (-1).
    auto choice = [&](const char* key, int32_t missingValue) {
        int32_t index = store.ReadInteger(key, missingValue);
        return index >= 0 && index <= 3 ? index : -1;
    };
    o.ArchiveFormat = choice("ArchiveFormat", missing.ArchiveFormat);
    o.CompressionLevel = choice("CompressionLevel", missing.CompressionLevel);
    o.CPUPriority = choice("CPUPriority", missing.CPUPriority);
    o.AppendDateTime = store.ReadBoolean("AppendDateTime", missing.AppendDateTime);
    o.AlwaysSaveAbsolutePath =
        store.ReadBoolean("AlwaysSaveAbsolutePath", missing.AlwaysSaveAbsolutePath);
    o.MinimizeExternalArchiver =
        store.ReadBoolean("MinimizeExternalArchiver", missing.MinimizeExternalArchiver);
    o.EmptyFolders = store.ReadBoolean("EmptyFolders", missing.EmptyFolders);
    o.DeleteFolders = store.ReadBoolean("DeleteFolders", missing.DeleteFolders);
    o.DeleteOnlyIfSuccessful =
        store.ReadBoolean("DeleteOnlyIfSuccessful", missing.DeleteOnlyIfSuccessful);
    o.VerifyArchives = store.ReadBoolean("VerifyArchives", missing.VerifyArchives);
    o.StoreEmptyFolders = store.ReadBoolean("StoreEmptyFolders", missing.StoreEmptyFolders);
    o.ExecuteAfterComplete = store.ReadText("ExecuteAfterComplete", "");
    o.ExecuteAfterCompleteParameters = store.ReadText("ExecuteAfterCompleteParameters", "");
    o.ExecuteOnlyIfSuccess =
        store.ReadBoolean("ExecuteOnlyIfSuccess", missing.ExecuteOnlyIfSuccess);
    o.SendEMail = store.ReadBoolean("SendEMail", missing.SendEMail);
    o.EMailAddress = store.ReadText("EMailAddress", "");
    o.MailArchives = store.ReadBoolean("MailArchives", missing.MailArchives);
    o.MailArchivesTo = store.ReadText("MailArchivesTo", "");
    o.UploadToFTP = store.ReadBoolean("UploadToFTP", missing.UploadToFTP);
    o.FTPServer = store.ReadText("FTPServer", "");
    o.FTPPort = store.ReadInteger("FTPPort", missing.FTPPort);
    o.FTPUser = store.ReadText("FTPUser", "");
    const std::string storedPass = store.ReadText("FTPPass", "");
    o.FTPPass = RevealStoredPassword(storedPass);
    o.FTPPassNotStored = !IsStoredPassword(storedPass);
    o.FTPFolder = store.ReadText("FTPFolder", "");
    return o;
}

std::string FailureMessage(const KeyValueStore& store) {
    return store.ErrorWithFile().empty() ? "Could not open \"" + store.FileName() + "\"."
                                         : store.ErrorWithFile();
}

}  // namespace

ProfileOptions ReadProfileOptions(const KeyValueStore& store) {
    return ReadOptions(store, ProfileOptions());
}

void WriteProfileOptions(KeyValueStore& store, const ProfileOptions& o) {
    store.WriteInteger("ArchiveFormat", o.ArchiveFormat);
    store.WriteInteger("CompressionLevel", o.CompressionLevel);
    store.WriteInteger("CPUPriority", o.CPUPriority);
    store.WriteBoolean("AppendDateTime", o.AppendDateTime);
    store.WriteBoolean("AlwaysSaveAbsolutePath", o.AlwaysSaveAbsolutePath);
    store.WriteBoolean("MinimizeExternalArchiver", o.MinimizeExternalArchiver);
    store.WriteBoolean("EmptyFolders", o.EmptyFolders);
    store.WriteBoolean("DeleteFolders", o.DeleteFolders);
    store.WriteBoolean("DeleteOnlyIfSuccessful", o.DeleteOnlyIfSuccessful);
    store.WriteBoolean("VerifyArchives", o.VerifyArchives);
    store.WriteBoolean("StoreEmptyFolders", o.StoreEmptyFolders);
    store.WriteText("ExecuteAfterComplete", o.ExecuteAfterComplete);
    store.WriteText("ExecuteAfterCompleteParameters", o.ExecuteAfterCompleteParameters);
    store.WriteBoolean("ExecuteOnlyIfSuccess", o.ExecuteOnlyIfSuccess);
    store.WriteBoolean("SendEMail", o.SendEMail);
    store.WriteText("EMailAddress", o.EMailAddress);
    store.WriteBoolean("MailArchives", o.MailArchives);
    store.WriteText("MailArchivesTo", o.MailArchivesTo);
    store.WriteBoolean("UploadToFTP", o.UploadToFTP);
    store.WriteText("FTPServer", o.FTPServer);
    store.WriteInteger("FTPPort", o.FTPPort);
    store.WriteText("FTPUser", o.FTPUser);
    store.WriteText("FTPPass", ObscureStoredPassword(o.FTPPass));
    store.WriteText("FTPFolder", o.FTPFolder);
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
    loaded.ClearFiles = store.ReadBoolean("ClearFiles", false);
    int32_t ruleCount = store.ReadInteger("ClearFileCount", 0);
    for (int32_t n = 0; n < ruleCount && !store.Failed(); ++n) {
        ClearFilesRule rule;
        rule.Path = store.ReadText(Numbered("ClearFile", n), "");
        rule.Days = store.ReadText(Numbered("ClearFileDays", n), "");
        if (!rule.Path.empty()) {
            loaded.ClearFileRules.push_back(std::move(rule));
        }
    }
    loaded.StopServices = ReadLines(store, "StopServiceCount", "StopService");
    loaded.RestartServices = ReadLines(store, "RestartServiceCount", "RestartService");
    if (store.Failed()) {
        error = FailureMessage(store);
        return false;
    }
    profile.Entries = std::move(loaded.Entries);
    profile.Options = std::move(loaded.Options);
    profile.ClearFiles = loaded.ClearFiles;
    profile.ClearFileRules = std::move(loaded.ClearFileRules);
    profile.StopServices = std::move(loaded.StopServices);
    profile.RestartServices = std::move(loaded.RestartServices);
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
    store.WriteInteger("FolderCount", static_cast<int32_t>(profile.Entries.size()));
    for (size_t n = 0; n < profile.Entries.size(); ++n) {
        const FolderEntry& entry = profile.Entries[n];
        store.WriteText(Numbered("Folder", n), entry.Folder + "|" + entry.LastSuccess);
        store.WriteText(Numbered("FileMask", n), entry.FileMask);
        store.WriteText(Numbered("ExcludeMask", n), entry.ExcludeMask);
        store.WriteText(Numbered("ArchiveName", n), entry.ArchiveName);
        store.WriteText(Numbered("DestinationFolder", n), entry.DestinationFolder);
        store.WriteText(Numbered("Attributes", n), entry.Attributes);
    }
    if (!foldersOnly) {
        WriteProfileOptions(store, profile.Options);
        store.WriteBoolean("ClearFiles", profile.ClearFiles);
        store.WriteInteger("ClearFileCount", static_cast<int32_t>(profile.ClearFileRules.size()));
        for (size_t n = 0; n < profile.ClearFileRules.size(); ++n) {
            store.WriteText(Numbered("ClearFile", n), profile.ClearFileRules[n].Path);
            store.WriteText(Numbered("ClearFileDays", n), profile.ClearFileRules[n].Days);
        }
        WriteLines(store, "StopServiceCount", "StopService", profile.StopServices);
        WriteLines(store, "RestartServiceCount", "RestartService", profile.RestartServices);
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
    settings.SetSection("Application");
    WriteProfileOptions(settings, profile.Options);
    settings.SetSection(section);
}

bool LoadProfileDefaults(Profile& profile, KeyValueStore& store, std::string& error) {
    std::string section = store.Section();
    store.SetSection("Application");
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
