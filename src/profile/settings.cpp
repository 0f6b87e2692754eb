// Settings: locating, loading and saving the application settings file.
#include "profile/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "platform/system_places.h"
#include "profile/stored_password.h"

namespace tarvelo {

namespace {

std::string Numbered(const char* key, size_t n) {
    return key + std::to_string(n);
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

}  // namespace

Settings DefaultSettings() {
    Settings settings;
    settings.WinRARPath = platform::DefaultArchiverPath(platform::ArchiverProgram::WinRAR);
    settings.SevenZipPath = platform::DefaultArchiverPath(platform::ArchiverProgram::SevenZip);
    settings.WinZipPath = platform::DefaultArchiverPath(platform::ArchiverProgram::WinZip);
    settings.LogFolder = DefaultLogFolder();
    settings.LastUpdateCheck = std::chrono::system_clock::now();
    return settings;
}

std::string DefaultLogFolder() {
    return platform::ApplicationStateFolder("tarvelo");
}

bool UpdateCheckDue(const Settings& settings, DateTime now) {
    auto elapsed = now > settings.LastUpdateCheck ? now - settings.LastUpdateCheck
                                                  : settings.LastUpdateCheck - now;
    auto days = std::chrono::duration_cast<std::chrono::hours>(elapsed).count() / 24;
    return days > 14 && !settings.NeverCheckForUpdates;
}

void AddToProfileMRU(std::vector<std::string>& mru, const std::string& path) {
    std::string full = FullPath(path);
    // File names compare as the file system does: exactly on POSIX.
    auto same = std::find(mru.begin(), mru.end(), full);
    if (same != mru.end()) {
        mru.erase(same);
    }
    mru.insert(mru.begin(), full);
    if (mru.size() > kProfileMRUMax) {
        mru.resize(kProfileMRUMax);
    }
}

std::string SettingsFile::LocateFile(const std::string& explicitPath) {
    if (!explicitPath.empty()) {
        return explicitPath;
    }
    std::string fromEnvironment = EnvironmentValue("TARVELO_SETTINGS");
    if (!fromEnvironment.empty()) {
        return fromEnvironment;
    }
    return platform::ApplicationConfigFolder("tarvelo") + kFileName;
}

bool SettingsFile::Load(const std::string& path) {
    path_ = path;
    error_.clear();
    Values = DefaultSettings();
    if (!store_.Load(path)) {
        error_ = store_.Error();
        return false;
    }
    const Settings d = Values;
    Settings& v = Values;
    KeyValueStore& s = store_;
    s.SetSection(kApplicationSection);
    v.WinRARPath = s.ReadText("WinRARPath", d.WinRARPath);
    v.WinRARFormat = s.ReadText("WinRARFormat", d.WinRARFormat);
    v.WinRARParameters = s.ReadText("WinRARParameters", d.WinRARParameters);
    v.SevenZipPath = s.ReadText("7ZIPPath", d.SevenZipPath);
    v.SevenZipFormat = s.ReadText("7ZIPFormat", d.SevenZipFormat);
    v.SevenZipParameters = s.ReadText("7ZIPParameters", d.SevenZipParameters);
    v.WinZipPath = s.ReadText("WinZipPath", d.WinZipPath);
    v.WinZipFormat = s.ReadText("WinZipFormat", d.WinZipFormat);
    v.WinZipParameters = s.ReadText("WinZipParameters", d.WinZipParameters);

    v.PassPhrase = s.ReadText("PassPhrase", "");
    v.CompressionThreads = s.ReadInteger("CompressionThreads", 0);
    if (v.CompressionThreads < 0) {
        v.CompressionThreads = 0;
    }
    SetPasswordPassPhrase(v.PassPhrase);
    v.SMTPServer = s.ReadText("SMTPServer", "");
    v.SMTPPort = s.ReadInteger("SMTPPort", d.SMTPPort);
    v.SMTPAuthenticate = s.ReadBoolean("SMTPAuthenticate", d.SMTPAuthenticate);
    v.SMTPUser = s.ReadText("SMTPUser", "");
    const std::string storedPassword = s.ReadText("SMTPPassword", "");
    v.SMTPPassword = RevealStoredPassword(storedPassword);
    v.SMTPPasswordNotStored = !IsStoredPassword(storedPassword);
    v.SMTPEMail = s.ReadText("SMTPEMail", "");
    v.SMTPUseTLS = s.ReadBoolean("SMTPUseTLS", d.SMTPUseTLS);
    v.FTPUseTLS = s.ReadBoolean("FTPUseTLS", d.FTPUseTLS);

    v.SuccessSound = s.ReadText("SuccessSound", "");
    v.FailSound = s.ReadText("FailSound", "");
    v.SaveLogs = s.ReadBoolean("SaveLogs", d.SaveLogs);
    v.LogFolder = s.ReadText("LogFolder", d.LogFolder);

    v.DateFormat = s.ReadText("DateFormat", d.DateFormat);
    v.ReplaceInvalidCharacterWith = s.ReadText("ReplaceInvalidCharacterWith", "_");
    if (v.ReplaceInvalidCharacterWith.empty()) {
        v.ReplaceInvalidCharacterWith = "_";
    }
    v.SpacesToUnderscores = s.ReadBoolean("SpacesToUnderscores", d.SpacesToUnderscores);
    v.LowercaseFilenames = s.ReadBoolean("LowercaseFilenames", d.LowercaseFilenames);

    v.DefaultArchiveName = s.ReadInteger("DefaultArchiveName", 0);
    if (v.DefaultArchiveName != 0 && v.DefaultArchiveName != 1) {
        v.DefaultArchiveName = 0;
    }
    v.DefaultDestinationFolder = s.ReadInteger("DefaultDestinationFolder", 0);
    if (v.DefaultDestinationFolder < 0 || v.DefaultDestinationFolder > 2) {
        v.DefaultDestinationFolder = 0;
    }
    v.LastDestinationFolder = s.ReadText("LastDestinationFolder", "");
    int32_t folderCount = s.ReadInteger("FolderMRUCount", 0);
    for (int32_t n = 0; n < folderCount; ++n) {
        std::string item = s.ReadText(Numbered("FolderMRUItem", n), "");
        if (!item.empty()) {
            v.FolderMRU.push_back(item);
        }
    }

    v.DefaultStartupFolder = s.ReadText("DefaultStartupFolder", "");
    v.ShellTreeFolder = s.ReadText("ShellTreeFolder", "");
    v.DisableProfileChangedWarning =
        s.ReadBoolean("DisableProfileChangedWarning", d.DisableProfileChangedWarning);
    v.NeverCheckForUpdates = s.ReadBoolean("NeverCheckForUpdates", d.NeverCheckForUpdates);
    v.LastUpdateCheck = s.ReadDateTime("LastUpdateCheck", d.LastUpdateCheck);
    v.FirstTimeHelp = s.ReadBoolean("FirstTimeHelp", d.FirstTimeHelp);
    v.DisplayHelp = s.ReadBoolean("DisplayHelp", d.DisplayHelp);

    v.HorizontalSplitter = s.ReadInteger("HorizontalSplitter", 0);
    v.VerticalSplitter = s.ReadInteger("VerticalSplitter", 0);
    v.LargeIcons = s.ReadBoolean("LargeIcons", false);
    v.SmallItems = s.ReadBoolean("SmallItems", false);
    v.List = s.ReadBoolean("List", false);
    v.Details = s.ReadBoolean("Details", false);

    int32_t profileCount = s.ReadInteger("MRUCount", 0);
    for (int32_t n = 0; n < profileCount; ++n) {
        std::string item = s.ReadText(Numbered("MRUItem", n), "");
        if (!item.empty() && (platform::FileExists(item) || platform::FolderExists(item))) {
            v.ProfileMRU.push_back(item);
        }
    }
    if (s.Failed()) {
        error_ = s.ErrorWithFile();
        s.ClearError();
        return false;
    }
    return true;
}

void SettingsFile::WritePreferences() {
    const Settings& v = Values;
    KeyValueStore& s = store_;
    s.SetSection(kApplicationSection);
    s.WriteText("WinRARPath", v.WinRARPath);
    s.WriteText("WinRARFormat", v.WinRARFormat);
    s.WriteText("WinRARParameters", v.WinRARParameters);
    s.WriteText("7ZIPPath", v.SevenZipPath);
    s.WriteText("7ZIPFormat", v.SevenZipFormat);
    s.WriteText("7ZIPParameters", v.SevenZipParameters);
    s.WriteText("WinZipPath", v.WinZipPath);
    s.WriteText("WinZipFormat", v.WinZipFormat);
    s.WriteText("WinZipParameters", v.WinZipParameters);
    s.WriteText("SMTPServer", v.SMTPServer);
    s.WriteInteger("SMTPPort", v.SMTPPort);
    s.WriteBoolean("SMTPAuthenticate", v.SMTPAuthenticate);
    s.WriteText("SMTPUser", v.SMTPUser);
    s.WriteText("SMTPPassword", ObscureStoredPassword(v.SMTPPassword));
    s.WriteText("SMTPEMail", v.SMTPEMail);
    s.WriteBoolean("SMTPUseTLS", v.SMTPUseTLS);
    s.WriteBoolean("FTPUseTLS", v.FTPUseTLS);
    s.WriteText("SuccessSound", v.SuccessSound);
    s.WriteText("FailSound", v.FailSound);
    s.WriteBoolean("SaveLogs", v.SaveLogs);
    s.WriteText("LogFolder", v.LogFolder);
    s.WriteText("DateFormat", v.DateFormat);
    s.WriteText("ReplaceInvalidCharacterWith", v.ReplaceInvalidCharacterWith);
    s.WriteBoolean("SpacesToUnderscores", v.SpacesToUnderscores);
    s.WriteBoolean("LowercaseFilenames", v.LowercaseFilenames);
    s.WriteInteger("DefaultArchiveName", v.DefaultArchiveName);
    s.WriteInteger("DefaultDestinationFolder", v.DefaultDestinationFolder);
    s.WriteText("DefaultStartupFolder", v.DefaultStartupFolder);
    s.WriteBoolean("DisableProfileChangedWarning", v.DisableProfileChangedWarning);
    s.WriteBoolean("NeverCheckForUpdates", v.NeverCheckForUpdates);
}

bool SettingsFile::Save() {
    const Settings& v = Values;
    KeyValueStore& s = store_;
    s.SetSection(kApplicationSection);
    s.WriteText("LastDestinationFolder", v.LastDestinationFolder);
    s.WriteInteger("FolderMRUCount", static_cast<int32_t>(v.FolderMRU.size()));
    for (size_t n = 0; n < v.FolderMRU.size(); ++n) {
        s.WriteText(Numbered("FolderMRUItem", n), v.FolderMRU[n]);
    }
    s.WriteInteger("MRUCount", static_cast<int32_t>(v.ProfileMRU.size()));
    for (size_t n = 0; n < v.ProfileMRU.size(); ++n) {
        s.WriteText(Numbered("MRUItem", n), v.ProfileMRU[n]);
    }
    s.WriteInteger("HorizontalSplitter", v.HorizontalSplitter);
    s.WriteInteger("VerticalSplitter", v.VerticalSplitter);
    s.WriteBoolean("LargeIcons", v.LargeIcons);
    s.WriteBoolean("SmallItems", v.SmallItems);
    s.WriteBoolean("List", v.List);
    s.WriteBoolean("Details", v.Details);
    s.WriteText("ShellTreeFolder", v.ShellTreeFolder);
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) {
        platform::ForceDirectories(folder.string());
    }
    if (!s.Save(path_)) {
        error_ = s.Error();
        return false;
    }
    return true;
}

}  // namespace tarvelo
