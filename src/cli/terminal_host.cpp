// TerminalHost: the run's front end on a terminal: log on stdout, boxes and progress on stderr.
#include "cli/terminal_host.h"

#include <cerrno>
#include <thread>

#include "platform/terminal.h"
#include "run/profile_changes.h"

namespace tarvelo::cli {

namespace {

// Shows a run on a terminal where a redrawn progress bar shares the screen with the log. The
// progress callbacks store their values and call DrawBar, which builds one line from them and
// limits how often it appears. Log lines, warnings, errors and questions call ClearBar first, or
// their text would run into the bar. Other callbacks pass the run's results on to the profile, if
// one is set. Apart from the atomic interrupted_, the state declared by this class has no lock.
constexpr const char* kWhiteOnBlue = "\033[37;44m";
constexpr const char* kWhiteOnRed = "\033[37;41m";
constexpr const char* kReset = "\033[0m";

// Keeps the end of a long text, where a path has its file name: at width 30, a 50-byte path
// becomes "..." and its last 27 bytes. width must be at least 3, and lengths count bytes, not
// characters.
std::string Shorten(const std::string& text, size_t width) {
    if (text.size() <= width) {
        return text;
    }
    return "..." + text.substr(text.size() - (width - 3));
}

}  // namespace

TerminalHost::TerminalHost(AnswerMode mode, std::FILE* out, std::FILE* err)
    : mode_(mode), out_(out), err_(err) {
    colours_ = platform::IsTerminal(out_);
    progressBar_ = platform::IsTerminal(err_);
    // A scheduler, a pipe or /dev/null: waiting out a countdown would only hold the run up.
    unattended_ = mode_ == AnswerMode::Countdown && !platform::IsTerminal(stdin);
}

void TerminalHost::ClearBar() {
    if (barShown_) {
        std::fputs("\r\033[K", err_);
        std::fflush(err_);
        barShown_ = false;
    }
}

// Does nothing until a folder or label is set. force skips the 100 ms limit, for a new folder and
// for the redraw after a log line that erased the bar.
void TerminalHost::DrawBar(bool force) {
    if (!progressBar_ || (folder_.empty() && label_.empty())) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    // One mark per 5 percent: 37 gives 7 '#' and 13 '.'. percent_ must stay within 0 to 100, or 20
    // - filled turns negative.
    const int filled = percent_ / 5;
    std::string bar(1, '[');
    bar.append(filled, '#').append(20 - filled, '.').append("] ");
    bar += std::to_string(percent_) + "% ";
    const double seconds = std::chrono::duration<double>(now - folderStart_).count();
    // No speed is shown for the first 0.2 s, when the divisor is tiny; 50,000,000 bytes in 4 s
    // read as 12.5 MB/s.
    if (bytes_ > 0 && seconds > 0.2) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "%.1f MB/s ", bytes_ / 1e6 / seconds);
        bar += speed;
    }
    if (!label_.empty()) {
        bar += label_ + " ";
    }
    bar += Shorten(folder_, 30);
    if (!file_.empty()) {
        bar += ' ';
        bar += Shorten(file_, 40);
    }
    std::fprintf(err_, "\r\033[K%s", bar.c_str());
    std::fflush(err_);
    barShown_ = true;
}

void TerminalHost::LogAppended(const run::LogEntry& line) {
    ClearBar();
    if (colours_ && line.colour != run::LogColour::Normal) {
        std::fprintf(out_, "%s%s%s\n",
                     line.colour == run::LogColour::WhiteOnBlue ? kWhiteOnBlue : kWhiteOnRed,
                     line.text.c_str(), kReset);
    } else {
        std::fprintf(out_, "%s\n", line.text.c_str());
    }
    std::fflush(out_);
    DrawBar(true);
}

void TerminalHost::ShowWarning(const std::string& message) {
    ClearBar();
    std::fprintf(err_, "Warning: %s\n", message.c_str());
    std::fflush(err_);
}

void TerminalHost::ShowError(const std::string& message) {
    ClearBar();
    std::fprintf(err_, "Error: %s\n", message.c_str());
    std::fflush(err_);
}

// Counts down in steps and returns the typed answer, or the default once time is up. Only the
// first byte of the input decides, so "yes" counts as y, and Enter alone takes the default. Other
// input uses up one step and the countdown goes on. interrupted_ is not reset here, so after a
// stop request later countdowns end with No too.
bool TerminalHost::WaitForAnswer(bool defaultYes) {
    const bool interactive = platform::IsTerminal(stdin);
    bool inputOpen = true;
    for (int left = questionSeconds_; left > 0; --left) {
        if (interrupted_) {
            return false;
        }
        if (interactive) {
            std::fprintf(err_,
                         "\r\033[K  %s in %d s, or type y/n and Enter: ", defaultYes ? "Yes" : "No",
                         left);
            std::fflush(err_);
        }
        // Once the input has ended the loop sleeps instead of reading, so each step still lasts a
        // second.
        if (!inputOpen) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        const platform::InputWait wait = platform::WaitForStandardInput(1000);
        if (wait == platform::InputWait::Interrupted) {
            ++left;  // the second was not used up; the interrupt check above decides
            continue;
        }
        if (wait == platform::InputWait::Ready) {
            char buffer[64];
            const int64_t n = platform::ReadStandardInput(buffer, sizeof buffer);
            if (n <= 0) {
                inputOpen = false;  // no more input: the countdown decides
                continue;
            }
            const char c = buffer[0];
            if (c == 'y' || c == 'Y') {
                return true;
            }
            if (c == 'n' || c == 'N') {
                return false;
            }
            if (c == '\n' || c == '\r') {
                return defaultYes;
            }
        }
    }
    return defaultYes;
}

bool TerminalHost::AskYesNo(const std::string& question, bool defaultYes) {
    ClearBar();
    std::fprintf(err_, "Question: %s [%s]\n", question.c_str(), defaultYes ? "Y/n" : "y/N");
    bool answer = defaultYes;
    switch (mode_) {
        case AnswerMode::Yes:
            answer = true;
            break;
        case AnswerMode::No:
            answer = false;
            break;
        case AnswerMode::Defaults:
            break;
        case AnswerMode::Countdown:
            if (!unattended_) {
                answer = WaitForAnswer(defaultYes);
            }
            break;
    }
    // unattended_ implies Countdown mode, where the wait was skipped, so the note appears only
    // beside an untouched default.
    std::fprintf(err_, "\r\033[K  Answer: %s%s\n", answer ? "Yes" : "No",
                 unattended_ ? " (the default: standard input is not a terminal)" : "");
    std::fflush(err_);
    return answer;
}

void TerminalHost::ArchiveNameCleaned(size_t row, const std::string& archiveName) {
    if (profile_ != nullptr) {
        run::ApplyArchiveNameCleaned(*profile_, row, archiveName);
    }
}

void TerminalHost::OptionAdjusted(run::AdjustedOption option, bool value) {
    if (profile_ != nullptr) {
        run::ApplyOptionAdjusted(*profile_, option, value);
    }
}

void TerminalHost::RunStarted() {
    if (profile_ != nullptr) {
        run::ApplyRunStarted(*profile_);
    }
}

// The result is applied before the entries are saved, so that the save sees it. Without a profile
// nothing is saved and the string is empty.
std::string TerminalHost::EntryFinished(const run::EntryResult& result) {
    if (profile_ == nullptr) {
        return {};
    }
    run::ApplyEntryResult(*profile_, result);
    return run::SaveEntriesAfterEntry(*profile_);
}

void TerminalHost::ShowFolder(const std::string& folder, const std::string& /*archive*/) {
    folder_ = folder;
    file_.clear();
    label_.clear();
    percent_ = 0;
    bytes_ = 0;
    folderStart_ = std::chrono::steady_clock::now();
    DrawBar(true);
}

void TerminalHost::ShowCurrentFile(const std::string& file) {
    if (!progressBar_) {
        return;  // called for every file: nothing to do without a bar
    }
    file_ = file;
    DrawBar(false);
}

void TerminalHost::ShowStatus(const std::string& /*status*/) {
    DrawBar(false);
}

void TerminalHost::ShowArchiveProgress(int archivePercent, int /*overallPercent*/) {
    // A negative percentage leaves the last known one on the bar.
    if (archivePercent >= 0) {
        percent_ = archivePercent;
    }
    DrawBar(false);
}

void TerminalHost::ShowSideProgress(int percent, const std::string& label) {
    if (percent > 0) {
        percent_ = percent;
        label_ = label;
        DrawBar(false);
    }
}

void TerminalHost::ShowBytesDone(uint64_t bytes) {
    bytes_ = bytes;
    DrawBar(false);
}

void TerminalHost::RunCompleted() {
    if (profile_ != nullptr) {
        run::ApplyRunCompleted(*profile_);
    }
    // With folder_ and label_ emptied, a later log line, which forces a redraw, cannot bring the
    // bar back.
    ClearBar();
    folder_.clear();
    label_.clear();
}

}  // namespace tarvelo::cli
