// The folder walk: listing levels depth first, mask matching, folders that cannot be read.
#include "zip/dir_search.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "zip/worker_pool.h"
#include "zip/zip_mask.h"
#include "zip/zip_types.h"

namespace tarvelo::zip {

namespace {

// Folders listed ahead at most at a time: a bound on the memory their items take.
constexpr size_t kMaxListedAhead = 64;

std::string WithDelimiter(const std::string& folder) {
    if (!folder.empty() && folder.back() == kNativeDelimiter)
        return folder;
    return folder + kNativeDelimiter;
}

}  // namespace

// Resolves the starting folder so that a link leading back to it is recognised further down. A
// path that cannot be resolved is used as given, and List then decides whether it can be read.
void TDirSearch::WalkFolder(const std::string& folder, const std::string& mask, bool subfolders) {
    std::error_code ec;
    std::string real = std::filesystem::canonical(folder, ec).string();
    if (ec)
        real = folder;
    // False when the folder is already on the walk path; the entry then belongs to an outer call
    // and must stay.
    bool added = active_.insert(real).second;
    WalkFolder(folder, real, mask, subfolders);
    if (added)
        active_.erase(real);
}

bool TDirSearch::List(const std::string& folder, std::vector<platform::FileInfo>& items) {
    auto found = listings_.find(folder);
    if (found == listings_.end()) {
        return platform::ListDirectory(folder, attributeMask_ | platform::faDirectory, items,
                                       readArchiveBit_);
    }
    std::shared_ptr<Listing> listing = found->second;
    listings_.erase(found);
    std::unique_lock<std::mutex> lock(ahead_->mutex);
    ahead_->listed.wait(lock, [&] { return listing->done; });
    items = std::move(listing->items);
    return listing->ok;
}

void TDirSearch::ListLater(const std::string& folder) {
    if (pool_ == nullptr || listings_.size() >= kMaxListedAhead || listings_.count(folder) > 0)
        return;
    auto listing = std::make_shared<Listing>();
    listings_.emplace(folder, listing);
    pool_->Submit([ahead = ahead_, listing, folder, mask = attributeMask_ | platform::faDirectory,
                   archiveBit = readArchiveBit_] {
        std::vector<platform::FileInfo> items;
        const bool ok = platform::ListDirectory(folder, mask, items, archiveBit);
        {
            std::lock_guard<std::mutex> lock(ahead->mutex);
            listing->items = std::move(items);
            listing->ok = ok;
            listing->done = true;
        }
        ahead->listed.notify_all();
    });
}

void TDirSearch::WalkFolder(const std::string& folder, const std::string& real,
                            const std::string& mask, bool subfolders) {
    std::vector<platform::FileInfo> items;
    if (!List(folder, items)) {
        if (unreadable_)
            unreadable_(WithDelimiter(folder));
        return;
    }
    std::string prefix = WithDelimiter(folder);
    if (subfolders && pool_ != nullptr) {
        for (const auto& item : items) {
            if (item.IsDirectory() && item.name != "." && item.name != "..")
                ListLater(prefix + item.name);
        }
    }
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

// Runs on the calling thread, as do all visitor calls.
void TDirSearch::Walk(const std::string& folder, const std::string& mask, bool subfolders) {
    WalkFolder(folder, mask, subfolders);
}

}  // namespace tarvelo::zip
