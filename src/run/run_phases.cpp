// RunDriver, the archiving phases: run header, services, clear files, baseline question, the
// entry loop and the close of archiving.
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/archiver_command_line.h"
#include "run/clear_files_step.h"
#include "run/external_archiver_setting.h"
#include "run/run_driver.h"
#include "run/run_questions.h"
#include "run/run_texts.h"
#include "run/service_phases.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') {
        return path;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

void RunDriver::BeginRun() {
    statusClock_.Reset();
    shownOverall_ = -1;
    state_.Running = true;
    state_.Uploading = false;
    state_.AbortRequested = false;
    state_.ErrorCount = 0;
    state_.FtpErrorCount = 0;
    stopPending_ = false;
    stopRequested_ = false;
    entrySummaries_.clear();
    failedVerifications_.clear();
    mailLogResult_ = profile_.Options.SendEMail ? "failed" : "off";
    mailArchivesResult_ = profile_.Options.MailArchives ? "skipped" : "off";
    uploadAttempted_ = false;
    host_.RunStarted();
    host_.SetStopEnabled(true);

    log_.Clear();
    log_.Plain("Using profile: " + profile_.CurrentProfile);
    log_.Plain("Folders selected: " + std::to_string(state_.ActiveCount) + " of " +
               std::to_string(profile_.Entries.size()));
    log_.Plain("Archiver: " +
               ArchiverDisplayName(static_cast<ArchiverKind>(profile_.Options.ArchiveFormat)));
    state_.RunStartTime = Now();
    log_.Plain("Started at: " + DefaultDateTimeText(state_.RunStartTime));
    // Questions of the checks came before the log began.
    for (const std::string& note : validationNotes_) {
        log_.LogLine(note);
    }
    validationNotes_.clear();
    host_.ShowPriority(platform::GetThreadPriority(workThread_));
}

std::string RunDriver::ArchiveExtension() const {
    if (profile_.Options.ArchiveFormat == kFormatBuiltInZip) {
        return ".zip";
    }
    return std::string(".").append(ExternalArchiverFor(profile_.Options, settings_).format);
}

std::string RunDriver::ArchiveFileName(const FolderEntry& entry) {
    std::string name = entry.ArchiveName;
    if (profile_.Options.AppendDateTime) {
        // The stamp joins the name before ConvertFileName, so the name rules cover both, while the
        // extension is added afterwards and stays as it is. Validate fixes the stamp once, so a
        // name built twice in a run comes out the same.
        name += " " + state_.NameDateStamp;
    }
    return ConvertFileName(name, nameRules_) + ArchiveExtension();
}

std::string RunDriver::ArchivePathFor(const FolderEntry& entry) {
    // Resolved once, for every archiver: an external one starts in the source folder and would
    // put a relative destination inside it.
    return AbsolutePath(util::AddTrailingBackslash(ExpandDestination(entry.DestinationFolder)) +
                        ArchiveFileName(entry));
}

void RunDriver::ArchiveEntries() {
    state_.FolderNumber = 0;
    progress_.ArchiveProgress(0, 0, true);

    if (profile_.ClearFiles) {
        ApplyClearFilesRules(profile_.ClearFileRules, log_, host_, Now());
    }
    state_.BaselineRun = false;
    if (incrementalCount_ > 0) {
        state_.BaselineRun = AskQuestion(
            host_, log_,
            "One or more folders are set to archive incrementally. Do you want to create a "
            "baseline archive now? This option is recommended the first time the incremental "
            "option is used. Creating a baseline archive does not exclude files without the "
            "archive attribute but will remove the archive attribute of files that have the "
            "attribute set.",
            false);
        if (state_.BaselineRun) {
            log_.LogLine("Baseline archive will be created");
        }
    }
    state_.CreatedArchives.clear();
    entryArchives_.assign(profile_.Entries.size(), std::string());
    entryArchived_.assign(profile_.Entries.size(), {});
    verifiedArchives_.clear();
    encryption_ = ResolveArchivePassword(profile_.Options);
    if (EncryptionNotApplied(profile_.Options)) {
        log_.LogLine(std::string("[Warning] ") + kEncryptionNotAppliedMessage);
    }

    const bool external = profile_.Options.ArchiveFormat != kFormatBuiltInZip;
    if (external) {
        host_.ShowWaitWindow(true);
    }
    const size_t count = profile_.Entries.size();
    bool stopped = false;
    for (size_t row = 0; row < count; ++row) {
        const FolderEntry& entry = profile_.Entries[row];
        const std::string archivePath = ArchivePathFor(entry);
        if (stopped) {
            if (entry.Active) {
                NoteEntryNotStarted(row, archivePath);
            }
            continue;
        }
        if (entry.Active) {
            const size_t firstLine = log_.Lines().size();
            archiveCreated_ = false;
            archiveIncomplete_ = false;
            archived_.clear();
            // What a run killed while writing here left behind (named after its process).
            for (const std::string& left :
                 platform::RemoveDeadProcessTempFiles(util::ExtractParentFolder(archivePath))) {
                log_.LogLine("Removed leftover temporary file " + left + " of an earlier run");
            }
            CompressOneFolder(row, archivePath);
            NoteEntrySummary(row, archivePath, firstLine);
            if (archiveCreated_ && !archiveIncomplete_) {
                entryArchives_[row] = archivePath;
                entryArchived_[row] = std::move(archived_);
            }
        }
        PollStop();
        stopped = state_.AbortRequested;
    }
    if (external) {
        host_.ShowWaitWindow(false);
    }
}

void RunDriver::FinishArchiving() {
    // Runs after an abort too, so services stopped for this run are not left down because of it.
    // Only those named in both lists are started.
    RestartServicesPhase(*services_, profile_.RestartServices, state_.StoppedServices, log_, host_,
                         state_.ErrorCount);
    log_.Plain();
    log_.LogLine(state_.AbortRequested ? "[Warning] Task aborted" : "All folders archived");
    progress_.ArchiveProgress(100, 100, true);
    progress_.SideProgress(0, kVerificationLabel, true);
}

}  // namespace tarvelo::run
