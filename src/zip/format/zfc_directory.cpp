// Reading the saved central directory of a ".zfc" file.
#include "zip/format/zfc_directory.h"

#include "zip/read/directory_loader.h"
#include "zip/select/lfn_file_stream.h"

namespace tarvelo::zip {

std::string ZfcPathOf(const std::string& zipName) {
    size_t slash = zipName.find_last_of('/');
    size_t dot = zipName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return zipName + ".zfc";
    }
    return zipName.substr(0, dot) + ".zfc";
}

bool LoadZfcDirectory(const std::string& zipName, TOEMConvert convert, TSortedZip& entries,
                      TEndCentral& end) {
    TLFNFileStream stream;
    if (!stream.Open(ZfcPathOf(zipName), TLFNFileStream::Mode::Read))
        return false;
    uint64_t size = stream.Size();
    TEndCentral found;
    if (!FindEndCentral(stream, size, found))
        return false;
    // The records start at the beginning of this file, wherever the archive had them.
    TEndCentral here = found;
    here.CentralOffset = 0;
    TSortedZip read;
    if (!ReadCentralDirectory(stream, size, here, convert, read))
        return false;
    entries = std::move(read);
    end = found;
    return true;
}

}  // namespace tarvelo::zip
