// The folder walk: listing levels depth first, mask matching, folders that cannot be read.
#include "zip/dir_search.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "zip/zip_mask.h"
#include "zip/zip_types.h"

namespace tarvelo::zip {

namespace {

std::string WithDelimiter(const std::string& folder) {
    if (!folder.empty() && folder.back() == kNativeDelimiter)
        return folder;
    return folder + kNativeDelimiter;
}

}  // namespace

void TDirSearch::WalkFolder(const std::string& folder, const std::string& mask, bool subfolders) {
    std::error_code ec;
    std::string real = std::filesystem::canonical(folder, ec).string();
    if (ec)
        real = folder;
    bool added = active_.insert(real).second;
    WalkFolder(folder, real, mask, subfolders);
    if (added)
        active_.erase(real);
}

void TDirSearch::WalkFolder(const std::string& folder, const std::string& real,
                            const std::string& mask, bool subfolders) {
    std::vector<platform::FileInfo> items;
    uint32_t mask32 = attributeMask_ | platform::faDirectory;
    if (!platform::ListDirectory(folder, mask32, items, readArchiveBit_)) {
        if (unreadable_)
            unreadable_(WithDelimiter(folder));
        return;
    }
    std::string prefix = WithDelimiter(folder);
    for (const auto& item : items) {
        if (item.name == "." || item.name == "..")
            continue;
        std::string path = prefix + item.name;
        if (item.IsDirectory()) {
            if (!subfolders)
                continue;
            visitor_(path + kNativeDelimiter, item);
            // Folders reached through a link are resolved, and one that is already being walked
            // (a link back up the tree) is not entered again.
            std::string childReal = WithDelimiter(real) + item.name;
            if (item.symlink) {
                std::error_code ec;
                childReal = std::filesystem::canonical(path, ec).string();
                if (ec) {
                    if (unreadable_)
                        unreadable_(path + kNativeDelimiter);
                    continue;
                }
            }
            if (!active_.insert(childReal).second)
                continue;
            WalkFolder(path, childReal, mask, subfolders);
            active_.erase(childReal);
            continue;
        }
        // A name without an extension is matched with a dot appended, so "*.*" takes it.
        std::string name = item.name.find('.') == std::string::npos ? item.name + "." : item.name;
        if (MatchMask(mask, name))
            visitor_(path, item);
    }
}

void TDirSearch::Walk(const std::string& folder, const std::string& mask, bool subfolders) {
    WalkFolder(folder, mask, subfolders);
}

}  // namespace tarvelo::zip
