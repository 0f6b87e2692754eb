// The texts of the desktop notice at the end of a run.
#include "run/run_notice.h"

#include "system/desktop_notification.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

// The profile as a user calls it: its file name without the folder and the extension.
std::string ProfileName(const std::string& path) {
    std::string name = util::ExtractLastFolderName(path);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? std::string("(untitled)") : name;
}

std::string LogPart(const std::string& logPath) {
    return logPath.empty() ? std::string() : "Log: " + logPath;
}

}  // namespace

std::optional<RunNotice> NoticeForRun(const RunSummary& summary, const std::string& logPath,
                                      bool notifyOnSuccess) {
    const std::string name = ProfileName(summary.profile);
    RunNotice notice;
    if (summary.result == kResultNotStarted) {
        notice.summary = "Backup of " + name + " did not start";
        notice.body = summary.errors.empty() ? std::string() : summary.errors.front();
    } else if (summary.result == kResultStopped) {
        notice.summary = "Backup of " + name + " was stopped";
        notice.body = LogPart(logPath);
    } else if (summary.result == kResultErrors || summary.errorCount > 0) {
        notice.summary = "Backup of " + name + " failed";
        notice.body = std::to_string(summary.errorCount) +
                      (summary.errorCount == 1 ? " error" : " errors") +
                      (logPath.empty() ? "" : ". " + LogPart(logPath));
    } else if (notifyOnSuccess) {
        notice.summary = "Backup of " + name + " completed";
        notice.body = LogPart(logPath);
    } else {
        return std::nullopt;
    }
    return notice;
}

void TellDesktop(RunSummary summary, bool started, const std::string& profilePath,
                 const std::string& logPath, bool notifyOnSuccess) {
    if (!started)
        summary.result = kResultNotStarted;
    summary.profile = profilePath;
    if (const auto notice = NoticeForRun(summary, logPath, notifyOnSuccess))
        system::NotifyDesktop(notice->summary, notice->body);
}

}  // namespace tarvelo::run
