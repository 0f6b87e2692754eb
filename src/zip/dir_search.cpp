// The folder walk: listing levels depth first, wildcard folder components, mask matching.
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
    if (!platform::ListDirectory(folder, mask32, items)) {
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
            std::error_code ec;
            if (std::filesystem::is_symlink(path, ec)) {
                childReal = std::filesystem::canonical(path, ec).string();
                if (ec)
                    continue;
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

void TDirSearch::Expand(const std::string& base, const std::vector<std::string>& parts,
                        size_t index, const std::string& mask, bool subfolders) {
    if (index == parts.size()) {
        WalkFolder(base, mask, subfolders);
        return;
    }
    if (!HasWildcards(parts[index])) {
        Expand(WithDelimiter(base) + parts[index], parts, index + 1, mask, subfolders);
        return;
    }
    std::vector<platform::FileInfo> items;
    if (!platform::ListDirectory(base, attributeMask_ | platform::faDirectory, items))
        return;
    for (const auto& item : items) {
        if (!item.IsDirectory() || item.name == "." || item.name == "..")
            continue;
        if (MatchMask(parts[index], item.name)) {
            Expand(WithDelimiter(base) + item.name, parts, index + 1, mask, subfolders);
        }
    }
}

void TDirSearch::Walk(const std::string& folder, const std::string& mask, bool subfolders) {
    if (!HasWildcards(folder)) {
        WalkFolder(folder, mask, subfolders);
        return;
    }
    // Split at the first component with a wildcard; the rest selects subfolders level by level.
    std::vector<std::string> parts;
    std::string base;
    size_t start = 0;
    bool wild = false;
    while (start <= folder.size()) {
        size_t end = folder.find(kNativeDelimiter, start);
        if (end == std::string::npos)
            end = folder.size();
        std::string part = folder.substr(start, end - start);
        if (!wild && HasWildcards(part))
            wild = true;
        if (wild) {
            if (!part.empty())
                parts.push_back(part);
        } else {
            base += part;
            if (end < folder.size())
                base += kNativeDelimiter;
        }
        start = end + 1;
    }
    Expand(base.empty() ? std::string(1, '.') : base, parts, 0, mask, subfolders);
}

}  // namespace tarvelo::zip
