// How the owner of a profile takes over what a run changed in its own copy (RunHost events).
#pragma once

#include <cstddef>
#include <string>

#include "profile/profile.h"
#include "run/run_host.h"

namespace tarvelo::run {

// Each call changes `profile` as the run changed its copy; a row that no longer exists is left
// alone. None of them counts as a change of the profile.
void ApplyArchiveNameCleaned(Profile& profile, size_t row, const std::string& archiveName);
void ApplyOptionAdjusted(Profile& profile, AdjustedOption option, bool value);
void ApplyRunStarted(Profile& profile);
void ApplyEntryResult(Profile& profile, const EntryResult& result);
void ApplyRunCompleted(Profile& profile);

// The save after each finished entry: the entry keys of a titled profile are written into its
// file. Returns empty, or the reason the save failed.
std::string SaveEntriesAfterEntry(Profile& profile);

}  // namespace tarvelo::run
