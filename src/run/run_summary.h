// RunSummary: what one run did, for scripts and monitoring: written as "tarvelo DATE.json"
// beside the run's log (docs/run-summary.md describes the format) and read back by --status.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::run {

// The version of the summary's format; a reader takes the versions it knows only.
inline constexpr int kRunSummaryFormat = 1;

// Results of a run and of each of its entries, as the summary names them.
inline constexpr const char* kResultSuccess = "success";
inline constexpr const char* kResultErrors = "errors";
inline constexpr const char* kResultStopped = "stopped";
inline constexpr const char* kResultNotStarted = "not started";

struct EntrySummary {
    std::string folder;
    std::string archive;              // the archive's path
    int files = 0;                    // files the archive holds from this run
    uint64_t bytesIn = 0;             // their size
    uint64_t bytesOut = 0;            // the archive's size (0 when none was made)
    std::string verified;             // "passed", "failed", or empty when it was not tested
    std::string result;               // success, errors, stopped, not started
    std::vector<std::string> errors;  // the entry's error lines, without time stamps
};

struct RunSummary {
    std::string profile;  // the profile file's full path
    std::time_t start = 0;
    std::time_t end = 0;
    std::string result;  // success, errors, stopped, not started
    int exitCode = 0;
    int errorCount = 0;
    std::vector<std::string> errors;  // every error line of the run (or why it did not start)
    std::vector<EntrySummary> entries;
    // "off" (not asked for), "sent" / "done", "failed", "skipped" (stopped or no archives).
    std::string mailLog = "off";
    std::string mailArchives = "off";
    std::string upload = "off";
};

// The summary's path for a log file: the same name with ".json" for ".txt".
std::string SummaryPathForLog(const std::string& logPath);

// The summary as JSON text.
std::string RunSummaryJson(const RunSummary& summary);
// Writes the summary to `path` atomically, readable by its owner only. False with `error`
// naming the file when it cannot.
bool WriteRunSummary(const std::string& path, const RunSummary& summary, std::string& error);
// Reads a summary; nullopt with `error` naming the file and what is wrong.
std::optional<RunSummary> ReadRunSummary(const std::string& path, std::string& error);

// A time as the summary writes it: ISO 8601 local time with its UTC offset
// ("2027-01-05T06:30:00+01:00"), and back (nullopt when it is not one).
std::string SummaryTimeText(std::time_t when);
std::optional<std::time_t> ParseSummaryTime(const std::string& text);

}  // namespace tarvelo::run
