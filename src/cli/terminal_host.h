// TerminalHost: the run's front end on a terminal: log on stdout, boxes and progress on stderr.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "run/run_host.h"

namespace tarvelo::cli {

// How questions are answered: after a countdown (typed answers accepted on a terminal), or at
// once with Yes, No or each question's default.
enum class AnswerMode { Countdown, Yes, No, Defaults };

class TerminalHost : public run::RunHost {
  public:
    // Colours and the progress bar are used only when the streams are terminals.
    TerminalHost(AnswerMode mode, std::FILE* out, std::FILE* err);

    void LogAppended(const run::LogEntry& line) override;
    void ShowWarning(const std::string& message) override;
    void ShowError(const std::string& message) override;
    bool AskYesNo(const std::string& question, bool defaultYes) override;
    // Counting down with standard input not a terminal: no one can answer.
    bool AnswersByDefault() const override { return unattended_; }

    void ShowFolder(const std::string& folder, const std::string& archive) override;
    void ShowCurrentFile(const std::string& file) override;
    void ShowStatus(const std::string& status) override;
    void ShowArchiveProgress(int archivePercent, int overallPercent) override;
    void ShowSideProgress(int percent, const std::string& label) override;
    void ShowBytesDone(uint64_t bytes) override;
    void RunCompleted() override;

    // Called (from a signal handler too) when the user asked to stop: a question being counted
    // down is answered No at once.
    static void NoteInterrupt() { interrupted_ = true; }

    // Seconds a question waits in Countdown mode (60; tests shorten it).
    void SetQuestionSeconds(int seconds) { questionSeconds_ = seconds; }

  private:
    void ClearBar();
    void DrawBar(bool force);
    bool WaitForAnswer(bool defaultYes);

    static inline std::atomic<bool> interrupted_{false};

    AnswerMode mode_;
    std::FILE* out_;
    std::FILE* err_;
    bool colours_ = false;
    bool progressBar_ = false;
    bool unattended_ = false;
    bool barShown_ = false;
    int questionSeconds_ = run::kQuestionTimeoutSeconds;

    std::string folder_;
    std::string file_;
    std::string label_;
    int percent_ = 0;
    uint64_t bytes_ = 0;
    std::chrono::steady_clock::time_point folderStart_{};
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace tarvelo::cli
