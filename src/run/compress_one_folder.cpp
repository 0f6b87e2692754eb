// RunDriver, archiving one folder: the folder header and the external archivers.
#include <exception>
#include <fstream>
#include <map>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/archiver_command_line.h"
#include "run/external_archiver_setting.h"
#include "run/process_runner.h"
#include "run/run_driver.h"
#include "run/run_texts.h"
#include "util/path_utils.h"
#include "util/text_format.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::run {

namespace {

using util::Trim;

// Removes the archiver's list file when the entry is done.
struct ListFileGuard {
    std::string path;
    ~ListFileGuard() {
        if (!path.empty()) {
            platform::DeleteTempFile(path);
            platform::UntrackTempFile(path);
        }
    }
};

// Stored name and size of each file entry of 7-Zip's technical listing ("l -slt"): the blocks
// after the line of dashes, each with "Path = ", "Size = " and, for a folder, "Folder = +" or
// attributes beginning with "D".
std::map<std::string, uint64_t> ParseTechnicalListing(const std::string& output) {
    std::map<std::string, uint64_t> entries;
    const size_t start = output.find("\n----------\n");
    if (start == std::string::npos) {
        return entries;
    }
    std::string path;
    std::string size;
    bool folder = false;
    auto flush = [&] {
        if (!path.empty() && !folder && !size.empty()) {
            entries[path] = std::strtoull(size.c_str(), nullptr, 10);
        }
        path.clear();
        size.clear();
        folder = false;
    };
    size_t at = start + 12;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) {
            end = output.size();
        }
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        at = end + 1;
        if (line.rfind("Path = ", 0) == 0) {
            flush();
            path = line.substr(7);
        } else if (line.rfind("Size = ", 0) == 0) {
            size = line.substr(7);
        } else if (line == "Folder = +" || line.rfind("Attributes = D", 0) == 0) {
            folder = true;
        }
    }
    flush();
    return entries;
}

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
    // The archiver gets the files our own selection chose, and what it holds afterwards is
    // confirmed against that list: masks, links and special files mean the same as with the
    // built-in writer.
    std::vector<ArchivedFile> selected;
    ListFileGuard listFile;
    if (ReadsListFile(call.kind)) {
        listFile.path = WriteArchiverList(entry, archivePath, call, selected);
        if (listFile.path.empty()) {
            ++state_.FolderNumber;
            return;
        }
        call.listFile = listFile.path;
    }
    const ArchiverCommand command = BuildArchiverCommand(call);

    log_.LogLine("Executing: " + command.logLine);
    ++state_.FolderNumber;
    host_.UpdateWaitWindow("Processing " + std::to_string(state_.FolderNumber) + " of " +
                               std::to_string(state_.ActiveCount) + " folders",
                           state_.FolderNumber * 100 / state_.ActiveCount);

    // Only an archive this run wrote counts: one left by an earlier run looks the same.
    const platform::FileIdentity before = platform::GetFileIdentity(archivePath);
    const platform::PriorityClass priority = profile_.Options.Priority();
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
        if (ReadsListFile(call.kind) && profile_.Options.EmptyFolders) {
            ConfirmArchived(call, selected);
            archived_ = std::move(selected);
        }
    }
}

std::string RunDriver::WriteArchiverList(const FolderEntry& entry, const std::string& archivePath,
                                         ArchiverCall& call, std::vector<ArchivedFile>& selected) {
    std::vector<zip::TSelectedFile> files;
    try {
        SetUpSelection(entry, archivePath);
        files = zip_->Select();
        zip_->FilesList.clear();
    } catch (const std::exception& e) {
        zip_->FilesList.clear();
        log_.LogLine("[Error] Unable to select the files of " + entry.Folder + ": " + e.what());
        ++state_.ErrorCount;
        return {};
    }
    const std::string path = platform::CreateTempFile("", "tarvelo-list-");
    if (path.empty()) {
        log_.LogLine("[Error] Unable to write the list of files for the archiver in " +
                     platform::TempFolder());
        ++state_.ErrorCount;
        return {};
    }
    platform::TrackTempFile(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const zip::TSelectedFile& file : files) {
        // A line of the list cannot hold a line break: such a file is left out, and kept.
        if (file.path.find_first_of("\r\n") != std::string::npos) {
            log_.LogLine("[Warning] Passed over " + file.path + ": its name holds a line break");
            archiveIncomplete_ = true;
            continue;
        }
        out << ListFileLine(call, file.path) << '\n';
        selected.push_back({file.path, file.identity});
    }
    out.close();
    if (!out) {
        log_.LogLine("[Error] Unable to write the list of files for the archiver: " + path);
        ++state_.ErrorCount;
        platform::DeleteTempFile(path);
        platform::UntrackTempFile(path);
        return {};
    }
    return path;
}

void RunDriver::ConfirmArchived(const ArchiverCall& call, std::vector<ArchivedFile>& selected) {
    // 7-Zip lists its own archives and those of WinRAR alike.
    std::string lister = call.program;
    if (call.kind != ArchiverKind::SevenZip) {
        lister = settings_.SevenZipPath.empty() ? std::string("7z") : settings_.SevenZipPath;
    }
    platform::ProcessOptions options;
    options.arguments = {lister, "l", "-slt", "-sccUTF-8", call.archivePath};
    options.captureOutput = true;
    const platform::ProcessResult listing = platform::RunProcess(options);
    const std::map<std::string, uint64_t> entries = listing.started && listing.exitCode == 0
                                                        ? ParseTechnicalListing(listing.output)
                                                        : std::map<std::string, uint64_t>();
    if (entries.empty() && !selected.empty()) {
        log_.LogLine("[Warning] The listing of " + call.archivePath +
                     " could not be read: its files are not confirmed");
        archiveIncomplete_ = true;
        selected.clear();
        return;
    }
    std::vector<ArchivedFile> confirmed;
    for (ArchivedFile& file : selected) {
        const std::string stored = ListFileLine(call, file.path);
        auto it = entries.find(stored);
        if (it == entries.end() && file.path.size() > 1) {
            it = entries.find(file.path.substr(1));  // stored with the whole path
        }
        if (it != entries.end() && it->second == file.state.size) {
            confirmed.push_back(std::move(file));
        }
    }
    selected = std::move(confirmed);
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
