// TDirSearch: the depth-first folder walk of file selection.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::zip {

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

  private:
    void WalkFolder(const std::string& folder, const std::string& mask, bool subfolders);
    void WalkFolder(const std::string& folder, const std::string& real, const std::string& mask,
                    bool subfolders);

    uint32_t attributeMask_;
    const Visitor& visitor_;
    Unreadable unreadable_;
    bool readArchiveBit_ = true;
    std::set<std::string> active_;  // resolved folders on the current walk path
};

}  // namespace tarvelo::zip
