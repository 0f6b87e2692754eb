// TDirSearch: the depth-first folder walk of file selection.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::zip {

class TWorkerPool;

class TDirSearch {
  public:
    // Called for every result: a file's full path, or a subfolder's full path with a trailing
    // delimiter (only when searching subfolders). May raise to stop the walk.
    using Visitor = std::function<void(const std::string& path, const platform::FileInfo& info)>;

    // Called with a folder's path (with a trailing delimiter) that could not be listed, so that
    // what it holds is not left out silently.
    using Unreadable = std::function<void(const std::string& folder)>;

    TDirSearch(uint32_t attributeMask, const Visitor& visitor, Unreadable unreadable = nullptr)
        : attributeMask_(attributeMask), visitor_(visitor), unreadable_(std::move(unreadable)) {}

    // Walks `folder` (taken literally: wildcard characters in it are part of folder names) and
    // reports files matching `mask`, descending into every subfolder when `subfolders`. Items
    // come in the order the file system lists them.
    void Walk(const std::string& folder, const std::string& mask, bool subfolders);

    // Whether results carry the archive attribute (on by default). Reading it costs a system
    // call per file; without it faArchive always reads as set.
    void ReadArchiveBit(bool read) { readArchiveBit_ = read; }

    // Lists folders ahead on `pool` while this thread goes through the items of the current one,
    // so that listing (a system call per item) and the visitor's work overlap: the subfolders of
    // each folder listed, and theirs in turn as the listers get to them, within a bound. What
    // the visitor sees, and in which order, stays the same.
    void ListAheadOn(TWorkerPool* pool) { pool_ = pool; }
    ~TDirSearch();

  private:
    struct Listing {
        std::vector<platform::FileInfo> items;
        bool ok = false;
        bool done = false;
    };
    // What the listers share with the walk; it outlives the walk while their tasks run.
    struct Ahead {
        std::mutex mutex;
        std::condition_variable listed;
        std::map<std::string, std::shared_ptr<Listing>> listings;  // folders listed ahead
        size_t heldItems = 0;  // items of finished listings not yet taken by the walk
        bool stopped = false;  // the walk is over: list nothing more
    };
    // A folder to list ahead; `descend`: its subfolders are listed ahead in turn (not for one
    // reached through a link).
    struct Planned {
        std::string folder;
        bool descend = true;
        std::shared_ptr<Listing> listing;
    };
    bool List(const std::string& folder, std::vector<platform::FileInfo>& items);
    void ListLater(const std::vector<Planned>& folders);
    // The folders of `folders` there is room for ahead, each given its place among the listings
    // (the caller holds the lock).
    static std::vector<Planned> Reserve(Ahead& ahead, std::vector<Planned> folders);
    // Sets the listers on folders given their place by Reserve.
    static void Start(const std::shared_ptr<Ahead>& ahead, TWorkerPool* pool, uint32_t mask,
                      bool archiveBit, std::vector<Planned> folders);
    void WalkFolder(const std::string& folder, const std::string& mask, bool subfolders);
    void WalkFolder(const std::string& folder, const std::string& real, const std::string& mask,
                    bool subfolders);

    uint32_t attributeMask_;
    const Visitor& visitor_;
    Unreadable unreadable_;
    bool readArchiveBit_ = true;
    std::set<std::string> active_;  // resolved folders on the current walk path
    TWorkerPool* pool_ = nullptr;
    std::shared_ptr<Ahead> ahead_ = std::make_shared<Ahead>();
};

}  // namespace tarvelo::zip
