// ProfileStatus: a profile's last run and last successful run, from its run summaries.
#include "run/run_status.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "run/exit_codes.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

// Works out how long ago a profile last ran with success by scanning the run summaries in its log
// folders. SummaryFolders picks the folders, ReadProfileStatus gathers the latest summaries into a
// ProfileStatus, and FreshnessOf weighs that against a day limit. StatusExitCode gives the verdict
// as a number, StatusReport as text. The clock is not read here: the time comes in as `now`, so a
// caller must use one value for both if the exit code and the report are to agree.
constexpr std::time_t kDay = 24 * 60 * 60;

// Case counts: "tarvelo x.JSON" is not taken.
bool IsSummaryName(const std::string& name) {
    const std::string json = ".json";
    return name.rfind("tarvelo", 0) == 0 && name.size() > json.size() &&
           name.compare(name.size() - json.size(), json.size(), json) == 0;
}

std::string LocalTimeText(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string Count(long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// Whole units, rounded down: 3599 seconds gives "59 minutes ago", 172799 gives "1 day ago".
std::string AgeText(std::time_t age) {
    if (age < 0) {
        return "in the future (check the clock)";
    }
    if (age < 60 * 60) {
        return Count(age / 60, "minute") + " ago";
    }
    if (age < kDay) {
        return Count(age / (60 * 60), "hour") + " ago";
    }
    return Count(age / kDay, "day") + " ago";
}

void Consider(std::optional<SummaryFile>& best, const std::string& path,
              const RunSummary& summary) {
    // Only a strictly later end replaces the best. Of two equal ends the one met first stays, and
    // directory order is unspecified.
    if (!best || summary.end > best->summary.end) {
        best = SummaryFile{path, summary};
    }
}

}  // namespace

std::vector<std::string> SummaryFolders(const Settings& settings) {
    std::vector<std::string> folders;
    if (settings.SaveLogs) {
        folders.push_back(util::AddTrailingBackslash(settings.LogFolder));
    }
    const std::string fallback = DefaultLogFolder();
    // The empty test must come first, as it guards folders[0]. Comparing resolved paths keeps one
    // folder from being scanned twice under two spellings, which would list its unreadable
    // summaries twice.
    if (folders.empty() || util::ResolvedPath(folders[0]) != util::ResolvedPath(fallback)) {
        folders.push_back(fallback);
    }
    return folders;
}

bool ReadProfileStatus(const std::vector<std::string>& folders, const std::string& profilePath,
                       ProfileStatus& status, std::string& error) {
    namespace fs = std::filesystem;
    // Drops what an earlier call left. After a false return the status may cover only some of the
    // summaries, so no verdict should be drawn from it.
    status = ProfileStatus();
    const std::string profile = util::ResolvedPath(profilePath);
    for (const std::string& folder : folders) {
        std::error_code failure;
        if (!fs::exists(folder, failure)) {
            continue;
        }
        fs::directory_iterator item(folder, failure);
        if (failure) {
            error = "Unable to list the log folder \"" + folder + "\" (" + failure.message() + ")";
            return false;
        }
        // A failed increment moves the iterator to the end, so the loop stops as if the folder
        // were done. The test after the loop tells the two apart.
        for (; item != fs::directory_iterator(); item.increment(failure)) {
            const std::string name = item->path().filename().string();
            if (!IsSummaryName(name) || !item->is_regular_file(failure)) {
                continue;
            }
            std::string why;
            const std::optional<RunSummary> summary = ReadRunSummary(item->path().string(), why);
            if (!summary) {
                // Its profile is unknown, so it is noted whichever profile it belongs to, and the
                // scan goes on.
                status.unreadable.push_back(why);
                continue;
            }
            if (util::ResolvedPath(summary->profile) != profile) {
                continue;
            }
            Consider(status.lastRun, item->path().string(), *summary);
            if (summary->result == kResultSuccess) {
                Consider(status.lastSuccess, item->path().string(), *summary);
            }
        }
        if (failure) {
            error = "Unable to list the log folder \"" + folder + "\" (" + failure.message() + ")";
            return false;
        }
    }
    return true;
}

Freshness FreshnessOf(const ProfileStatus& status, int maxAgeDays, std::time_t now) {
    // A young success settles the verdict whatever else could not be read. The limit itself is too
    // old: with maxAgeDays 1, an age of 86399 seconds is fresh and 86400 is not.
    if (status.lastSuccess &&
        now - status.lastSuccess->summary.end < static_cast<std::time_t>(maxAgeDays) * kDay) {
        return Freshness::Fresh;
    }
    // Must come before the last return: an unreadable summary might hold a newer success, so
    // neither Overdue nor Never would be certain.
    if (!status.unreadable.empty()) {
        return Freshness::Unknown;
    }
    return status.lastSuccess ? Freshness::Overdue : Freshness::Never;
}

int StatusExitCode(Freshness freshness) {
    switch (freshness) {
        case Freshness::Fresh:
            return kExitSuccess;
        case Freshness::Overdue:
        case Freshness::Never:
            return kExitRunErrors;
        case Freshness::Unknown:
            break;
    }
    return kExitNotStarted;
}

std::string LastSuccessText(const ProfileStatus& status, std::time_t now) {
    if (!status.lastSuccess) {
        return "never";
    }
    const std::time_t end = status.lastSuccess->summary.end;
    return LocalTimeText(end) + " (" + AgeText(now - end) + ")";
}

std::string StatusReport(const std::string& profilePath, const ProfileStatus& status,
                         int maxAgeDays, std::time_t now) {
    std::string report = "Profile: " + profilePath + "\n";
    if (status.lastRun) {
        const RunSummary& last = status.lastRun->summary;
        report += "Last run: " + LocalTimeText(last.end) + ", " + last.result + " (exit code " +
                  std::to_string(last.exitCode) + "): " + status.lastRun->path + "\n";
    } else {
        report += "Last run: never\n";
    }
    report += "Last successful run: " + LastSuccessText(status, now) + "\n";
    const std::string limit = Count(maxAgeDays, "day");
    switch (FreshnessOf(status, maxAgeDays, now)) {
        case Freshness::Fresh:
            report += "OK: the last successful run is less than " + limit + " old\n";
            break;
        case Freshness::Overdue:
            report += "OVERDUE: the last successful run is " + limit + " old or older\n";
            break;
        case Freshness::Never:
            report += "OVERDUE: the profile has no successful run (limit " + limit + ")\n";
            break;
        // Also reached when an old success exists; the "Last successful run" line above then still
        // shows its date.
        case Freshness::Unknown:
            report += "UNKNOWN: no successful run less than " + limit +
                      " old, and a summary could not be read\n";
            break;
    }
    return report;
}

}  // namespace tarvelo::run
