// Settings: the application settings (section "Application" of the settings file), loaded once
// at start-up and written once at close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profile/key_value_store.h"

namespace tarvelo {

// Every member starts with the value used when its key is missing (see DefaultSettings() for
// the few that depend on the machine). Members are named after their keys; the 7-Zip keys are
// "7ZIPPath", "7ZIPFormat" and "7ZIPParameters".
struct Settings {
    // Archivers
    std::string WinRARPath;
    std::string WinRARFormat = "RAR";
    std::string WinRARParameters = "-r -dh -m5 -s";
    std::string SevenZipPath;
    std::string SevenZipFormat = "7Z";
    std::string SevenZipParameters = "-r -t7z";
    std::string WinZipPath;
    std::string WinZipFormat = "ZIP";
    std::string WinZipParameters = "-ex -rp";

    // Mail
    std::string SMTPServer;
    int32_t SMTPPort = 25;
    bool SMTPAuthenticate = false;
    std::string SMTPUser;
    std::string SMTPPassword;            // in clear in memory; stored obscured
    bool SMTPPasswordNotStored = false;  // the file held it in clear: SMTPPassword is empty
    std::string SMTPEMail;
    // TLS when the server offers it, and a failure when its certificate cannot be trusted;
    // off: plain FTP / SMTP for an old server (passwords then travel in clear).
    bool SMTPUseTLS = true;
    bool FTPUseTLS = true;

    // Run results and logs
    std::string SuccessSound;
    std::string FailSound;
    bool SaveLogs = true;
    std::string LogFolder;  // DefaultLogFolder() unless set, with a trailing delimiter

    // Archive naming
    std::string DateFormat = "yyyy_mm_dd_hhnn";
    std::string ReplaceInvalidCharacterWith = "_";
    bool SpacesToUnderscores = true;
    bool LowercaseFilenames = false;

    // New folder entries
    int32_t DefaultArchiveName = 0;        // 0 complete path, 1 last folder name
    int32_t DefaultDestinationFolder = 0;  // 0 ask, 1 source folder, 2 its parent
    std::string LastDestinationFolder;
    std::vector<std::string> FolderMRU;  // recent destination folders, most recent first

    // Start-up and behaviour
    std::string DefaultStartupFolder;
    std::string ShellTreeFolder;
    bool DisableProfileChangedWarning = false;
    bool NeverCheckForUpdates = false;
    DateTime LastUpdateCheck{};  // missing: the time of loading
    bool AcceptEULA = false;     // the licence text was agreed to
    bool FirstTimeHelp = false;
    bool DisplayHelp = false;

    // Window layout
    int32_t HorizontalSplitter = 0;
    int32_t VerticalSplitter = 0;
    bool LargeIcons = false;
    bool SmallItems = false;
    bool List = false;
    bool Details = false;

    // Recent profiles, most recent first
    std::vector<std::string> ProfileMRU;

    // The pass phrase of stored passwords ("PassPhrase"; read only, never written by the
    // program). Empty: the built-in one.
    std::string PassPhrase;

    // Threads the built-in ZIP engine compresses and tests with ("CompressionThreads"; read
    // only). 0: one per core.
    int32_t CompressionThreads = 0;

    // An unattended run that ends well tells the desktop so as well ("NotifyOnSuccess"). A
    // failed or stopped one always does.
    bool NotifyOnSuccess = false;
};

// The automatic update check is due when more than 14 whole days lie between LastUpdateCheck
// and `now` and NeverCheckForUpdates is off.
bool UpdateCheckDue(const Settings& settings, DateTime now);
// The licence question at start-up: asked while the licence text is installed and has not been
// agreed to, and only when someone is there to answer (not for a run started by a timer).
bool LicenceQuestionDue(const Settings& settings, bool licenceTextInstalled, bool unattended);

inline constexpr size_t kProfileMRUMax = 10;

// Puts `path` (made a full path) at the top of the recent profiles: an entry naming the same file
// moves to the top with the new spelling; at most kProfileMRUMax entries stay.
void AddToProfileMRU(std::vector<std::string>& mru, const std::string& path);

// The missing-key values on this machine: archiver paths point at the installed programs
// (platform::DefaultArchiverPath), LogFolder at DefaultLogFolder().
Settings DefaultSettings();

// Where run logs go when LogFolder is not set, and where the single log of SaveLogs=False goes:
// an installed program's own folder is not writable, so $XDG_STATE_HOME/tarvelo/, else
// $HOME/.local/state/tarvelo/ (with a trailing delimiter).
std::string DefaultLogFolder();

// The settings file: the settings as values plus the store they live in, so that keys owned by
// other parts (the FTP sites, the profile defaults) survive a load and a save.
class SettingsFile {
  public:
    // The name of the settings file inside its folder.
    static constexpr const char* kFileName = "settings.kvs";
    // Where the settings live: `explicitPath` when given, else $TARVELO_SETTINGS, else
    // $XDG_CONFIG_HOME/tarvelo/settings.kvs, else $HOME/.config/tarvelo/settings.kvs.
    static std::string LocateFile(const std::string& explicitPath = "");

    // Loads the file (missing: every default) and reads every key into Values. Returns false
    // with Error() naming the file and key when a file cannot be read or a value converted;
    // Values then hold the defaults for what could not be read.
    bool Load(const std::string& path);
    // After Load: true when the file itself could not be read (nothing of it was used).
    bool FileUnreadable() const { return unreadable_; }
    // After Load: one message per value that could not be converted (its default used
    // instead), each naming the key and the file.
    const std::vector<std::string>& Warnings() const { return warnings_; }
    // Writes the keys written at close (last destination, both recent lists, layout), then
    // saves the store to disk. Returns false with Error() naming the file.
    bool Save();

    // Writes the keys the Preferences dialog changes on OK (into the store, not yet to disk).
    void WritePreferences();
    // The same for the keys whose values differ from `before` only; the others keep their text
    // (an obscured password its stored form, which differs at every obscuring).
    void WriteChangedPreferences(const Settings& before);
    // Writes FirstTimeHelp and DisplayHelp (into the store, not yet to disk).
    void WriteFirstStart();
    // Stores AcceptEULA=True and saves the file at once, so that an agreement holds even when
    // the window does not close normally; no other key is written. False with Error() naming
    // the file when it cannot be saved.
    bool StoreLicenceAccepted();
    // Stores LastUpdateCheck = `now` and saves the file at once, no other key written.
    bool StoreUpdateCheck(DateTime now);

    Settings Values;
    KeyValueStore& Store() { return store_; }
    const KeyValueStore& Store() const { return store_; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

  private:
    bool SaveGroup(int group);

    KeyValueStore store_;
    std::string path_;
    std::string error_;
    std::vector<std::string> warnings_;
    bool unreadable_ = false;
};

// The section of every application setting.
inline constexpr const char* kApplicationSection = "Application";

}  // namespace tarvelo
