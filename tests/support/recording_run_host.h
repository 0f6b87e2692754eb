// A RunHost for tests: records log lines and boxes, answers questions from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "profile/profile.h"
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

    // The profile events are recorded as text ("cleaned 1 b", "option absolute 1", "started",
    // "finished 0 name Error", "completed") and applied to `owner` when it is set, as a front
    // end that owns the profile does (saving its entries after each finished entry).
    void ArchiveNameCleaned(size_t row, const std::string& archiveName) override;
    void OptionAdjusted(run::AdjustedOption option, bool value) override;
    void RunStarted() override;
    std::string EntryFinished(const run::EntryResult& result) override;
    void RunCompleted() override;

    // Log lines without their time stamps ("hh:nn:ss " is cut from time-stamped lines).
    std::vector<std::string> Messages() const;

    std::vector<run::LogEntry> lines;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::vector<bool> stopEnabledChanges;
    std::vector<std::string> profileEvents;
    Profile* owner = nullptr;
};

}  // namespace tarvelo::test
