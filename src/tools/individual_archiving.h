// Individual-file archiving: every file of a folder into a ZIP archive of its own, next to the
// file or in a mirror of the folder tree; each archive tested, and the sources deleted on request
// only when every archive tested good and still holds its file as it is on disk.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::tools {

struct IndividualRequest {
    std::string source;         // the folder whose files are archived
    std::string archiveFolder;  // where the mirrored archives go (unused with sameFolder)
    bool subFolders = false;
    bool deleteSource = false;
    bool sameFolder = false;  // each archive next to its file
};

// The checks before anything is listed, in the order they are made.
enum class IndividualCheck {
    Ok,
    NoSource,             // "Source folder not selected."
    SourceMissing,        // "The source folder does not exist."
    NoArchiveFolder,      // "Archive folder not selected."
    ArchiveFolderMissing  // a question: "The archive folder does not exist, create it?"
};
IndividualCheck CheckIndividualRequest(const IndividualRequest& request);
// The warning or question of a check (empty for Ok).
std::string CheckText(IndividualCheck check);

inline constexpr const char* kFolderNotCreated = "The folder could not be created";
inline constexpr const char* kNoFilesFound =
    "No files found to archive (all files may already be archived)";
inline constexpr const char* kArchivesExist =
    "One or more archives already exist. Select a different archive folder.";
// "%d files found. Do you want to continue?"
std::string FilesFoundQuestion(size_t count);

// The regular files of the source folder (and of the folders below it with subFolders), hidden
// ones included, in name order, folder by folder; symbolic links are not followed. With
// deleteSource, files ending in ".zip" (any letter case) are left out.
std::vector<std::string> ListFilesToArchive(const IndividualRequest& request);

// The archive of `file`: the file's path + ".zip" next to it, or the archive folder + the file's
// path below the source folder + ".zip".
std::string IndividualArchiveName(const IndividualRequest& request, const std::string& file);
std::vector<std::string> IndividualArchiveNames(const IndividualRequest& request,
                                                const std::vector<std::string>& files);
// True when any of `archives` already exists (as a file or anything else).
bool AnyArchiveExists(const std::vector<std::string>& archives);

// The whole-run bar after item `index` of `count`: index * 100 / (count - 1), rounded; 100 for a
// single item.
int OverallPercent(size_t index, size_t count);

// What a run shows while it works; called on the thread that runs it.
class IndividualHost {
  public:
    virtual ~IndividualHost() = default;
    virtual void Line(const std::string& text) = 0;
    virtual void CurrentPercent(int percent) = 0;
    virtual void AllPercent(int percent) = 0;
};

enum class IndividualOutcome {
    Aborted,             // "Aborted"
    VerificationFailed,  // "Verification failed on one or more files"
    DeletingFailed,      // "Deleting failed on one or more files"
    Completed            // "Operation completed successfully"
};
std::string OutcomeText(IndividualOutcome outcome);

// Archives `files[i]` into `archives[i]`, tests every archive and, with deleteSource and every
// test good, deletes each source that is still as it was read. `stop` is looked at between files.
// Writes the progress lines, the outcome's line last.
IndividualOutcome RunIndividualArchiving(const IndividualRequest& request,
                                         const std::vector<std::string>& files,
                                         const std::vector<std::string>& archives,
                                         IndividualHost& host, const std::atomic<bool>& stop);

}  // namespace tarvelo::tools
