// RunLog: the run's log lines (plain, time-stamped, banners), their colours and the log file.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "run/run_host.h"

namespace tarvelo::run {

// Colour of a time-stamped line, decided by its message only: "WARNING" first (blue), then
// "ERROR", "FAILED" or "FAILURE" (red), ASCII letter case ignored.
LogColour LogColourFor(const std::string& message);

// Current time of day as the log prints it ("hh:nn:ss", 24-hour).
std::string LogTimeText(std::time_t when);

class RunLog {
  public:
    using TimeSource = std::function<std::time_t()>;

    explicit RunLog(RunHost& host, TimeSource now = nullptr);

    void Clear();
    // A plain line, unchanged (the run header, empty lines).
    void Plain(const std::string& text = "");
    // A time-stamped line coloured by LogColourFor.
    void LogLine(const std::string& message);
    // A boxed title: dashes, |title|, dashes.
    void LogBanner(const std::string& title);

    // Called after each time-stamped line, where a window would process pending messages
    // (the run driver acts on a Stop request there). Default: the host's Pump.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }

    const std::vector<LogEntry>& Lines() const { return lines_; }
    // All lines, each ended by CR LF.
    std::string Text() const;
    // Writes Text() to `path` through a temporary file renamed into place. On failure returns
    // false and sets `error` to a message naming the file.
    bool SaveToFile(const std::string& path, std::string& error) const;

  private:
    void Append(LogEntry entry);

    RunHost& host_;
    TimeSource now_;
    std::function<void()> pump_;
    std::vector<LogEntry> lines_;
};

}  // namespace tarvelo::run
