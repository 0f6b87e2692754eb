// TFileFilter: the one rule that decides whether a file found by selection goes into the archive,
// and whether it replaces the entry the archive already has for it.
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
    TheArchive,        // the archive being written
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
    // The archive, which may lie among the files selected.
    std::string ArchivePath;
    // Replacing: a file taken always replaces the archive's entry of the same name. Otherwise
    // (updating, freshening) only when it is newer.
    bool ReplaceAlways = false;

    // `info` describes `path` (null: it does not exist).
    TFileVerdict Decide(const std::string& path, const platform::FileInfo* info) const;

    bool IsExcluded(const std::string& path) const;

    // Whether a file taken, modified at `fileTime` (Unix seconds), replaces the archive's entry
    // of the same name, stamped `entryDosTime`. Times compare at the two-second MS-DOS
    // resolution the entry keeps, so an unchanged file is never compressed again.
    bool ReplacesEntry(int64_t fileTime, uint32_t entryDosTime) const;

  private:
    bool IsTheArchive(const std::string& path) const;

    mutable std::string archiveReal_;  // ArchivePath resolved, once needed
};

}  // namespace tarvelo::zip
