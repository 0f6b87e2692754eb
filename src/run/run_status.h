// ProfileStatus: the last run and the last successful run of a profile, from the summaries its
// runs left beside their logs; what `tarvelo-run --status` reports and a window can show.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "profile/settings.h"
#include "run/run_summary.h"

namespace tarvelo::run {

struct SummaryFile {
    std::string path;
    RunSummary summary;
};

struct ProfileStatus {
    std::optional<SummaryFile> lastRun;      // the latest end, whatever its result
    std::optional<SummaryFile> lastSuccess;  // the latest end of a successful run
    // Summaries that could not be read, each named with what is wrong: one of them might have
    // been the profile's latest.
    std::vector<std::string> unreadable;
};

// The folders runs write summaries to under these settings: the log folder and, for runs made
// with SaveLogs=False, the default one.
std::vector<std::string> SummaryFolders(const Settings& settings);

// Reads the summaries ("tarvelo*.json") in `folders` of the profile file `profilePath` (links
// resolved on both sides). A folder that does not exist holds none; one that cannot be listed
// makes it false with `error` naming it.
bool ReadProfileStatus(const std::vector<std::string>& folders, const std::string& profilePath,
                       ProfileStatus& status, std::string& error);

enum class Freshness {
    Fresh,    // the last success is younger than the limit
    Overdue,  // it is as old as the limit or older
    Never,    // no successful run
    Unknown,  // no success young enough, but a summary could not be read
};

Freshness FreshnessOf(const ProfileStatus& status, int maxAgeDays, std::time_t now);
// 0 fresh, 1 overdue or never, 2 cannot tell.
int StatusExitCode(Freshness freshness);

// "2027-01-05 06:31:12 (2 days ago)", or "never": the last successful run.
std::string LastSuccessText(const ProfileStatus& status, std::time_t now);
// The lines --status prints: the profile, its last run, its last success and the verdict.
std::string StatusReport(const std::string& profilePath, const ProfileStatus& status,
                         int maxAgeDays, std::time_t now);

}  // namespace tarvelo::run
