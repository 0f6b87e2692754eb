// The folder walk: listing levels depth first, mask matching, folders that cannot be read.
#include "zip/select/dir_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "zip/compress/worker_pool.h"
#include "zip/format/zip_types.h"
#include "zip/select/zip_mask.h"

namespace tarvelo::zip {

namespace {

// Bounds on what is listed ahead of the walk: folders listed or being listed, and the items of
// finished listings not yet taken (the memory they hold).
constexpr size_t kMaxListedAhead = 4096;
// Both limits are tested before a folder is reserved, not when its listing arrives, so the item
// count can overshoot: at 32767 held items another folder is still accepted, however many items it
// adds.
constexpr size_t kMaxHeldItems = 32768;

std::string WithDelimiter(const std::string& folder) {
    if (!folder.empty() && folder.back() == kNativeDelimiter)
        return folder;
    return folder + kNativeDelimiter;
}

}  // namespace

TDirSearch::~TDirSearch() {
    // Nothing is waited for here. Running tasks share ownership of the Ahead state and do not use
    // this object; once stopped is set, Reserve gives them no further folders and the chain dies
    // out. The pool is held by plain pointer, so it must outlive those tasks.
    std::lock_guard<std::mutex> lock(ahead_->mutex);
    ahead_->stopped = true;
}

void TDirSearch::WalkFolder(const std::string& folder, const std::string& mask, bool subfolders) {
    std::error_code ec;
    std::string real = std::filesystem::canonical(folder, ec).string();
    if (ec)
        real = folder;
    // Remembers whether this call added the folder. If an outer walk already had it active,
    // erasing it here would remove that walk's protection against loops.
    bool added = active_.insert(real).second;
    WalkFolder(folder, real, mask, subfolders);
    if (added)
        active_.erase(real);
}

bool TDirSearch::List(const std::string& folder, std::vector<platform::FileInfo>& items) {
    {
        std::unique_lock<std::mutex> lock(ahead_->mutex);
        auto found = ahead_->listings.find(folder);
        if (found != ahead_->listings.end()) {
            std::shared_ptr<Listing> listing = found->second;
            // Taking the entry out of the map frees its slot before the wait; the local shared
            // pointer keeps the listing alive until the worker has filled it.
            ahead_->listings.erase(found);
            ahead_->listed.wait(lock, [&] { return listing->done; });
            items = std::move(listing->items);
            // The worker added this same count when it finished; the minimum keeps the unsigned
            // counter from wrapping below zero.
            ahead_->heldItems -= std::min(ahead_->heldItems, items.size());
            return listing->ok;
        }
    }
    // Folders not listed ahead are read here, on the calling thread. The directory attribute is
    // added so that subfolders are requested whatever the mask says; ListLater asks for the same,
    // so both routes give equal results.
    return platform::ListDirectory(folder, attributeMask_ | platform::faDirectory, items,
                                   readArchiveBit_);
}

// The caller must hold the mutex. Leaving folders out is harmless, because List reads by itself
// whatever it does not find in the map. A folder already in the map is skipped, so it is not
// listed twice.
std::vector<TDirSearch::Planned> TDirSearch::Reserve(Ahead& ahead, std::vector<Planned> folders) {
    std::vector<Planned> taken;
    for (Planned& planned : folders) {
        if (ahead.stopped || ahead.listings.size() >= kMaxListedAhead ||
            ahead.heldItems >= kMaxHeldItems)
            break;
        auto listing = std::make_shared<Listing>();
        if (ahead.listings.emplace(planned.folder, listing).second) {
            planned.listing = std::move(listing);
            taken.push_back(std::move(planned));
        }
    }
    return taken;
}

void TDirSearch::Start(const std::shared_ptr<Ahead>& ahead, TWorkerPool* pool, uint32_t mask,
                       bool archiveBit, std::vector<Planned> folders) {
    for (Planned& planned : folders) {
        pool->Submit([ahead, pool, mask, archiveBit, planned = std::move(planned)] {
            std::vector<platform::FileInfo> items;
            const bool ok = platform::ListDirectory(planned.folder, mask, items, archiveBit);
            // The walk wants the subfolders next; those reached through a link are left to it
            // (it does not enter a link back up the tree).
            std::vector<Planned> next;
            if (ok && planned.descend) {
                const std::string prefix = WithDelimiter(planned.folder);
                for (const auto& item : items) {
                    if (item.IsDirectory() && !item.symlink && item.name != "." &&
                        item.name != "..")
                        next.push_back(Planned{prefix + item.name, true, nullptr});
                }
            }
            {
                std::lock_guard<std::mutex> lock(ahead->mutex);
                // The items are counted before Reserve runs under the same lock, so the limit
                // already includes this listing when its subfolders ask for room.
                ahead->heldItems += items.size();
                planned.listing->items = std::move(items);
                planned.listing->ok = ok;
                planned.listing->done = true;
                next = Reserve(*ahead, std::move(next));
            }
            ahead->listed.notify_all();
            // Submitted with the mutex released. When Reserve took nothing the list is empty and
            // this branch ends.
            Start(ahead, pool, mask, archiveBit, std::move(next));
        });
    }
}

void TDirSearch::ListLater(const std::vector<Planned>& folders) {
    if (pool_ == nullptr || folders.empty())
        return;
    std::vector<Planned> taken;
    {
        std::lock_guard<std::mutex> lock(ahead_->mutex);
        taken = Reserve(*ahead_, folders);
    }
    Start(ahead_, pool_, attributeMask_ | platform::faDirectory, readArchiveBit_, std::move(taken));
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
    // Queued before the items are visited, so workers can read the subfolders while the visitor is
    // busy with this level. Links are listed too, but marked so that the workers do not go below
    // them.
    if (subfolders && pool_ != nullptr) {
        std::vector<Planned> later;
        for (const auto& item : items) {
            if (item.IsDirectory() && item.name != "." && item.name != "..")
                later.push_back(Planned{prefix + item.name, !item.symlink, nullptr});
        }
        ListLater(later);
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
            // The parent path is already resolved, so appending a plain folder's name is enough;
            // only a link needs the extra file system lookup.
            if (item.symlink) {
                std::error_code ec;
                childReal = std::filesystem::canonical(path, ec).string();
                if (ec) {
                    if (unreadable_)
                        unreadable_(path + kNativeDelimiter);
                    continue;
                }
            }
            // The set holds just the chain of folders now being walked, since each is erased after
            // its subtree. A link /a/b/up to /a is passed to the visitor but not entered, while
            // two sibling links to one outside folder are both walked.
            if (!active_.insert(childReal).second)
                continue;
            WalkFolder(path, childReal, mask, subfolders);
            active_.erase(childReal);
            continue;
        }
        // A name without an extension is matched with a dot appended, so "*.*" takes it.
        std::string name = item.name.find('.') == std::string::npos ? item.name + "." : item.name;
        // Only the bare name is matched, and folders are not matched at all. "README" is tested as
        // "README." but the visitor receives the real path without the dot.
        if (MatchMask(mask, name))
            visitor_(path, item);
    }
}

void TDirSearch::Walk(const std::string& folder, const std::string& mask, bool subfolders) {
    WalkFolder(folder, mask, subfolders);
}

}  // namespace tarvelo::zip
