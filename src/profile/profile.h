// Profile: the folder entries, profile-wide options, clear-files rules and service lists of one
// profile, with its file name and the count of unsaved changes. The single source of truth that
// the window and the headless runner both work on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "profile/clear_files_rule.h"
#include "profile/folder_entry.h"
#include "profile/profile_options.h"

namespace tarvelo {

// How old, in days, the last successful run of a profile may be before it counts as overdue
// (the profile key MaxAgeDays, when the file lacks it).
inline constexpr int32_t kDefaultMaxAgeDays = 7;

// The name of a profile that has never been saved (exact, case-sensitive comparison).
inline constexpr const char* kUntitledProfileName = "Untitled.kvf";

class Profile {
  public:
    // --- content (stored in the profile file) ---
    std::vector<FolderEntry> Entries;  // in list order, the order a run processes them
    ProfileOptions Options;
    bool ClearFiles = false;  // switch of the clear-files rules
    std::vector<ClearFilesRule> ClearFileRules;
    std::vector<std::string> StopServices;     // services stopped before archiving
    std::vector<std::string> RestartServices;  // services started afterwards, in this order
    // MaxAgeDays and KeepGenerations are written only when they differ from their defaults, so
    // a profile that never set them keeps no key for them.
    int32_t MaxAgeDays = kDefaultMaxAgeDays;
    // KeepGenerations: how many dated archives of each folder a good run leaves (the newest,
    // its own among them); 0 keeps every one.
    int32_t KeepGenerations = 0;

    // --- state ---
    std::string CurrentProfile = kUntitledProfileName;
    int32_t ProfileChangeCount = 0;
    // Set by the profile's owner while a run is under way (from the run's RunStarted to its
    // RunCompleted): edits are not counted then.
    bool Running = false;

    bool IsUntitled() const { return CurrentProfile == kUntitledProfileName; }

    // Counts one edit and updates the caption, except during a run.
    void IncrementChanges();
    // Sets the change count (0 after open, save and new) and updates the caption.
    void SetChangeCount(int32_t count);
    // "Tarvelo - " + CurrentProfile, then " *" while there are unsaved changes.
    std::string Caption() const;
    // Tells the front end that the caption may have changed.
    void UpdateCaption() const;
    // Whether closing or opening another profile should ask to save first.
    bool ShouldAskToSave(bool disableProfileChangedWarning) const {
        return ProfileChangeCount > 0 && !disableProfileChangedWarning;
    }

    // Empties the entries and the service lists and names the profile untitled; the clear-files
    // rules and their switch stay. Options are left to the caller (profile defaults).
    void ResetForNew();

    // Called with the new caption by UpdateCaption (e.g. the window title).
    std::function<void(const std::string&)> CaptionChanged;
};

}  // namespace tarvelo
