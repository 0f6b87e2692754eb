// Settings: locating, loading and saving the application settings file.
#include "profile/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "platform/system_places.h"
#include "profile/stored_keys.h"

namespace tarvelo {

namespace {

// getenv returns null for an unset variable, and a std::string must not be built from null.
// Callers therefore cannot tell unset from empty.
std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Which save writes a key: the Preferences dialog's OK, the close of the window, the first start
// (the help shown once), the licence agreement, the update check, or nothing (keys the program
// only reads).
enum KeyGroup : int {
    // This is 0, also the default of StoredKey::group, so a row added without a group is written
    // with the preferences.
    kPreferencesKey,
    kAtCloseKey,
    kFirstStartKey,
    kLicenceKey,
    kUpdateCheckKey,
    kReadOnlyKey
};

// Serves as the `keep` test of the MRUCount row, so it runs once for each non-empty item while the
// settings are read and touches the file system each time.
bool ExistingPath(const std::string& path) {
    return platform::FileExists(path) || platform::FolderExists(path);
}

using S = Settings;
// With `last` 1, a stored 0 or 1 is kept and a stored 2 or -1 reads as 0.
constexpr IntegerKey<S> Index(int32_t S::*member, int32_t last) {
    return {member, 0, last, 0};  // an index out of range reads as the first choice
}

// In the order they are read: the pass phrase before the password it reveals.
const StoredKey<S> kSettingsKeys[] = {
    {"WinRARPath", TextKey<S>{&S::WinRARPath}, kPreferencesKey},
    {"WinRARFormat", TextKey<S>{&S::WinRARFormat}, kPreferencesKey},
    {"WinRARParameters", TextKey<S>{&S::WinRARParameters}, kPreferencesKey},
    {"7ZIPPath", TextKey<S>{&S::SevenZipPath}, kPreferencesKey},
    {"7ZIPFormat", TextKey<S>{&S::SevenZipFormat}, kPreferencesKey},
    {"7ZIPParameters", TextKey<S>{&S::SevenZipParameters}, kPreferencesKey},
    {"WinZipPath", TextKey<S>{&S::WinZipPath}, kPreferencesKey},
    {"WinZipFormat", TextKey<S>{&S::WinZipFormat}, kPreferencesKey},
    {"WinZipParameters", TextKey<S>{&S::WinZipParameters}, kPreferencesKey},

    {"PassPhrase", PassPhraseKey<S>{&S::PassPhrase}, kReadOnlyKey},
    {"CompressionThreads", IntegerKey<S>{&S::CompressionThreads, 0}, kReadOnlyKey},
    {"NotifyOnSuccess", BooleanKey<S>{&S::NotifyOnSuccess}, kPreferencesKey},
    {"SMTPServer", TextKey<S>{&S::SMTPServer}, kPreferencesKey},
    {"SMTPPort", IntegerKey<S>{&S::SMTPPort}, kPreferencesKey},
    {"SMTPAuthenticate", BooleanKey<S>{&S::SMTPAuthenticate}, kPreferencesKey},
    {"SMTPUser", TextKey<S>{&S::SMTPUser}, kPreferencesKey},
    {"SMTPPassword", PasswordKey<S>{&S::SMTPPassword, &S::SMTPPasswordNotStored}, kPreferencesKey},
    {"SMTPEMail", TextKey<S>{&S::SMTPEMail}, kPreferencesKey},
    {"SMTPUseTLS", BooleanKey<S>{&S::SMTPUseTLS}, kPreferencesKey},
    {"FTPUseTLS", BooleanKey<S>{&S::FTPUseTLS}, kPreferencesKey},

    {"SuccessSound", TextKey<S>{&S::SuccessSound}, kPreferencesKey},
    {"FailSound", TextKey<S>{&S::FailSound}, kPreferencesKey},
    {"SaveLogs", BooleanKey<S>{&S::SaveLogs}, kPreferencesKey},
    {"LogFolder", TextKey<S>{&S::LogFolder}, kPreferencesKey},

    {"DateFormat", TextKey<S>{&S::DateFormat}, kPreferencesKey},
    {"ReplaceInvalidCharacterWith", TextKey<S>{&S::ReplaceInvalidCharacterWith, true},
     kPreferencesKey},
    {"SpacesToUnderscores", BooleanKey<S>{&S::SpacesToUnderscores}, kPreferencesKey},
    {"LowercaseFilenames", BooleanKey<S>{&S::LowercaseFilenames}, kPreferencesKey},

    {"DefaultArchiveName", Index(&S::DefaultArchiveName, 1), kPreferencesKey},
    {"DefaultDestinationFolder", Index(&S::DefaultDestinationFolder, 2), kPreferencesKey},
    {"LastDestinationFolder", TextKey<S>{&S::LastDestinationFolder}, kAtCloseKey},
    {"FolderMRUCount", TextListKey<S>{&S::FolderMRU, "FolderMRUItem"}, kAtCloseKey},

    {"DefaultStartupFolder", TextKey<S>{&S::DefaultStartupFolder}, kPreferencesKey},
    {"ShellTreeFolder", TextKey<S>{&S::ShellTreeFolder}, kAtCloseKey},
    {"DisableProfileChangedWarning", BooleanKey<S>{&S::DisableProfileChangedWarning},
     kPreferencesKey},
    {"NeverCheckForUpdates", BooleanKey<S>{&S::NeverCheckForUpdates}, kPreferencesKey},
    {"LastUpdateCheck", DateTimeKey<S>{&S::LastUpdateCheck}, kUpdateCheckKey},
    {"AcceptEULA", BooleanKey<S>{&S::AcceptEULA}, kLicenceKey},
    {"FirstTimeHelp", BooleanKey<S>{&S::FirstTimeHelp}, kFirstStartKey},
    {"DisplayHelp", BooleanKey<S>{&S::DisplayHelp}, kFirstStartKey},

    {"HorizontalSplitter", IntegerKey<S>{&S::HorizontalSplitter}, kAtCloseKey},
    {"VerticalSplitter", IntegerKey<S>{&S::VerticalSplitter}, kAtCloseKey},
    {"LargeIcons", BooleanKey<S>{&S::LargeIcons}, kAtCloseKey},
    {"SmallItems", BooleanKey<S>{&S::SmallItems}, kAtCloseKey},
    {"List", BooleanKey<S>{&S::List}, kAtCloseKey},
    {"Details", BooleanKey<S>{&S::Details}, kAtCloseKey},

    // Recent profiles that no longer exist are dropped.
    {"MRUCount", TextListKey<S>{&S::ProfileMRU, "MRUItem", ExistingPath}, kAtCloseKey},
};

// Works on the text of the path, so the file need not exist: "/a/b/../c.kvf" becomes "/a/c.kvf".
// Symbolic links are not followed, so two links to one file stay two different names. If the path
// cannot be made absolute it is returned as given.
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
    // A settings file without this key starts counting its 14 days from now, so the first start
    // does not find an update check due.
    settings.LastUpdateCheck = std::chrono::system_clock::now();
    return settings;
}

std::string DefaultLogFolder() {
    return platform::ApplicationStateFolder("tarvelo");
}

bool UpdateCheckDue(const Settings& settings, DateTime now) {
    // The distance is taken in either direction, so a stored time in the future, as after the
    // clock was set back, also becomes due once it is far enough away.
    auto elapsed = now > settings.LastUpdateCheck ? now - settings.LastUpdateCheck
                                                  : settings.LastUpdateCheck - now;
    // Both steps round down to whole days: 14 days and 23 hours are 359 hours, which gives 14 and
    // is not yet due; 360 hours give 15 and are.
    auto days = std::chrono::duration_cast<std::chrono::hours>(elapsed).count() / 24;
    return days > 14 && !settings.NeverCheckForUpdates;
}

bool LicenceQuestionDue(const Settings& settings, bool licenceTextInstalled, bool unattended) {
    return licenceTextInstalled && !settings.AcceptEULA && !unattended;
}

void AddToProfileMRU(std::vector<std::string>& mru, const std::string& path) {
    // This copy is made before the list changes, so `path` may refer to an element of `mru`
    // itself, which the erase and insert below would move or destroy.
    std::string full = FullPath(path);
    // File names compare as the file system does: exactly on POSIX.
    auto same = std::find(mru.begin(), mru.end(), full);
    if (same != mru.end()) {
        mru.erase(same);
    }
    mru.insert(mru.begin(), full);
    // Trimming comes after the old entry was removed, so reopening a profile from a full list of
    // 10 drops nothing; a new one makes 11 and pushes out the oldest.
    if (mru.size() > kProfileMRUMax) {
        mru.resize(kProfileMRUMax);
    }
}

// The first non-empty choice wins without a check that the file exists, so a mistyped explicit
// path does not fall back to the next place.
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
    // The results of an earlier load are reset first, so the same object can be loaded again. The
    // path is kept even when loading fails, because SaveGroup writes to it.
    path_ = path;
    error_.clear();
    warnings_.clear();
    unreadable_ = false;
    // Set before the file is touched, so an unreadable file still leaves usable values.
    Values = DefaultSettings();
    if (!store_.Load(path)) {
        error_ = store_.Error();
        unreadable_ = true;
        return false;
    }
    // A separate copy is needed because the loop overwrites Values while each row still looks up
    // its missing-key value here.
    const Settings missing = Values;
    KeyValueStore& s = store_;
    s.SetSection(kApplicationSection);
    // Key by key, so that every bad value is named, not only the first.
    for (const StoredKey<Settings>& row : kSettingsKeys) {
        // Reading the PassPhrase row also calls SetPasswordPassPhrase, which changes state outside
        // this object, so the passwords read after it depend on this step.
        stored_keys_detail::ReadKey(s, row, row.name, Values, missing);
        if (s.Failed()) {
            warnings_.push_back(s.ErrorWithFile());
            // The failure has to be cleared before the next row, or a good key would be reported
            // as bad too.
            s.ClearError();
        }
    }
    if (!warnings_.empty()) {
        // False here does not mean that nothing was loaded: the good keys are in Values. Callers
        // tell the two cases apart with FileUnreadable().
        error_ = warnings_.front();
        return false;
    }
    return true;
}

void SettingsFile::WritePreferences() {
    store_.SetSection(kApplicationSection);
    // Settings is named explicitly because the element type of a span cannot be deduced from an
    // array argument.
    WriteKeys<Settings>(store_, kSettingsKeys, Values, kPreferencesKey);
}

void SettingsFile::WriteChangedPreferences(const Settings& before) {
    store_.SetSection(kApplicationSection);
    // Passwords are compared in clear, as SameValue looks at the members and not at the stored
    // text.
    WriteChangedKeys<Settings>(store_, kSettingsKeys, Values, before, kPreferencesKey);
}

void SettingsFile::WriteFirstStart() {
    store_.SetSection(kApplicationSection);
    WriteKeys<Settings>(store_, kSettingsKeys, Values, kFirstStartKey);
}

bool SettingsFile::StoreLicenceAccepted() {
    // Set before saving and not taken back on failure, so the agreement holds for this process
    // even when the file could not be written.
    Values.AcceptEULA = true;
    return SaveGroup(kLicenceKey);
}

bool SettingsFile::StoreUpdateCheck(DateTime now) {
    Values.LastUpdateCheck = now;
    return SaveGroup(kUpdateCheckKey);
}

// Only the rows of `group` are refreshed from Values, but the whole store is saved. Keys that
// WritePreferences or WriteFirstStart put into the store earlier therefore reach the disk with it.
// Load must have run first, since it alone sets path_.
bool SettingsFile::SaveGroup(int group) {
    KeyValueStore& s = store_;
    s.SetSection(kApplicationSection);
    WriteKeys<Settings>(s, kSettingsKeys, Values, group);
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    // A bare name such as "settings.kvs" has no parent folder, so there is nothing to create. The
    // result of creating the folder is not checked here; a folder still missing shows as a failed
    // save.
    if (!folder.empty()) {
        platform::ForceDirectories(folder.string());
    }
    if (!s.Save(path_)) {
        // Set on failure only, so after a successful save Error() can still hold a message from
        // Load; go by the return value.
        error_ = s.Error();
        return false;
    }
    return true;
}

bool SettingsFile::Save() {
    // Preferences changed in Values alone are not included: they need WritePreferences or
    // WriteChangedPreferences beforehand.
    return SaveGroup(kAtCloseKey);
}

}  // namespace tarvelo
