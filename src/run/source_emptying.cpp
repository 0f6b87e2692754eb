// RunDriver, emptying and deleting the source folders after a run, and the rules that keep
// everything not safely archived: only a folder whose own archive was made complete (and,
// with verification, passed its test) is emptied, only of the files that archive holds and only
// while each is as it was archived, and a destination inside it is kept whole.
#include "run/source_emptying.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <system_error>

#include "platform/platform.h"
#include "run/run_driver.h"
#include "util/folder_walk.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

bool StartsBelow(const std::string& inner, const std::string& outer) {
    if (outer == "/") {
        return inner.size() > 1 && inner[0] == '/';
    }
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == '/';
}

// True when `folder` (resolved) is one of `kept` or lies below one of them.
bool IsKept(const std::string& folder, const std::vector<std::string>& kept) {
    for (const std::string& k : kept) {
        if (folder == k || StartsBelow(folder, k)) {
            return true;
        }
    }
    return false;
}

// Paths below a source folder as written by the user, mapped to their resolved form by
// replacing the folder's own spelling: one resolution per source instead of one per folder.
class ResolvedTree {
  public:
    explicit ResolvedTree(const std::string& folder)
        : base_(util::RemoveTrailingBackslash(folder)), resolved_(ResolvedFolder(folder)) {}

    std::string Resolve(const std::string& path) const {
        std::string rest = path.size() > base_.size() ? path.substr(base_.size()) : "";
        while (!rest.empty() && rest.back() == '/') {
            rest.pop_back();
        }
        return resolved_ == "/" && !rest.empty() ? rest : resolved_ + rest;
    }
    const std::string& Root() const { return resolved_; }

  private:
    std::string base_;
    std::string resolved_;
};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
}

// Deletes the files of an archive that are still as they were archived; any other stays, with a
// warning. Symbolic links and special files are never archived and so never listed here.
void DeleteArchivedFiles(const std::vector<ArchivedFile>& files, const ResolvedTree& tree,
                         const std::vector<std::string>& kept, RunLog& log,
                         const std::function<void()>& poll) {
    // Counted per folder, in the order the folders first come: the list follows the writer's
    // walk, which may come back to a folder after a sub-folder.
    std::vector<std::pair<std::string, int>> deleted;
    std::map<std::string, size_t> folderIndex;
    for (const ArchivedFile& file : files) {
        const std::string parent = FolderOf(file.path);
        auto [at, added] = folderIndex.emplace(parent, deleted.size());
        if (added) {
            deleted.emplace_back(parent, 0);
            poll();
        }
        if (IsKept(tree.Resolve(parent), kept)) {
            continue;
        }
        const std::optional<platform::ArchivedState> now =
            platform::CurrentArchivedState(file.path);
        if (!now && !platform::GetLinkInfo(file.path)) {
            continue;  // gone already
        }
        if (!now || !(*now == file.state)) {
            log.LogLine("[Warning] Not deleting " + file.path + ": changed since it was archived");
            continue;
        }
        platform::SetFileAttributes(file.path, platform::faNormal);
        if (platform::DeleteFile(file.path)) {
            ++deleted[at->second].second;
        }
    }
    for (const auto& [folder, count] : deleted) {
        if (count > 0) {
            log.LogLine("Deleting " + util::JoinPath(folder, "*.*") + " (" + std::to_string(count) +
                        " files deleted)");
        }
    }
}

// Removes the folders of an emptied tree from the bottom up. A folder that still holds something
// (a kept destination, files the masks left out, links) stays; `failedPath` gets the first folder
// that could not be removed for another reason.
bool RemoveEmptiedFolders(const std::vector<std::string>& folders, const ResolvedTree& tree,
                          const std::vector<std::string>& kept, std::string& failedPath) {
    bool allRemoved = true;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (IsKept(tree.Resolve(*it), kept)) {
            allRemoved = false;
            continue;
        }
        if (!platform::RemoveFolder(*it)) {
            allRemoved = false;
            if (errno != ENOTEMPTY && errno != EEXIST && failedPath.empty()) {
                failedPath = *it;
            }
        }
    }
    return allRemoved;
}

}  // namespace

std::string ResolvedFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
    if (error) {
        resolved = std::filesystem::path(folder).lexically_normal();
    }
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    const std::string in = ResolvedFolder(inner);
    const std::string out = ResolvedFolder(outer);
    return in == out || StartsBelow(in, out);
}

std::vector<std::string> DestinationsInside(const std::string& source,
                                            const std::vector<std::string>& destinations) {
    const std::string root = ResolvedFolder(source);
    std::vector<std::string> inside;
    for (const std::string& destination : destinations) {
        const std::string resolved = ResolvedFolder(destination);
        if (resolved == root || StartsBelow(resolved, root)) {
            inside.push_back(resolved);
        }
    }
    return inside;
}

std::string RunDriver::WhyNotEmptied(size_t row) const {
    if (row >= entryArchives_.size() || entryArchives_[row].empty()) {
        return "its archive was not created with every file";
    }
    const bool verifying =
        profile_.Options.VerifyArchives && profile_.Options.ArchiveFormat == kFormatBuiltInZip;
    if (verifying && verifiedArchives_.count(entryArchives_[row]) == 0) {
        return "its archive did not pass verification";
    }
    if (row >= entryArchived_.size()) {
        return "its archive was not created with every file";
    }
    if (profile_.Options.ArchiveFormat != kFormatBuiltInZip &&
        !ReadsListFile(static_cast<ArchiverKind>(profile_.Options.ArchiveFormat))) {
        return "its archiver is given masks, not the list of files to archive";
    }
    return {};
}

void RunDriver::EmptySourceFolders() {
    const ProfileOptions& options = profile_.Options;
    if (!options.EmptyFolders || state_.AbortRequested ||
        (options.DeleteOnlyIfSuccessful && state_.ErrorCount != 0)) {
        return;
    }
    std::vector<std::string> destinations;
    for (const FolderEntry& entry : profile_.Entries) {
        destinations.push_back(ExpandDestination(entry.DestinationFolder));
    }
    log_.Plain();
    std::vector<size_t> emptied;
    for (size_t row = 0; row < profile_.Entries.size(); ++row) {
        const FolderEntry& entry = profile_.Entries[row];
        if (!entry.Active) {
            continue;
        }
        // Whatever the options say, a folder keeps every file that may exist nowhere else.
        const std::string reason = WhyNotEmptied(row);
        if (!reason.empty()) {
            log_.LogLine("[Warning] Not emptying " + entry.Folder + ": " + reason);
            continue;
        }
        emptied.push_back(row);
        const ResolvedTree tree(entry.Folder);
        const std::vector<std::string> kept = DestinationsInside(tree.Root(), destinations);
        for (const std::string& folder : kept) {
            log_.LogLine("[Warning] Keeping " + folder + " in " + entry.Folder +
                         ": it is a destination of this run");
        }
        DeleteArchivedFiles(entryArchived_[row], tree, kept, log_, [this] { PollStop(); });
    }
    if (!options.DeleteFolders) {
        return;
    }
    for (size_t row : emptied) {
        const FolderEntry& entry = profile_.Entries[row];
        const ResolvedTree tree(entry.Folder);
        const std::vector<std::string> kept = DestinationsInside(tree.Root(), destinations);
        std::vector<std::string> folders;
        util::ListFolderTree(entry.Folder, folders);
        std::string failed;
        const bool removed = RemoveEmptiedFolders(folders, tree, kept, failed);
        if (!failed.empty()) {
            log_.LogLine("Error deleting folder " + entry.Folder + " (" +
                         util::ExtractLastFolderName(failed) + ")");
            ++state_.ErrorCount;
        } else if (!removed) {
            log_.LogLine(
                "[Warning] Kept folder " + entry.Folder + ": it holds " +
                (kept.empty() ? "files its archive does not" : "a destination of this run"));
        } else {
            log_.LogLine("Deleted folder " + entry.Folder);
        }
    }
}

}  // namespace tarvelo::run
