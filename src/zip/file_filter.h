// TFileFilter: the one rule that decides whether a file found by selection goes into the archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::zip {

// Why a file is left out, in the order the checks are made (the first that applies wins).
enum class TFileVerdict {
    Take,
    Excluded,          // a mask of the exclude list matches it
    NotFound,          // missing, a folder, or hidden/system while those are not searched for
    Special,           // a named pipe, socket or device: never opened
    TheArchive,        // the archive being written, or its temporary file
    ArchiveBitNotSet,  // only files with the archive attribute set are wanted
    NotInArchive,      // freshening: the archive has no entry for it
};

class TFileFilter {
  public:
    // Masks; one holding a path delimiter is matched against the whole path, others against the
    // name alone.
    std::vector<std::string> ExcludeList;
    uint32_t SearchAttributes = 0x3F;  // the faHidden and faSysFile bits admit those files
    bool SkipIfArchiveBitNotSet = false;
    // Freshening: whether the archive has an entry for a path. Empty: every file may be new.
    std::function<bool(const std::string& path)> InArchive;
    // The archive and its temporary file, which may lie among the files selected.
    std::string ArchivePath;
    std::string TempPath;

    // `info` describes `path` (null: it does not exist).
    TFileVerdict Decide(const std::string& path, const platform::FileInfo* info) const;

    bool IsExcluded(const std::string& path) const;

  private:
    bool IsTheArchive(const std::string& path, const std::string& name) const;

    mutable std::string archiveReal_;  // ArchivePath resolved, once needed
    mutable std::string tempReal_;
};

}  // namespace tarvelo::zip
