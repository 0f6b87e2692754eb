// How the owner of a profile takes over what a run changed in its own copy (RunHost events).
#include "run/profile_changes.h"

#include "profile/profile_file.h"

namespace tarvelo::run {

// Copies what a run reports into the owner's profile, finding entries by row index, and writes the
// profile to its file on request.
void ApplyArchiveNameCleaned(Profile& profile, size_t row, const std::string& archiveName) {
    if (row < profile.Entries.size()) {
        profile.Entries[row].ArchiveName = archiveName;
    }
}

void ApplyOptionAdjusted(Profile& profile, AdjustedOption option, bool value) {
    // A value without a case here changes nothing.
    switch (option) {
        case AdjustedOption::AlwaysSaveAbsolutePath:
            profile.Options.AlwaysSaveAbsolutePath = value;
            break;
    }
}

void ApplyRunStarted(Profile& profile) {
    profile.Running = true;
}

void ApplyEntryResult(Profile& profile, const EntryResult& result) {
    // Rows count from 0: with 3 entries, row 2 is the last one taken and row 3 is ignored.
    if (result.row < profile.Entries.size()) {
        FolderEntry& entry = profile.Entries[result.row];
        entry.ArchiveName = result.ArchiveName;
        entry.LastSuccess = result.LastSuccess;
    }
}

void ApplyRunCompleted(Profile& profile) {
    profile.Running = false;
}

std::string SaveEntriesAfterEntry(Profile& profile) {
    // An untitled profile is not saved, and the empty return looks the same to the caller as a
    // successful save.
    if (profile.IsUntitled()) {
        return {};
    }
    std::string error;
    if (!SaveProfile(profile, profile.CurrentProfile, true, error)) {
        return error;
    }
    return {};
}

}  // namespace tarvelo::run
