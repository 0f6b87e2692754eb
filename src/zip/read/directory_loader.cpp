// The end-record search, the central directory parser and the local-header rebuild.
#include "zip/read/directory_loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zip/format/byte_io.h"
#include "zip/format/data_descriptor.h"
#include "zip/format/dos_time.h"
#include "zip/format/record_arena.h"
#include "zip/format/zip_names.h"
#include "zip/format/zip_stream.h"

namespace tarvelo::zip {

namespace {

constexpr uint64_t kMaxTail = kEndCentralSize + 0xFFFF;  // 65,557

bool ReadAt(TZipStream& s, uint64_t pos, void* data, size_t size) {
    s.Seek(pos);
    return s.ReadFully(data, size);
}

void ReadZip64End(TZipStream& stream, uint64_t fileSize, uint64_t endPos, TEndCentral& end) {
    if (endPos < kZip64LocatorSize)
        return;
    unsigned char loc[kZip64LocatorSize];
    if (!ReadAt(stream, endPos - kZip64LocatorSize, loc, sizeof loc))
        return;
    ByteReader lr(loc, sizeof loc);
    if (lr.U32() != kZip64LocatorSignature)
        return;
    end.Zip64RecordDisk = lr.U32();
    end.Zip64RecordOffset = lr.U64();
    end.TotalDisks = lr.U32();
    // The record lies where the locator says, or, when data was put before the archive, right
    // before the locator.
    unsigned char rec[kZip64EndSize];
    uint64_t recordPos = 0;
    bool found = false;
    for (uint64_t at : {end.Zip64RecordOffset, endPos - kZip64LocatorSize - kZip64EndSize}) {
        if (at > fileSize || fileSize - at < kZip64EndSize)
            continue;
        if (ReadAt(stream, at, rec, sizeof rec) && LoadU32(rec) == kZip64EndSignature) {
            recordPos = at;
            found = true;
            break;
        }
    }
    if (!found)
        return;
    ByteReader r(rec, sizeof rec);
    r.U32();
    r.U64();  // record size
    r.U16();  // version made by
    r.U16();  // version needed
    uint32_t thisDisk = r.U32();
    uint32_t centralDisk = r.U32();
    uint64_t onDisk = r.U64();
    uint64_t total = r.U64();
    uint64_t size = r.U64();
    uint64_t offset = r.U64();
    end.Zip64Found = true;
    end.Zip64RecordPosition = static_cast<int64_t>(recordPos);
    // Some writers put other values than the markers into the classic fields. A Zip64 record
    // whose directory ends where the locator says the record starts is the one to believe.
    const bool consistent =
        offset <= end.Zip64RecordOffset && end.Zip64RecordOffset - offset == size;
    if (end.ThisDisk == kMarker16)
        end.ThisDisk = thisDisk;
    if (end.CentralDisk == kMarker16)
        end.CentralDisk = centralDisk;
    if (end.EntriesOnDisk == kMarker16 || consistent)
        end.EntriesOnDisk = onDisk;
    if (end.TotalEntries == kMarker16 || consistent)
        end.TotalEntries = total;
    if (end.CentralSize == kMarker32 || consistent)
        end.CentralSize = size;
    if (end.CentralOffset == kMarker32 || consistent)
        end.CentralOffset = offset;
}

}  // namespace

bool FindEndCentral(TZipStream& stream, uint64_t fileSize, TEndCentral& end) {
    if (fileSize < kEndCentralSize)
        return false;
    uint64_t tailSize = std::min(fileSize, kMaxTail);
    uint64_t tailStart = fileSize - tailSize;
    std::vector<unsigned char> tail(tailSize);
    if (!ReadAt(stream, tailStart, tail.data(), tail.size()))
        return false;

    int64_t found = -1;
    for (int64_t i = static_cast<int64_t>(tailSize) - kEndCentralSize; i >= 0; --i) {
        if (tail[i] != 0x50 || LoadU32(&tail[i]) != kEndCentralSignature)
            continue;
        uint16_t commentLength = static_cast<uint16_t>(tail[i + 20] | (tail[i + 21] << 8));
        if (found < 0)
            found = i;
        if (static_cast<uint64_t>(i) + kEndCentralSize + commentLength == tailSize) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;

    ByteReader r(&tail[found], tailSize - found);
    r.U32();
    end = TEndCentral();
    end.ThisDisk = r.U16();
    end.CentralDisk = r.U16();
    end.EntriesOnDisk = r.U16();
    end.TotalEntries = r.U16();
    end.CentralSize = r.U32();
    end.CentralOffset = r.U32();
    uint16_t commentLength = r.U16();
    end.RecordPosition = static_cast<int64_t>(tailStart + found);
    end.CommentPosition = end.RecordPosition + kEndCentralSize;
    size_t available = std::min<size_t>(commentLength, r.remaining());
    end.LoadComment(r.Bytes(available));
    ReadZip64End(stream, fileSize, static_cast<uint64_t>(end.RecordPosition), end);
    return true;
}

namespace {

// Takes the Zip64 values and the exact modification time; the fields other than Zip64 go to
// `others` when it is given.
void ParseExtra(std::string_view extra, TZipHeaderInfo& record, bool markerUncomp, bool markerComp,
                bool markerOffset, bool markerDisk, std::string* others) {
    ByteReader r(extra);
    bool zip64Seen = false;
    while (r.remaining() >= 4) {
        size_t start = r.pos();
        uint16_t id = r.U16();
        uint16_t len = r.U16();
        if (r.remaining() < len) {
            if (others != nullptr)
                others->append(extra.substr(start));  // keep an odd tail as it is
            break;
        }
        if (id == kZip64ExtraId && !zip64Seen) {
            zip64Seen = true;
            ByteReader z(extra.data() + r.pos(), len);
            if (markerUncomp && z.remaining() >= 8)
                record.SetUncompressedSize(z.U64());
            if (markerComp && z.remaining() >= 8)
                record.SetCompressedSize(z.U64());
            if (markerOffset && z.remaining() >= 8)
                record.SetRelativeOffset(z.U64());
            if (markerDisk && z.remaining() >= 4)
                record.SetDiskNumberStart(z.U32());
        } else if (id != kZip64ExtraId) {
            TakeTimeField(id, extra.substr(r.pos(), len), record);
            TakeAesField(id, extra.substr(r.pos(), len), record);
            if (others != nullptr)
                others->append(extra.substr(start, 4 + len));
        }
        r.Skip(len);
    }
}

}  // namespace

std::string ApplyZip64Extra(std::string_view extra, TZipHeaderInfo& record, bool markerUncomp,
                            bool markerComp, bool markerOffset, bool markerDisk) {
    std::string others;
    ParseExtra(extra, record, markerUncomp, markerComp, markerOffset, markerDisk, &others);
    return others;
}

void TakeZip64Extra(std::string_view extra, TZipHeaderInfo& record, bool markerUncomp,
                    bool markerComp, bool markerOffset, bool markerDisk) {
    ParseExtra(extra, record, markerUncomp, markerComp, markerOffset, markerDisk, nullptr);
}

namespace {

// The longest central record: the fixed part and three fields of at most 65,535 bytes.
constexpr size_t kMaxCentralRecord = size_t{kCentralHeaderSize} + 3 * size_t{0xFFFF};
// How much of the directory is held at a time: room for the longest record and the one before.
constexpr size_t kDirectoryWindow = size_t{1} << 20;
// From this many entries on, the records go to memory faulted in ahead of them.
constexpr size_t kPrefaultedEntries = 8192;
// At most this much is faulted in ahead (about 1.4 million records); the rest goes to blocks as
// it is needed. This also bounds what a damaged end record, claiming more entries than the
// directory holds, makes the helper fault in for nothing.
constexpr size_t kMostPrefaulted = size_t{256} << 20;
static_assert(kDirectoryWindow >= 2 * kMaxCentralRecord);

// Parses one central record at `pos` of `block`; returns the position after it or 0 on failure.
size_t ParseCentralRecord(const std::string& block, size_t pos, uint64_t blockOffset,
                          TOEMConvert convert, bool carryExtras, TZipHeaderInfo& rec,
                          uint16_t& extraLength) {
    ByteReader r(block.data() + pos, block.size() - pos);
    if (r.U32() != kCentralSignature)
        return 0;
    rec.VersionMadeBy = r.U16();
    rec.VersionNeeded = r.U16();
    rec.Flags = r.U16();
    rec.CompressionMethod = r.U16();
    rec.ModDateTime = ClampDosDateTime(r.U32());
    rec.CRC32 = r.U32();
    uint32_t comp = r.U32();
    uint32_t uncomp = r.U32();
    uint16_t nameLength = r.U16();
    extraLength = r.U16();
    uint16_t commentLength = r.U16();
    uint16_t disk = r.U16();
    rec.InternalAttributes = r.U16();
    rec.ExternalAttributes = r.U32();
    uint32_t offset = r.U32();
    std::string_view name = r.View(nameLength);
    std::string_view extra = r.View(extraLength);
    std::string comment = r.Bytes(commentLength);
    if (!r.ok())
        return 0;
    rec.SetCompressedSize(comp);
    rec.SetUncompressedSize(uncomp);
    rec.SetRelativeOffset(offset);
    rec.SetDiskNumberStart(disk);
    rec.OEMConvert = convert;
    if (DecodesToItself(name, rec.Flags, rec.VersionMadeBy, convert)) {
        rec.SetFullName(name);
    } else {
        rec.SetFullName(DecodeEntryName(name, rec.Flags, rec.VersionMadeBy, convert));
    }
    rec.KeepStoredName(name);
    rec.CentralExtraLength = extraLength;
    rec.ExactTime = 0;
    rec.ExactTimeStep = 0;
    rec.AesStrength = 0;
    if (carryExtras) {
        rec.SetCarriedCentralExtra(ApplyZip64Extra(extra, rec, uncomp == kMarker32,
                                                   comp == kMarker32, offset == kMarker32,
                                                   disk == kMarker16));
    } else {
        TakeZip64Extra(extra, rec, uncomp == kMarker32, comp == kMarker32, offset == kMarker32,
                       disk == kMarker16);
    }
    rec.SetFileComment(comment);
    rec.CentralPosition = static_cast<int64_t>(blockOffset + pos);
    return pos + r.pos();
}

}  // namespace

namespace {

bool SignatureAt(TZipStream& stream, uint64_t pos, uint32_t signature) {
    unsigned char b[4];
    return ReadAt(stream, pos, b, sizeof b) && LoadU32(b) == signature;
}

// The end records follow the directory directly, so it really starts its size before them.
// When that place is not the recorded offset but holds a central record, data was put before
// the archive (a self-extractor's stub) without adjusting the offsets: every offset is off by
// the same distance.
int64_t DirectoryShift(TZipStream& stream, const TEndCentral& end) {
    int64_t endRecords =
        end.Zip64RecordPosition >= 0 ? end.Zip64RecordPosition : end.RecordPosition;
    if (endRecords < 0 || end.CentralSize > static_cast<uint64_t>(endRecords))
        return 0;
    uint64_t real = static_cast<uint64_t>(endRecords) - end.CentralSize;
    if (real == end.CentralOffset || !SignatureAt(stream, real, kCentralSignature))
        return 0;
    return static_cast<int64_t>(real) - static_cast<int64_t>(end.CentralOffset);
}

}  // namespace

bool ReadCentralDirectory(TZipStream& stream, uint64_t fileSize, const TEndCentral& end,
                          TOEMConvert convert, TSortedZip& entries, const LoadProgress& progress,
                          int64_t* shiftFound, const RecordLoaded& loaded, bool carryExtras) {
    entries.Clear();
    if (shiftFound != nullptr)
        *shiftFound = 0;
    if (end.TotalEntries == 0)
        return true;
    const int64_t shift = DirectoryShift(stream, end);
    const uint64_t start = end.CentralOffset + static_cast<uint64_t>(shift);
    // The directory lies between its offset and the end records. It is read through a window:
    // with 100,000 entries it is megabytes, and fresh memory is slow to touch.
    uint64_t limit = end.RecordPosition >= 0 ? static_cast<uint64_t>(end.RecordPosition) : fileSize;
    if (start >= limit)
        return false;
    const uint64_t total = limit - start;
    // The count from the end record, unless the directory is too short to hold that many.
    const size_t expected =
        static_cast<size_t>(std::min<uint64_t>(end.TotalEntries, total / kCentralHeaderSize));
    entries.Reserve(expected);
    const auto records = expected >= kPrefaultedEntries
                             ? std::make_shared<TRecordArena>(
                                   std::min(expected, kMostPrefaulted / sizeof(TZipHeaderInfo)))
                             : std::make_shared<TRecordArena>();
    std::string window;
    uint64_t windowStart = 0;  // where the window begins, counted from `start`
    size_t pos = 0;            // the next record, in the window
    size_t previousPos = 0;    // the record before it, which may have to be read again
    uint16_t previousExtra = 0;
    TZipHeaderPtr previous;
    // Keeps at least one whole record (or the rest of the directory) ahead of `pos`, and the
    // previous record; false when the archive cannot be read.
    auto fill = [&] {
        if (window.size() - pos >= kMaxCentralRecord || windowStart + window.size() == total)
            return true;
        const size_t drop = previous ? previousPos : pos;
        window.erase(0, drop);
        windowStart += drop;
        pos -= drop;
        previousPos -= std::min(previousPos, drop);
        const size_t have = window.size();
        const size_t more = static_cast<size_t>(std::min<uint64_t>(
            total - (windowStart + have), kDirectoryWindow - std::min(have, kDirectoryWindow)));
        if (more == 0)
            return true;
        window.resize(have + more);
        return ReadAt(stream, start + windowStart + have, window.data() + have, more);
    };

    for (uint64_t i = 0; i < end.TotalEntries; ++i) {
        if (progress)
            progress();
        if (!fill())
            return false;
        TZipHeaderPtr rec = TRecordArena::Make(records);
        uint16_t extraLength = 0;
        const uint64_t windowOffset = start + windowStart;
        size_t next =
            ParseCentralRecord(window, pos, windowOffset, convert, carryExtras, *rec, extraLength);
        if (next == 0 && previous && previousExtra > 0) {
            // The previous record may have claimed extra fields it did not have.
            size_t retry = pos - previousExtra;
            next = ParseCentralRecord(window, retry, windowOffset, convert, carryExtras, *rec,
                                      extraLength);
            if (next != 0) {
                previous->CentralExtraLength = 0;
                previous->SetCarriedCentralExtra({});
            }
        }
        if (next == 0)
            return false;
        if (shift != 0) {
            if (shift < 0 && rec->RelativeOffset() < static_cast<uint64_t>(-shift))
                return false;
            rec->SetRelativeOffset(rec->RelativeOffset() + static_cast<uint64_t>(shift));
        }
        previousExtra = extraLength;
        previous = rec;
        previousPos = pos;
        pos = next;
        entries.Append(rec);
        if (loaded)
            loaded(rec);
    }
    if (shiftFound != nullptr)
        *shiftFound = shift;
    return true;
}

std::string FindOverlappingEntries(const TSortedZip& entries, uint64_t directoryStart,
                                   uint64_t fileSize) {
    struct Span {
        uint64_t start;
        uint64_t end;
        const TZipHeaderInfo* entry;
    };
    std::vector<Span> spans;
    spans.reserve(entries.size());
    for (const TZipHeaderPtr& rec : entries.Items()) {
        if (rec->DiskNumberStart() != 0)
            return {};
        if (rec->SizesUnknown)
            continue;
        // The smallest a data descriptor can be: CRC and two 32-bit sizes, no signature.
        const uint64_t descriptor = (rec->Flags & kFlagDataDescriptor) ? 12 : 0;
        const uint64_t start = rec->RelativeOffset();
        uint64_t end = start + kLocalHeaderSize + descriptor;
        // A hostile size past 2^64 overlaps everything after it.
        end = rec->CompressedSize() > UINT64_MAX - end ? UINT64_MAX : end + rec->CompressedSize();
        // Data said to run past the end of the file reuses nothing: it fails as cut short.
        if (end > fileSize)
            continue;
        spans.push_back({start, end, rec.get()});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (i + 1 < spans.size() && s.end > spans[i + 1].start) {
            return spans[i + 1].entry->FullName() + " lies inside " + s.entry->FullName();
        }
        if (s.end > directoryStart) {
            return s.entry->FullName() + " runs into the central directory";
        }
    }
    return {};
}

namespace {

// A local Zip64 field makes the sizes of the entry's data descriptor 64 bits wide.
bool HasZip64Field(const std::string& extra) {
    ByteReader r(extra);
    while (r.remaining() >= 4) {
        uint16_t id = r.U16();
        uint16_t len = r.U16();
        if (id == kZip64ExtraId)
            return true;
        r.Skip(len);
    }
    return false;
}

}  // namespace

bool RebuildFromLocalHeaders(TZipStream& stream, uint64_t fileSize, uint64_t startOffset,
                             TOEMConvert convert, TSortedZip& entries, TEndCentral& end,
                             const LoadProgress& progress) {
    entries.Clear();
    constexpr size_t kWindow = 65536;
    std::vector<unsigned char> buf(kWindow + kLocalHeaderSize);
    uint64_t pos = startOffset;
    uint64_t dataEnd = startOffset;
    uint64_t scannedSinceProgress = 0;
    while (pos + kLocalHeaderSize <= fileSize) {
        // Find the next local signature whose version-needed high byte is below 10.
        size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), fileSize - pos));
        if (!ReadAt(stream, pos, buf.data(), want))
            break;
        size_t hit = want;
        for (size_t i = 0; i + kLocalHeaderSize <= want; ++i) {
            if (buf[i] == 0x50 && LoadU32(&buf[i]) == kLocalSignature && buf[i + 5] < 10) {
                hit = i;
                break;
            }
        }
        if (hit == want) {
            uint64_t advance = want > kLocalHeaderSize ? want - kLocalHeaderSize + 1 : want;
            pos += advance;
            scannedSinceProgress += advance;
            if (scannedSinceProgress >= 10240 && progress) {
                progress();
                scannedSinceProgress = 0;
            }
            continue;
        }
        uint64_t headerPos = pos + hit;
        ByteReader r(&buf[hit], kLocalHeaderSize);
        r.U32();
        auto rec = std::make_shared<TZipHeaderInfo>();
        rec->VersionNeeded = r.U16();
        rec->VersionMadeBy = rec->VersionNeeded & 0xFF;
        rec->Flags = r.U16();
        rec->CompressionMethod = r.U16();
        rec->ModDateTime = ClampDosDateTime(r.U32());
        rec->CRC32 = r.U32();
        uint32_t comp = r.U32();
        uint32_t uncomp = r.U32();
        uint16_t nameLength = r.U16();
        uint16_t extraLength = r.U16();
        std::string nameExtra(nameLength + extraLength, '\0');
        if (!ReadAt(stream, headerPos + kLocalHeaderSize, nameExtra.data(), nameExtra.size()))
            break;
        rec->SetCompressedSize(comp);
        rec->SetUncompressedSize(uncomp);
        rec->SetRelativeOffset(headerPos);
        rec->OEMConvert = convert;
        rec->InternalAttributes = 0;
        rec->SetFullName(DecodeEntryName(nameExtra.substr(0, nameLength), rec->Flags,
                                         rec->VersionMadeBy, convert));
        rec->LocalExtraLength = extraLength;
        if (extraLength != 0) {
            TakeZip64Extra(std::string_view(nameExtra).substr(nameLength), *rec,
                           uncomp == kMarker32, comp == kMarker32, false, false);
        }
        const uint64_t dataStart = headerPos + kLocalHeaderSize + nameLength + extraLength;
        uint64_t next = dataStart;
        bool truncated = false;
        if (rec->Flags & kFlagDataDescriptor) {
            // The local header may hold zeros for sizes and CRC; the descriptor has them.
            TDataDescriptor descriptor;
            if (FindDataDescriptor(stream, fileSize, dataStart, rec->CompressedSize(),
                                   HasZip64Field(nameExtra.substr(nameLength)), descriptor)) {
                rec->CRC32 = descriptor.crc;
                rec->SetCompressedSize(descriptor.compressedSize);
                rec->SetUncompressedSize(descriptor.uncompressedSize);
                next = descriptor.end;
            } else {
                // Never an empty entry that passes: this one fails wherever it is used. The
                // next local header is looked for from its data on.
                rec->SizesUnknown = true;
            }
        } else if (dataStart > fileSize || fileSize - dataStart < rec->CompressedSize()) {
            // Kept, so that the entry fails as truncated instead of vanishing.
            truncated = true;
        } else {
            next = dataStart + rec->CompressedSize();
        }
        entries.Append(std::move(rec));
        dataEnd = std::min(next, fileSize);
        pos = dataEnd;
        if (progress)
            progress();
        if (truncated)
            break;
    }
    if (entries.empty())
        return false;
    end = TEndCentral();
    end.ThisDisk = 0;
    end.CentralDisk = 0;
    end.CentralOffset = dataEnd;
    end.TotalEntries = entries.size();
    end.EntriesOnDisk = entries.size();
    return true;
}

}  // namespace tarvelo::zip
