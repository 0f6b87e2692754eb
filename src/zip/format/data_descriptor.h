// Finding an entry's data descriptor behind its data, for directories rebuilt from local headers.
#pragma once

#include <cstdint>

namespace tarvelo::zip {

class TZipStream;

struct TDataDescriptor {
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint64_t end = 0;  // position just after the descriptor
};

// Looks for the descriptor of an entry whose data starts at `dataStart`: 12 to 24 bytes, with or
// without the signature 0x08074b50, holding CRC-32, compressed and uncompressed size (32 or 64
// bits each). A candidate counts only when its compressed size equals its distance from
// `dataStart` and, unless it has the signature, it is followed by another record or the end of
// the file, so bytes inside the data are not taken for it. `sizeHint` (the local header's
// compressed size, when not 0) is tried first. `wide`: the local header has a Zip64 field, so
// 64-bit sizes are tried first (a 24-byte descriptor also reads as a 16-byte one). False when no
// descriptor is found before the next local header or the end of the file.
bool FindDataDescriptor(TZipStream& stream, uint64_t fileSize, uint64_t dataStart,
                        uint64_t sizeHint, bool wide, TDataDescriptor& found);

}  // namespace tarvelo::zip
