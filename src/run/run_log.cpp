// RunLog: the run's log lines (plain, time-stamped, banners), their colours and the log file.
#include "run/run_log.h"

#include "util/ascii_case.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "run/private_file.h"

namespace tarvelo::run {

// Keeps a run's log as a list of text and colour pairs and hands each one to the host as it
// arrives. Plain, LogLine and LogBanner all end in Append, which stores the entry before it tells
// the host; LogLine also adds the time, picks a colour from the message and then pumps. Text joins
// the stored lines, and SaveToFile writes that text beside the target and renames it over the
// target.
LogColour LogColourFor(const std::string& message) {
    const std::string upper = util::AsciiUpper(message);
    if (upper.find("WARNING") != std::string::npos) {
        return LogColour::WhiteOnBlue;
    }
    // The words match anywhere, even inside longer ones: "2 errors" becomes "2 ERRORS" and is red.
    for (const char* word : {"ERROR", "FAILED", "FAILURE"}) {
        if (upper.find(word) != std::string::npos) {
            return LogColour::WhiteOnRed;
        }
    }
    return LogColour::Normal;
}

std::string LogTimeText(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

RunLog::RunLog(RunHost& host, TimeSource now) : host_(host), now_(std::move(now)) {
    // An empty std::function throws when called, so the default nullptr is replaced by the system
    // clock before LogLine can use it.
    if (!now_) {
        now_ = [] { return std::time(nullptr); };
    }
}

void RunLog::Clear() {
    lines_.clear();
    host_.LogCleared();
}

void RunLog::Plain(const std::string& text) {
    Append({text, LogColour::Normal});
}

void RunLog::LogLine(const std::string& message) {
    Append({LogTimeText(now_()) + " " + message, LogColourFor(message)});
    // A pump that was set replaces the host's Pump for these lines; it is not called in addition
    // to it.
    if (pump_) {
        pump_();
    } else {
        host_.Pump();
    }
}

void RunLog::LogBanner(const std::string& title) {
    // Two more than the title, for the bars at its sides: "Done" gets 6 dashes, as long as
    // "|Done|".
    const std::string dashes(title.size() + 2, '-');
    Plain(dashes);
    Plain("|" + title + "|");
    Plain(dashes);
}

std::string RunLog::Text() const {
    std::string text;
    for (const LogEntry& line : lines_) {
        text += line.text;
        text += "\r\n";
    }
    return text;
}

bool RunLog::SaveToFile(const std::string& path, std::string& error) const {
    // A log may name servers, users and folders and is e-mailed as it is: owner-only.
    if (!WritePrivateFile(path, Text())) {
        error = "Unable to write log file \"" + path + "\" (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

void RunLog::Append(LogEntry entry) {
    lines_.push_back(entry);
    host_.LogAppended(lines_.back());
}

}  // namespace tarvelo::run
