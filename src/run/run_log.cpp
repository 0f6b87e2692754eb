// RunLog: the run's log lines (plain, time-stamped, banners), their colours and the log file.
#include "run/run_log.h"

#include "util/ascii_case.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/platform.h"

namespace tarvelo::run {

LogColour LogColourFor(const std::string& message) {
    const std::string upper = util::AsciiUpper(message);
    if (upper.find("WARNING") != std::string::npos) {
        return LogColour::WhiteOnBlue;
    }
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
    if (pump_) {
        pump_();
    } else {
        host_.Pump();
    }
}

void RunLog::LogBanner(const std::string& title) {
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
    // A log may name servers, users and folders and is e-mailed as it is: owner-only, from a
    // temporary file created with that mode (and keeping it when renamed into place).
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string temp = platform::CreateTempFile(folder, ".tarvelo");
    if (temp.empty()) {
        error = "Unable to write log file \"" + path + "\" (" + std::strerror(errno) + ")";
        return false;
    }
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "Unable to write log file \"" + path + "\" (" + std::strerror(errno) + ")";
            std::remove(temp.c_str());
            return false;
        }
        out << Text();
        out.flush();
        if (!out) {
            error = "Unable to write log file \"" + path + "\" (" + std::strerror(errno) + ")";
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (!platform::RenameReplace(temp, path)) {
        error = "Unable to write log file \"" + path + "\" (" + std::strerror(errno) + ")";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void RunLog::Append(LogEntry entry) {
    lines_.push_back(entry);
    host_.LogAppended(lines_.back());
}

}  // namespace tarvelo::run
