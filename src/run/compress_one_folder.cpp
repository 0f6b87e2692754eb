// RunDriver, archiving one folder: the folder header and the external archivers.
#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/archiver_command_line.h"
#include "run/process_runner.h"
#include "run/run_driver.h"
#include "run/run_texts.h"
#include "util/path_utils.h"
#include "util/text_format.h"

namespace tarvelo::run {

namespace {

using util::Trim;

}  // namespace

void RunDriver::WriteFolderHeader(const FolderEntry& entry, const std::string& archivePath,
                                  const std::string& attributes) {
    log_.Plain();
    log_.LogBanner(util::AddTrailingBackslash(entry.Folder));
    log_.LogLine("Archive name: " + archivePath);
    for (const std::string& mask : FileMaskToSL(Trim(entry.FileMask))) {
        log_.LogLine("Include mask: " + mask);
    }
    for (const std::string& mask : FileMaskToSL(Trim(entry.ExcludeMask))) {
        log_.LogLine("Exclude mask: " + mask);
    }
    if (!attributes.empty()) {
        log_.LogLine("Attributes: " + attributes);
    }
}

void RunDriver::CompressOneFolder(size_t row, const std::string& archivePath) {
    FolderEntry& entry = profile_.Entries[row];
    const bool builtIn = profile_.Options.ArchiveFormat == kFormatBuiltInZip;
    // A folder that is not there, or that this user may not list, is an error of the run,
    // whichever archiver: an archive made of nothing would pass for a backup. An archive of an
    // earlier run is left as it is.
    std::string failure;
    if (!platform::FolderExists(entry.Folder)) {
        failure = "[Error] Source folder \"" + entry.Folder + "\" does not exist";
    } else if (!platform::FolderReadable(entry.Folder)) {
        failure = "[Error] Unable to read folder " + util::AddTrailingBackslash(entry.Folder);
    }
    if (!failure.empty()) {
        WriteFolderHeader(entry, archivePath, builtIn ? entry.Attributes : "N/A");
        log_.LogLine(failure);
        ++state_.ErrorCount;
        ++state_.FolderNumber;
        if (builtIn) {
            entry.LastSuccess = "Error";
            ReportEntryFinished(row);
        }
        return;
    }
    if (builtIn) {
        CompressBuiltIn(row, archivePath);
    } else {
        CompressExternal(entry, archivePath);
    }
}

void RunDriver::NoteArchiveCreated(const std::string& archivePath) {
    state_.AddCreatedArchive(archivePath);
    archiveCreated_ = true;
}

void RunDriver::CompressExternal(FolderEntry& entry, const std::string& archivePath) {
    WriteFolderHeader(entry, archivePath, "N/A");
    host_.ShowFolder(entry.Folder, archivePath);
    host_.ShowStatus("N/A");
    host_.ShowCounter("N/A");

    const ExternalArchiverSetting archiver = ExternalArchiverFor(profile_.Options, settings_);
    ArchiverCall call;
    call.kind = static_cast<ArchiverKind>(profile_.Options.ArchiveFormat);
    call.program = archiver.path;
    call.parameters = archiver.parameters;
    call.alwaysFullPath = profile_.Options.AlwaysSaveAbsolutePath;
    call.folder = entry.Folder;
    call.archivePath = archivePath;
    call.includeMasks = FileMaskToSL(entry.FileMask);
    call.excludeMasks = FileMaskToSL(entry.ExcludeMask);
    const ArchiverCommand command = BuildArchiverCommand(call);

    log_.LogLine("Executing: " + command.logLine);
    ++state_.FolderNumber;
    host_.UpdateWaitWindow("Processing " + std::to_string(state_.FolderNumber) + " of " +
                               std::to_string(state_.ActiveCount) + " folders",
                           state_.FolderNumber * 100 / state_.ActiveCount);

    // Only an archive this run wrote counts: one left by an earlier run looks the same.
    const platform::FileIdentity before = platform::GetFileIdentity(archivePath);
    const auto priority = static_cast<platform::PriorityClass>(profile_.Options.CPUPriority);
    const ArchiverProcessResult result =
        RunArchiverProcess(command.arguments, command.workingFolder, priority, [this] {
            PollStop();
            return !state_.AbortRequested;
        });
    if (!result.started) {
        // The run goes on with the next entry; the wait window is closed after the loop.
        log_.LogLine("[Error] Unable to start the archiver (" + result.errorText + ")");
        ++state_.ErrorCount;
        return;
    }
    const platform::FileIdentity after = platform::GetFileIdentity(archivePath);
    const bool written = after.exists && !(after == before);
    const std::string name = ArchiverDisplayName(call.kind);
    if (result.stopped) {
        log_.LogLine("[Error] Archive creation aborted");
        ++state_.ErrorCount;
        RemoveUnfinishedArchive(archivePath, before.exists, written);
        return;
    }
    log_.LogLine("Return code: " + std::to_string(result.exitCode));
    const ArchiverExit verdict = ClassifyExitCode(call.kind, result.exitCode);
    if (verdict == ArchiverExit::Failure) {
        log_.LogLine("[Error] Archive creation failed: " + name + " ended with exit code " +
                     std::to_string(result.exitCode));
        RemoveUnfinishedArchive(archivePath, before.exists, written);
        host_.ShowWaitWindow(false);
        host_.ShowError(kExternalAbortMessage);
        ++state_.ErrorCount;
        state_.AbortRequested = true;
        return;
    }
    if (verdict == ArchiverExit::Warnings) {
        // Typically files it could not read: the archive lacks them, so the run is not a
        // complete success, and the folder is not emptied.
        log_.LogLine("[Warning] " + name + " reported warnings (exit code 1), files may be " +
                     "missing from the archive");
        ++state_.ErrorCount;
        archiveIncomplete_ = true;
    }
    if (!after.exists) {
        log_.LogLine("[Error] Archive does not exist");
        ++state_.ErrorCount;
    } else if (!written) {
        log_.LogLine("[Error] Archive was not written by this run: " + archivePath);
        ++state_.ErrorCount;
    } else {
        log_.LogLine("Archive successfully created");
        NoteArchiveCreated(archivePath);
    }
}

void RunDriver::RemoveUnfinishedArchive(const std::string& archivePath, bool existedBefore,
                                        bool written) {
    // A file this run began and did not finish would pass for a backup; one that was there
    // before the run is not ours to remove.
    if (existedBefore || !written) {
        return;
    }
    if (platform::DeleteFile(archivePath)) {
        log_.LogLine("Removed unfinished archive " + archivePath);
    } else {
        log_.LogLine("[Warning] Unfinished archive " + archivePath + " could not be removed");
    }
}

}  // namespace tarvelo::run
