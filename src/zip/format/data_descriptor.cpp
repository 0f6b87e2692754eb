// The data descriptor search: the local header's size first, then a scan for the records that
// can follow a descriptor.
#include "zip/format/data_descriptor.h"

#include <algorithm>
#include <vector>

#include "zip/format/byte_io.h"
#include "zip/format/zip_stream.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

namespace {

constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr size_t kLongestDescriptor = 24;

uint64_t LoadU64(const uint8_t* p) {
    return LoadU32(p) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}

// Records that may start right after a descriptor.
bool IsFollowingRecord(uint32_t signature) {
    return signature == kLocalSignature || signature == kCentralSignature ||
           signature == kEndCentralSignature || signature == kZip64EndSignature;
}

// Tries the four descriptor layouts at `at`.
bool CheckAt(TZipStream& stream, uint64_t fileSize, uint64_t dataStart, uint64_t at, bool wideFirst,
             TDataDescriptor& found) {
    if (at < dataStart || at >= fileSize)
        return false;
    uint8_t b[kLongestDescriptor + 4] = {};
    size_t have = static_cast<size_t>(std::min<uint64_t>(sizeof b, fileSize - at));
    stream.Seek(at);
    if (!stream.ReadFully(b, have))
        return false;
    const uint64_t distance = at - dataStart;
    struct Layout {
        bool signature;
        bool wide;
    };
    // First every layout followed by another record or the end of the file; then, as the
    // record after the last entry may be damaged, a signed one followed by anything.
    for (bool followed : {true, false}) {
        for (Layout layout : {Layout{true, wideFirst}, Layout{true, !wideFirst},
                              Layout{false, wideFirst}, Layout{false, !wideFirst}}) {
            size_t fields = layout.signature ? 4 : 0;
            size_t length = fields + 4 + (layout.wide ? 16 : 8);
            if (length > have || (!followed && !layout.signature))
                continue;
            if (layout.signature && LoadU32(b) != kDescriptorSignature)
                continue;
            uint64_t packed = layout.wide ? LoadU64(b + fields + 4) : LoadU32(b + fields + 4);
            if (packed != distance)
                continue;
            bool atEnd = at + length == fileSize;
            if (followed && !atEnd &&
                !(length + 4 <= have && IsFollowingRecord(LoadU32(b + length)))) {
                continue;
            }
            found.crc = LoadU32(b + fields);
            found.compressedSize = packed;
            found.uncompressedSize =
                layout.wide ? LoadU64(b + fields + 12) : LoadU32(b + fields + 8);
            found.end = at + length;
            return true;
        }
    }
    return false;
}

}  // namespace

bool FindDataDescriptor(TZipStream& stream, uint64_t fileSize, uint64_t dataStart,
                        uint64_t sizeHint, bool wide, TDataDescriptor& found) {
    if (dataStart > fileSize)
        return false;
    if (sizeHint != 0 && sizeHint <= fileSize - dataStart &&
        CheckAt(stream, fileSize, dataStart, dataStart + sizeHint, wide, found)) {
        return true;
    }
    // A signed descriptor is found at its signature; one without a signature just before the
    // record that follows it.
    constexpr size_t kWindow = 65536;
    std::vector<uint8_t> buf(kWindow);
    uint64_t pos = dataStart;
    while (pos + 4 <= fileSize) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(kWindow, fileSize - pos));
        stream.Seek(pos);
        if (!stream.ReadFully(buf.data(), want))
            return false;
        for (size_t i = 0; i + 4 <= want; ++i) {
            if (buf[i] != 0x50 || buf[i + 1] != 0x4b)
                continue;
            uint32_t signature = LoadU32(&buf[i]);
            uint64_t at = pos + i;
            if (signature == kDescriptorSignature &&
                CheckAt(stream, fileSize, dataStart, at, wide, found)) {
                return true;
            }
            if (IsFollowingRecord(signature)) {
                for (uint64_t back : {20u, 12u}) {
                    if (at >= dataStart + back &&
                        CheckAt(stream, fileSize, dataStart, at - back, wide, found)) {
                        return true;
                    }
                }
                // The next entry begins here, so this one's descriptor is not further on.
                // Stopping keeps a rebuild linear in the size of the file.
                if (signature == kLocalSignature)
                    return false;
            }
        }
        if (want < kWindow)
            break;
        pos += want - 3;  // a signature may straddle two windows
    }
    // The last entry of an archive whose directory is gone ends the file.
    for (uint64_t back : {24u, 20u, 16u, 12u}) {
        if (fileSize >= dataStart + back &&
            CheckAt(stream, fileSize, dataStart, fileSize - back, wide, found)) {
            return true;
        }
    }
    return false;
}

}  // namespace tarvelo::zip
