// The Preferences dialog's OK checks and the writing back of accepted values.
#include "profile/preferences_check.h"

#include <algorithm>

#include "profile/key_value_value.h"
#include "util/date_time.h"
#include "util/path_utils.h"

namespace tarvelo {

namespace {

// Stands between the values edited in the dialog and the stored settings. CheckPreferences returns
// at the first problem, with the page and field to point at, and may correct the replacement text
// in the edited copy, so it has to run before ApplyPreferences gets that same copy.
// ApplyPreferences checks nothing but the two default indexes. The other two functions supply text
// for the dialog to show and change nothing.
std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

PreferencesProblem CheckPreferences(Settings& edited,
                                    const std::function<bool(const std::string&)>& fileExists) {
    auto missingSound = [&](const std::string& path) {
        return !path.empty() && !(fileExists && fileExists(path));
    };
    if (Lower(edited.WinRARParameters).find("-ep2") != std::string::npos) {
        return {"Expand path command (-ep2) not allowed. Tarvelo will add this automatically.",
                "tsWinRAR", "edWinRARParameters"};
    }
    if (missingSound(edited.SuccessSound)) {
        return {kSoundNotFoundMessage, "tsSound", "edSuccessSound"};
    }
    if (missingSound(edited.FailSound)) {
        return {kSoundNotFoundMessage, "tsSound", "edFailSound"};
    }
    if (util::HasInvalidFileNameChars(edited.DateFormat)) {
        return {"\\/:*?\"<>| not allowed in date format.", "tsSettings", "cbDateFormat"};
    }
    if (edited.ReplaceInvalidCharacterWith.empty()) {
        edited.ReplaceInvalidCharacterWith = std::string("_");
    }
    if (util::HasInvalidFileNameChars(edited.ReplaceInvalidCharacterWith)) {
        edited.ReplaceInvalidCharacterWith = std::string("_");
        return {"\\/:*?\"<>| not allowed as replacement character.", "tsSettings",
                "edReplaceInvalidChar"};
    }
    return {};
}

void ApplyPreferences(SettingsFile& settings, const Settings& edited,
                      const PreferencesChoices& choices) {
    Settings& v = settings.Values;
    const Settings before = v;
    v.WinRARPath = edited.WinRARPath;
    v.WinRARFormat = edited.WinRARFormat;
    v.WinRARParameters = edited.WinRARParameters;
    v.SevenZipPath = edited.SevenZipPath;
    v.SevenZipFormat = edited.SevenZipFormat;
    v.SevenZipParameters = edited.SevenZipParameters;
    v.WinZipPath = edited.WinZipPath;
    v.WinZipFormat = edited.WinZipFormat;
    v.WinZipParameters = edited.WinZipParameters;
    v.SMTPServer = edited.SMTPServer;
    v.SMTPPort = edited.SMTPPort;
    v.SMTPAuthenticate = edited.SMTPAuthenticate;
    v.SMTPUser = edited.SMTPUser;
    v.SMTPPassword = edited.SMTPPassword;
    v.SMTPEMail = edited.SMTPEMail;
    v.SMTPUseTLS = edited.SMTPUseTLS;
    v.FTPUseTLS = edited.FTPUseTLS;
    v.NotifyOnSuccess = edited.NotifyOnSuccess;
    v.SuccessSound = edited.SuccessSound;
    v.FailSound = edited.FailSound;
    v.SaveLogs = edited.SaveLogs;
    v.LogFolder = edited.LogFolder;
    v.DateFormat = edited.DateFormat;
    v.ReplaceInvalidCharacterWith = edited.ReplaceInvalidCharacterWith;
    v.SpacesToUnderscores = edited.SpacesToUnderscores;
    v.LowercaseFilenames = edited.LowercaseFilenames;
    v.DefaultStartupFolder = edited.DefaultStartupFolder;
    v.DisableProfileChangedWarning = edited.DisableProfileChangedWarning;
    v.NeverCheckForUpdates = edited.NeverCheckForUpdates;
    // A password typed in replaces one the file held in clear, which was never used.
    if (v.SMTPPassword != before.SMTPPassword) {
        v.SMTPPasswordNotStored = false;
    }
    int32_t archiveName = v.DefaultArchiveName;
    int32_t destination = v.DefaultDestinationFolder;
    if (choices.DefaultArchiveName >= 0 && choices.DefaultArchiveName <= 1) {
        archiveName = choices.DefaultArchiveName;
    }
    if (choices.DefaultDestinationFolder >= 0 && choices.DefaultDestinationFolder <= 2) {
        destination = choices.DefaultDestinationFolder;
    }
    // The keys get the indexes as chosen; memory keeps only valid choices.
    v.DefaultArchiveName = choices.DefaultArchiveName;
    v.DefaultDestinationFolder = choices.DefaultDestinationFolder;
    // Only what changed is written, so an OK without edits leaves the file as it was.
    settings.WriteChangedPreferences(before);
    v.DefaultArchiveName = archiveName;
    v.DefaultDestinationFolder = destination;
}

// The comparison is exact, so a stored text that differs only in case shows the first item. An
// empty list gives an empty string.
std::string FormatBoxItem(const std::vector<std::string>& items, const std::string& stored) {
    auto found = std::find(items.begin(), items.end(), stored);
    if (found != items.end()) {
        return *found;
    }
    return items.empty() ? std::string() : items.front();
}

std::string DateFormatExample(const std::string& pattern) {
    std::optional<std::string> text = util::FormatDateTime(pattern, util::Now());
    return text ? "Example: " + *text : "Invalid date format";
}

}  // namespace tarvelo
