// RunHost: everything the run driver needs from a front end (terminal, window, test double).
//
// How a window uses it. The window builds a RunDriver on its own thread (the driver copies the
// profile there, so the run never touches the window's Profile), then calls Start() on a worker
// thread. Every RunHost call below arrives on that worker thread:
// - log lines, titles and progress are posted to the window's thread (a queued signal) and the
//   worker goes on at once; per-file progress already comes throttled to a few calls a second;
// - ShowWarning, ShowError, AskYesNo and EntryFinished wait for the window's answer (a blocking
//   queued call), as a modal box would;
// - the profile events (ArchiveNameCleaned, OptionAdjusted, RunStarted, EntryFinished,
//   RunCompleted) are applied on the window's thread to its own Profile with the functions of
//   run/profile_changes.h, which also save the entries as a run always has; a Qt model then
//   refreshes the one row named in the event.
// Stop is RunDriver::RequestStop and the priority slider RunDriver::SetWorkPriority, both safe
// from any thread. While the run goes, the window reads counters only through
// RunDriver::Progress() (a snapshot) or from these events, never RunDriver::State().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tarvelo::run {

// Colours of a log line: plain, white on blue (warnings), white on red (errors and failures).
enum class LogColour { Normal, WhiteOnBlue, WhiteOnRed };

struct LogEntry {
    std::string text;
    LogColour colour = LogColour::Normal;
};

// Self-closing boxes: warnings and errors close after kBoxTimeoutSeconds, questions after
// kQuestionTimeoutSeconds with their default answer. Every host honours these limits so an
// unattended run is never held up for long.
constexpr int kBoxTimeoutSeconds = 10;
constexpr int kQuestionTimeoutSeconds = 60;

// An entry the built-in writer has finished with: its row in the profile's list order, its
// (cleaned) archive name and its new "last success" text (a date and time, "Error" or
// "Aborted").
struct EntryResult {
    size_t row = 0;
    std::string ArchiveName;
    std::string LastSuccess;
};

// Profile-wide options that a run switches by itself.
enum class AdjustedOption {
    AlwaysSaveAbsolutePath,  // duplicate archive names were found
};

// The run driver is synchronous and calls the host on its own thread (see above for a host
// that runs it on a worker thread).
class RunHost {
  public:
    virtual ~RunHost() = default;

    // One finished log line (plain, time-stamped or a row of a banner), and clearing the log.
    virtual void LogAppended(const LogEntry& line) = 0;
    virtual void LogCleared() {}

    virtual void ShowWarning(const std::string& message) = 0;
    virtual void ShowError(const std::string& message) = 0;
    virtual bool AskYesNo(const std::string& question, bool defaultYes) = 0;
    // True when no one is there to answer (no terminal to type on): AskYesNo then returns the
    // default at once, and the run notes in its log which question took its default.
    virtual bool AnswersByDefault() const { return false; }

    // --- What the run changed in its own copy of the profile, when it changed it ---
    // Validation cleaned an entry's archive name (only sent when the name changed). It stays
    // cleaned even when a later check stops the run.
    virtual void ArchiveNameCleaned(size_t /*row*/, const std::string& /*archiveName*/) {}
    // Validation switched a profile-wide option (also kept when a later check stops the run).
    virtual void OptionAdjusted(AdjustedOption /*option*/, bool /*value*/) {}
    // Every check passed and the run begins; edits of the profile are not counted as changes
    // from here until RunCompleted.
    virtual void RunStarted() {}
    // An entry finished. The owner applies the result and saves the profile's entries; the
    // return value is empty, or the reason the save failed (the run logs it as a warning).
    virtual std::string EntryFinished(const EntryResult& /*result*/) { return {}; }

    // Application title (and tray hint): "Tarvelo", "Tarvelo 37%", "Verifying 50%".
    virtual void SetTitle(const std::string& /*title*/) {}
    // The folder being archived and the archive being written.
    virtual void ShowFolder(const std::string& /*folder*/, const std::string& /*archive*/) {}
    // Status text ("Scanning ...", "Archiving ... (n files processed)", "N/A"); at most once a
    // second.
    virtual void ShowStatus(const std::string& /*status*/) {}
    // Entry counter ("2 of 4", "N/A").
    virtual void ShowCounter(const std::string& /*counter*/) {}
    // The file being stored. Throttled by the run (a few calls a second; the last file of an
    // archive is always sent).
    virtual void ShowCurrentFile(const std::string& /*file*/) {}
    // Archive bar and overall bar; -1 leaves a bar unchanged. Throttled as ShowCurrentFile.
    virtual void ShowArchiveProgress(int /*archivePercent*/, int /*overallPercent*/) {}
    // The shared bar of upload, verification and attribute clearing, with its label. Throttled
    // as ShowCurrentFile while verifying and clearing attributes.
    virtual void ShowSideProgress(int /*percent*/, const std::string& /*label*/) {}
    // Bytes handled so far by the current archive (for speed displays). Throttled as
    // ShowCurrentFile.
    virtual void ShowBytesDone(uint64_t /*bytes*/) {}
    // Priority of the run's work as now in force.
    virtual void ShowPriority(platform::PriorityClass /*priority*/) {}
    // Whether Stop can be used now (disabled while services are stopped or started).
    virtual void SetStopEnabled(bool /*enabled*/) {}
    // The small wait window shown while an external archiver runs.
    virtual void ShowWaitWindow(bool /*visible*/) {}
    virtual void UpdateWaitWindow(const std::string& /*text*/, int /*percent*/) {}
    virtual void PlaySound(const std::string& /*waveFile*/) {}
    // The run reached its completion (the window switches to OK, or closes in command-line modes).
    virtual void RunCompleted() {}
    // Called at every step where the window would process pending messages.
    virtual void Pump() {}
};

}  // namespace tarvelo::run
