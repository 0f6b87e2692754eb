// The checks of the Preferences dialog's OK button, and writing the accepted values back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "profile/settings.h"

namespace tarvelo {

// The first failed check: its message (wrapped at 30 columns for the balloon by the caller),
// the page and the field the balloon points at. An empty message means every check passed.
struct PreferencesProblem {
    std::string Message;
    std::string Page;
    std::string Field;
    bool Failed() const { return !Message.empty(); }
};

// The warning of a sound field naming no existing file (OK's check and the preview button).
inline constexpr const char* kSoundNotFoundMessage = "Sound file not found.";

// Checks the values edited in the dialog, in the dialog's order. An empty replacement text is
// set to "_" silently; one holding a character not allowed in file names is set to "_" and
// reported. `fileExists` tells whether a sound file exists.
PreferencesProblem CheckPreferences(Settings& edited,
                                    const std::function<bool(const std::string&)>& fileExists);

// The dialog's choices of the two default boxes, by item index (-1: nothing chosen).
struct PreferencesChoices {
    int32_t DefaultArchiveName = 0;
    int32_t DefaultDestinationFolder = 0;
};

// OK after the checks passed: copies the edited values into the settings and writes the keys
// whose values changed into the store. The two default boxes change the settings only for a
// valid index (0-1, 0-2); their keys are written with the index as it is.
void ApplyPreferences(SettingsFile& settings, const Settings& edited,
                      const PreferencesChoices& choices);

// The item a format box shows for a stored text: the equal item, else the first one.
std::string FormatBoxItem(const std::vector<std::string>& items, const std::string& stored);

// The date format example: "Example: " + now in `pattern`, or "Invalid date format".
std::string DateFormatExample(const std::string& pattern);

}  // namespace tarvelo
