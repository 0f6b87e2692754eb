// Finding the end record, reading the central directory and rebuilding it from local headers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zip/format/end_central.h"
#include "zip/format/sorted_zip.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

class TZipStream;

// Called once per record read or every 10,240 bytes scanned; may raise (cancel).
using LoadProgress = std::function<void()>;
// Called with each record of a central directory once it is read (the list holds it then).
using RecordLoaded = std::function<void(const TZipHeaderPtr&)>;

// Searches the last min(size, 65,557) bytes for the end record (and a Zip64 end record through
// its locator). False when there is none. An end record whose comment reaches exactly to the end
// of the file is preferred over one found nearer the end inside a comment.
bool FindEndCentral(TZipStream& stream, uint64_t fileSize, TEndCentral& end);

// Reads end.TotalEntries central records into `entries` (archive order). They are read at
// end.CentralOffset, or, when data was put before the archive, where the end records show the
// directory really starts; every local header offset is then moved by the same distance, which
// goes to `shift`. `loaded` sees each record as it is added. Without `carryExtras` the records
// leave out the extra fields an update would carry over (a directory only read, tested or
// extracted has no use for them). False when a record cannot be read (after the one retry that
// assumes the previous record's extra fields were not really there).
bool ReadCentralDirectory(TZipStream& stream, uint64_t fileSize, const TEndCentral& end,
                          TOEMConvert convert, TSortedZip& entries,
                          const LoadProgress& progress = nullptr, int64_t* shift = nullptr,
                          const RecordLoaded& loaded = nullptr, bool carryExtras = true);

// Says which two entries share bytes ("B lies inside A"), or the entry whose data runs into the
// central directory at `directoryStart`; empty when every entry has its own bytes. An entry takes
// at least its local header's fixed part, its packed data and (when flagged) a data descriptor, so
// one whose data holds the next entry's header, or two entries at one offset, are found without
// reading the local headers. Entries on other disks of a split archive are not compared, nor an
// entry said to run past the end of the file (it fails alone, as cut short).
std::string FindOverlappingEntries(const TSortedZip& entries, uint64_t directoryStart,
                                   uint64_t fileSize);

// Rebuilds the directory by scanning for local headers from `startOffset`. Entries with a data
// descriptor take CRC and sizes from it; where it cannot be found they are marked SizesUnknown.
// An entry whose data runs past the end of the file is kept and ends the scan. Sets the end
// record to disk 0, central offset at the end of the last entry's data and the count found.
// False when no entry was found.
bool RebuildFromLocalHeaders(TZipStream& stream, uint64_t fileSize, uint64_t startOffset,
                             TOEMConvert convert, TSortedZip& entries, TEndCentral& end,
                             const LoadProgress& progress = nullptr);

// Parses the extra fields of a record: takes the Zip64 values for every classic field that holds
// its all-ones marker (uncompressed, compressed, offset, disk, in that order) and returns the
// other fields, unchanged and in order.
std::string ApplyZip64Extra(std::string_view extra, TZipHeaderInfo& record, bool markerUncomp,
                            bool markerComp, bool markerOffset, bool markerDisk);
// The same, leaving the other fields out.
void TakeZip64Extra(std::string_view extra, TZipHeaderInfo& record, bool markerUncomp,
                    bool markerComp, bool markerOffset, bool markerDisk);

}  // namespace tarvelo::zip
