// RunHost: everything the run driver needs from a front end (terminal, window, test double).
#pragma once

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

// The run driver is synchronous and calls the host on its own thread. A host that runs the
// driver on a worker thread marshals these calls itself; Stop reaches the driver through
// RunDriver::RequestStop, which is safe to call from any thread.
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

    // Application title (and tray hint): "Tarvelo", "Tarvelo 37%", "Verifying 50%".
    virtual void SetTitle(const std::string& /*title*/) {}
    // The folder being archived and the archive being written.
    virtual void ShowFolder(const std::string& /*folder*/, const std::string& /*archive*/) {}
    // Status text ("Scanning ...", "Archiving ... (n files processed)", "N/A").
    virtual void ShowStatus(const std::string& /*status*/) {}
    // Entry counter ("2 of 4", "N/A").
    virtual void ShowCounter(const std::string& /*counter*/) {}
    // Current file for progress displays (not throttled; hosts throttle their own drawing).
    virtual void ShowCurrentFile(const std::string& /*file*/) {}
    // Archive bar and overall bar; -1 leaves a bar unchanged.
    virtual void ShowArchiveProgress(int /*archivePercent*/, int /*overallPercent*/) {}
    // The shared bar of upload, verification and attribute clearing, with its label.
    virtual void ShowSideProgress(int /*percent*/, const std::string& /*label*/) {}
    // Bytes handled so far by the current operation (for speed displays).
    virtual void ShowBytesDone(uint64_t /*bytes*/) {}
    // Priority of the own process as now in force.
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
