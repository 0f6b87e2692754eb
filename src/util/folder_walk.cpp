// Walking, clearing and deleting folders on disk.
#include "util/folder_walk.h"

#include <deque>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "util/file_mask.h"
#include "util/path_utils.h"

namespace tarvelo::util {

namespace {

// Every attribute: directory searches here include hidden and system items.
constexpr uint32_t kAllItems = platform::faReadOnly | platform::faHidden | platform::faSysFile |
                               platform::faVolumeID | platform::faDirectory | platform::faArchive;

// The error_code overload does not throw for a file system error; a path that cannot be examined
// counts as no link.
bool IsSymbolicLink(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_symlink(path, error);
}

}  // namespace

void ListFolderTree(const std::string& root, std::vector<std::string>& folders) {
    folders.clear();
    // Taking folders from the front and adding their subfolders at the back gives the level order.
    // The root goes in without a link check; the folders found below it are tested.
    std::deque<std::string> queue{root};
    std::vector<platform::FileInfo> items;
    while (!queue.empty()) {
        std::string folder = std::move(queue.front());
        queue.pop_front();
        folders.push_back(folder);
        platform::ListDirectory(folder, kAllItems, items);
        for (const auto& item : items) {
            std::string path = JoinPath(folder, item.name);
            if (item.IsDirectory() && !IsSymbolicLink(path)) {
                queue.push_back(std::move(path));
            }
        }
    }
}

bool ClearFileAttributes(const std::string& folder) {
    std::vector<platform::FileInfo> items;
    platform::ListDirectory(folder, kAllItems & ~platform::faDirectory, items);
    for (const auto& item : items) {
        std::string path = JoinPath(folder, item.name);
        if (IsSymbolicLink(path)) {
            continue;
        }
        // Files handled before a failure keep their new attributes; nothing is rolled back.
        if (!platform::SetFileAttributes(path, platform::faNormal)) {
            return false;
        }
    }
    return true;
}

int DeleteMatchingFiles(const std::string& pathWithMask) {
    if (pathWithMask.empty()) {
        return 0;
    }
    std::string full = pathWithMask;
    // A relative path gets the current folder in front, so the search for the last delimiter below
    // finds one in every case.
    if (full[0] != kPathDelimiter) {
        std::error_code error;
        full = JoinPath(std::filesystem::current_path(error).string(), full);
    }
    size_t slash = full.rfind(kPathDelimiter);
    std::string folder = full.substr(0, slash + 1);
    std::string mask = full.substr(slash + 1);
    std::vector<platform::FileInfo> items;
    platform::ListDirectory(folder, kAllItems & ~(platform::faDirectory | platform::faVolumeID),
                            items);
    int deleted = 0;
    for (const auto& item : items) {
        // A file that cannot be deleted is just not counted, and the loop goes on with the next.
        if (MatchesFileMask(item.name, mask) && platform::DeleteFile(folder + item.name)) {
            ++deleted;
        }
    }
    return deleted;
}

void DeleteFolderTree(const std::string& folder, std::string& failedPath) {
    // Without this return an empty argument would turn into a lone delimiter below, which names
    // the root folder.
    if (folder.empty()) {
        return;
    }
    const std::string base = AddTrailingBackslash(folder);
    failedPath.clear();
    std::vector<platform::FileInfo> items;
    platform::ListDirectory(base, kAllItems, items);
    for (const auto& item : items) {
        // A failure at some depth travels up through failedPath: it ends the loop on each level,
        // and the folder removal after the loop is skipped too.
        if (!failedPath.empty()) {
            break;
        }
        const std::string path = base + item.name;
        // A link to a folder takes the DeleteFile branch, so the link itself is removed and its
        // target is not entered.
        if (item.IsDirectory() && !IsSymbolicLink(path)) {
            DeleteFolderTree(path + kPathDelimiter, failedPath);
        } else if (!platform::DeleteFile(path)) {
            failedPath = path;
        }
    }
    // Tried after the contents, and only if they all went, so failedPath keeps naming the item
    // that failed first and not its parent.
    if (failedPath.empty() && !platform::RemoveFolder(base)) {
        failedPath = base;
    }
}

}  // namespace tarvelo::util
