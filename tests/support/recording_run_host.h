// A RunHost for tests: records log lines and boxes, answers questions from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "run/run_host.h"

namespace tarvelo::test {

class RecordingRunHost : public run::RunHost {
  public:
    void LogAppended(const run::LogEntry& line) override { lines.push_back(line); }
    void LogCleared() override { lines.clear(); }
    void ShowWarning(const std::string& message) override { warnings.push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    // Answers with the next scripted answer, or the default when the script is used up.
    bool AskYesNo(const std::string& question, bool defaultYes) override;
    void SetStopEnabled(bool enabled) override { stopEnabledChanges.push_back(enabled); }

    // Log lines without their time stamps ("hh:nn:ss " is cut from time-stamped lines).
    std::vector<std::string> Messages() const;

    std::vector<run::LogEntry> lines;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::vector<bool> stopEnabledChanges;
};

}  // namespace tarvelo::test
