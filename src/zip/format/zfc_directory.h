// The ".zfc" file: a saved copy of an archive's central directory and end record, read when the
// archive itself lacks its end record.
#pragma once

#include <string>

#include "zip/format/end_central.h"
#include "zip/format/sorted_zip.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

// The ".zfc" path of an archive: the same name with its extension replaced.
std::string ZfcPathOf(const std::string& zipName);

// Reads the directory from the archive's ".zfc" file (central records from its offset 0, then
// the end record). False when there is no such file or it does not hold a readable directory.
bool LoadZfcDirectory(const std::string& zipName, TOEMConvert convert, TSortedZip& entries,
                      TEndCentral& end);

}  // namespace tarvelo::zip
