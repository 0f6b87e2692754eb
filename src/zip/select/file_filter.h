// TFileFilter: the one rule that decides whether a file found by selection goes into the archive,
// and whether it replaces the entry the archive already has for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "zip/format/zip_header_info.h"

namespace tarvelo::zip {

// What an update knows of a file taken when it meets the archive's entry of the same name.
struct TFileStamp {
    uint64_t size = 0;
    int64_t mtime = 0;  // Unix seconds, and nanoseconds within them
    int32_t mtimeNs = 0;
    bool isFolder = false;  // a folder entry; mtime 0 when its time was not looked up
};

// Why a file is left out, in the order the checks are made (the first that applies wins).
enum class TFileVerdict {
    Take,
    Excluded,          // a mask of the exclude list matches it
    NotFound,          // missing, a folder, or hidden/system while those are not searched for
    Special,           // a named pipe, socket or device: never opened
    DanglingLink,      // a symbolic link to nothing: there is no content to take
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
    // (updating, freshening) whenever it differs from the entry (see ReplacesEntry).
    bool ReplaceAlways = false;

    // `info` describes `path` (null: it does not exist).
    TFileVerdict Decide(const std::string& path, const platform::FileInfo* info) const;

    bool IsExcluded(const std::string& path) const;

    // Whether a file taken replaces the archive's entry of the same name: when its size or its
    // modification time differs, older as well as newer (a file restored from an earlier copy
    // is a change a backup must take). The entry is kept only when it holds the file's content
    // as far as size and time can tell. Times compare at the resolution the entry stores:
    // 100 ns or whole seconds from its time fields, else its two-second MS-DOS stamp. A folder
    // entry has no content: only a known time that differs replaces it.
    bool ReplacesEntry(const TFileStamp& file, const TZipHeaderInfo& entry) const;

  private:
    bool IsTheArchive(const std::string& path) const;

    mutable std::string archiveReal_;  // ArchivePath resolved, once needed
};

}  // namespace tarvelo::zip
