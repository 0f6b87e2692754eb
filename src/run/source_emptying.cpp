// RunDriver, emptying and deleting the source folders after a run, and the rules that keep
// everything not safely archived: only a folder whose own archive was made complete (and,
// with verification, passed its test) is emptied, only of the files its masks selected, and a
// destination inside it is kept whole.
#include "run/source_emptying.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/run_driver.h"
#include "util/folder_walk.h"
#include "util/path_utils.h"
#include "zip/zip_mask.h"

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

constexpr uint32_t kEveryItem = platform::faHidden | platform::faSysFile | platform::faReadOnly |
                                platform::faArchive | platform::faDirectory;

bool IsLink(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_symlink(path, error);
}

// Deletes the files of `folder` that `selection` takes; symbolic links are never archived and
// stay. Returns the number deleted.
int DeleteSelectedFiles(const std::string& folder, const MaskSelection& selection) {
    std::vector<platform::FileInfo> items;
    platform::ListDirectory(folder, kEveryItem & ~platform::faDirectory, items);
    int deleted = 0;
    for (const platform::FileInfo& item : items) {
        const std::string path = util::JoinPath(folder, item.name);
        if (item.IsDirectory() || IsLink(path) || !selection.Takes(path, item.name)) {
            continue;
        }
        platform::SetFileAttributes(path, platform::faNormal);
        if (platform::DeleteFile(path)) {
            ++deleted;
        }
    }
    return deleted;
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

MaskSelection::MaskSelection(const std::string& root, const std::string& fileMask,
                             const std::string& excludeMask)
    : root_(util::RemoveTrailingBackslash(root)) {
    for (const std::string& mask : FileMaskToSL(fileMask)) {
        if (mask.empty()) {
            continue;
        }
        if (mask.find('/') != std::string::npos || mask[0] == '|' || mask[0] == '>') {
            understood_ = false;
        }
        include_.push_back(mask == "*.*" ? "*" : mask);
    }
    for (const std::string& mask : FileMaskToSL(excludeMask)) {
        if (!mask.empty()) {
            exclude_.push_back(mask);
        }
    }
}

bool MaskSelection::Takes(const std::string& path, const std::string& name) const {
    for (const std::string& mask : exclude_) {
        if (zip::MatchMask(mask, mask.find('/') != std::string::npos ? path : name)) {
            return false;
        }
    }
    // As the writer's walk does: a name without an extension is matched with a dot appended,
    // and a mask without wildcards names one file directly in the root.
    const std::string dotted = name.find('.') == std::string::npos ? name + "." : name;
    for (const std::string& mask : include_) {
        if (zip::HasWildcards(mask) ? zip::MatchMask(mask, dotted)
                                    : path == util::JoinPath(root_, mask)) {
            return true;
        }
    }
    return false;
}

std::string RunDriver::WhyNotEmptied(size_t row) const {
    const FolderEntry& entry = profile_.Entries[row];
    if (row >= entryArchives_.size() || entryArchives_[row].empty()) {
        return "its archive was not created with every file";
    }
    const bool verifying =
        profile_.Options.VerifyArchives && profile_.Options.ArchiveFormat == kFormatBuiltInZip;
    if (verifying && verifiedArchives_.count(entryArchives_[row]) == 0) {
        return "its archive did not pass verification";
    }
    if (!entry.Attributes.empty()) {
        return "its attribute filter leaves files out of the archive";
    }
    if (!MaskSelection(entry.Folder, entry.FileMask, entry.ExcludeMask).Understood()) {
        return "its include masks name folders";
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
        const MaskSelection selection(entry.Folder, entry.FileMask, entry.ExcludeMask);
        std::vector<std::string> folders;
        util::ListFolderTree(entry.Folder, folders);
        for (const std::string& folder : folders) {
            if (IsKept(tree.Resolve(folder), kept)) {
                continue;
            }
            const int deleted = DeleteSelectedFiles(folder, selection);
            if (deleted > 0) {
                log_.LogLine("Deleting " + util::JoinPath(folder, "*.*") + " (" +
                             std::to_string(deleted) + " files deleted)");
            }
            PollStop();
        }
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
