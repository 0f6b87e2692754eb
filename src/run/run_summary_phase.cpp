// RunDriver, the run's summary: each entry as it ended, then the whole run, written beside the
// log at the completion (or alone, for a run that did not start).
#include "platform/platform.h"
#include "run/exit_codes.h"
#include "run/run_driver.h"
#include "run/run_summary.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

// The message of a time-stamped log line ("hh:nn:ss message"); other lines as they are.
std::string MessageOf(const std::string& line) {
    if (line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ') {
        return line.substr(9);
    }
    return line;
}

std::vector<std::string> ErrorLines(const std::vector<LogEntry>& lines, size_t from) {
    std::vector<std::string> errors;
    for (size_t i = from; i < lines.size(); ++i) {
        std::string message = MessageOf(lines[i].text);
        if (message.rfind("[Error]", 0) == 0) {
            errors.push_back(std::move(message));
        }
    }
    return errors;
}

}  // namespace

void RunDriver::NoteEntrySummary(size_t row, const std::string& archivePath, size_t firstLine) {
    EntrySummary entry;
    entry.folder = profile_.Entries[row].Folder;
    entry.archive = archivePath;
    entry.files = static_cast<int>(archived_.size());
    for (const ArchivedFile& file : archived_) {
        entry.bytesIn += file.state.size;
    }
    if (archiveCreated_) {
        if (const auto info = platform::GetFileInfo(archivePath)) {
            entry.bytesOut = info->size;
        }
    }
    entry.errors = ErrorLines(log_.Lines(), firstLine);
    const bool complete = archiveCreated_ && !archiveIncomplete_ && entry.errors.empty();
    entry.result = complete ? kResultSuccess : stopRequested_ ? kResultStopped : kResultErrors;
    entrySummaries_.push_back(std::move(entry));
}

void RunDriver::NoteEntryNotStarted(size_t row, const std::string& archivePath) {
    EntrySummary entry;
    entry.folder = profile_.Entries[row].Folder;
    entry.archive = archivePath;
    entry.result = kResultNotStarted;
    entrySummaries_.push_back(std::move(entry));
}

RunSummary RunDriver::Summarize() const {
    RunSummary summary;
    summary.profile = profile_.CurrentProfile;
    summary.start = state_.RunStartTime;
    summary.end = Now();
    summary.errorCount = state_.ErrorCount;
    summary.exitCode = RunExitCode(state_.ErrorCount);
    summary.result = stopRequested_          ? kResultStopped
                     : state_.ErrorCount > 0 ? kResultErrors
                                             : kResultSuccess;
    summary.errors = ErrorLines(log_.Lines(), 0);
    summary.entries = entrySummaries_;
    // A test that failed makes its entry's archive no backup to count on.
    for (EntrySummary& entry : summary.entries) {
        if (failedVerifications_.count(entry.archive) != 0) {
            entry.verified = "failed";
            entry.errors.push_back("[Error] Verification failed on " + entry.archive);
            if (entry.result == kResultSuccess) {
                entry.result = kResultErrors;
            }
        } else if (verifiedArchives_.count(entry.archive) != 0) {
            entry.verified = "passed";
        }
    }
    summary.mailLog = mailLogResult_;
    summary.mailArchives = mailArchivesResult_;
    if (!profile_.Options.UploadToFTP) {
        summary.upload = "off";
    } else if (!uploadAttempted_) {
        summary.upload = "skipped";
    } else if (state_.FtpErrorCount > 0) {
        summary.upload = stopRequested_ ? kResultStopped : "failed";
    } else {
        summary.upload = "done";
    }
    return summary;
}

void RunDriver::WriteSummary(const std::string& logPath) {
    const std::string path = SummaryPathForLog(logPath);
    std::string error;
    summary_ = Summarize();
    if (WriteRunSummary(path, summary_, error)) {
        summaryFilePath_ = path;
        return;
    }
    log_.LogLine("[Error] " + error);
    ++state_.ErrorCount;
    summary_ = Summarize();
    // The saved log must tell it too.
    if (!logFilePath_.empty()) {
        std::string ignored;
        log_.SaveToFile(logFilePath_, ignored);
    }
}

void RunDriver::WriteNotStartedSummary(const std::string& why) {
    RunSummary summary;
    summary.profile = profile_.CurrentProfile;
    summary.start = Now();
    summary.end = summary.start;
    summary.result = kResultNotStarted;
    summary.exitCode = kExitNotStarted;
    if (!why.empty()) {
        summary.errors.push_back(why);
    }
    summary_ = summary;
    const std::string path = SummaryPathForLog(LogPathNow());
    // Never in place of the summary of a run that did take place in the same minute; never
    // under a name that a check refused (a date format holding a control character).
    if (util::HasControlCharacter(path) || platform::FileExists(path)) {
        return;
    }
    std::string error;
    if (WriteRunSummary(path, summary, error)) {
        summaryFilePath_ = path;
    }
    // A run that did not start has no log to tell a failed summary in; its box has been shown.
}

}  // namespace tarvelo::run
