// The end-record search, the central directory parser and the local-header rebuild.
#include "zip/directory_loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zip/byte_io.h"
#include "zip/dos_time.h"
#include "zip/lfn_file_stream.h"
#include "zip/zip_names.h"

namespace tarvelo::zip {

namespace {

// Builds the entry list of an archive, from its directory or from the entries themselves.
// FindEndCentral scans the file's tail and fills a TEndCentral, where ReadZip64End replaces the
// fields too small for their values. ReadCentralDirectory needs that result to know where to start
// and how many records to parse. RebuildFromLocalHeaders needs no end record: it walks the file
// and makes up both the entries and a TEndCentral. Both empty the list first, so a failed
// directory read can leave it partly filled.
constexpr uint64_t kMaxTail = kEndCentralSize + 0xFFFF;  // 65,557

bool ReadAt(TZipStream& s, uint64_t pos, void* data, size_t size) {
    s.Seek(pos);
    return s.ReadFully(data, size);
}

// Each early return leaves the end record's own values in place, and FindEndCentral still
// succeeds. Zip64Found is set only once the record itself has been read and its signature matched.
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
    if (end.Zip64RecordOffset > fileSize || fileSize - end.Zip64RecordOffset < kZip64EndSize)
        return;
    unsigned char rec[kZip64EndSize];
    if (!ReadAt(stream, end.Zip64RecordOffset, rec, sizeof rec))
        return;
    ByteReader r(rec, sizeof rec);
    if (r.U32() != kZip64EndSignature)
        return;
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
    // Only a field holding its marker is replaced. With TotalEntries at 65,535 and CentralSize at
    // 5,000, the count comes from the ZIP64 record and the size stays 5,000.
    if (end.ThisDisk == kMarker16)
        end.ThisDisk = thisDisk;
    if (end.CentralDisk == kMarker16)
        end.CentralDisk = centralDisk;
    if (end.EntriesOnDisk == kMarker16)
        end.EntriesOnDisk = onDisk;
    if (end.TotalEntries == kMarker16)
        end.TotalEntries = total;
    if (end.CentralSize == kMarker32)
        end.CentralSize = size;
    if (end.CentralOffset == kMarker32)
        end.CentralOffset = offset;
}

}  // namespace

bool FindEndCentral(TZipStream& stream, uint64_t fileSize, TEndCentral& end) {
    if (fileSize < kEndCentralSize)
        return false;
    // A comment is at most 65,535 bytes, so a record whose comment ends the file starts within
    // these last 65,557 bytes. A shorter file is read whole.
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
        // The match nearest the end is the fallback, for files whose comment length does not agree
        // with where the file ends.
        if (found < 0)
            found = i;
        // A match whose comment ends exactly with the file wins: in a 100-byte tail, a record at
        // 68 with a 10-byte comment gives 68 + 22 + 10 = 100. This lets the search go past
        // signature bytes that happen to lie inside a comment.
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

// Walks the blocks of `extra` (ID, length, data), gives the ZIP64 values to `record` and returns
// the other blocks unchanged for the caller to carry. The marker flags say which header fields
// held the marker value and so have their real value in the ZIP64 block.
std::string ApplyZip64Extra(const std::string& extra, TZipHeaderInfo& record, bool markerUncomp,
                            bool markerComp, bool markerOffset, bool markerDisk) {
    std::string others;
    ByteReader r(extra);
    bool zip64Seen = false;
    while (r.remaining() >= 4) {
        size_t start = r.pos();
        uint16_t id = r.U16();
        uint16_t len = r.U16();
        if (r.remaining() < len) {
            others.append(extra, start, std::string::npos);  // keep an odd tail as it is
            break;
        }
        if (id == kZip64ExtraId && !zip64Seen) {
            zip64Seen = true;
            ByteReader z(extra.data() + r.pos(), len);
            // The values have no tags, only a fixed order, so each is read only if its marker is
            // set. With just the uncompressed size and the offset marked, bytes 0-7 are the size
            // and 8-15 the offset.
            if (markerUncomp && z.remaining() >= 8)
                record.SetUncompressedSize(z.U64());
            if (markerComp && z.remaining() >= 8)
                record.SetCompressedSize(z.U64());
            if (markerOffset && z.remaining() >= 8)
                record.SetRelativeOffset(z.U64());
            if (markerDisk && z.remaining() >= 4)
                record.SetDiskNumberStart(z.U32());
        } else if (id != kZip64ExtraId) {
            others.append(extra, start, 4 + len);
        }
        r.Skip(len);
    }
    return others;
}

namespace {

// Parses one central record at `pos` of `block`; returns the position after it or 0 on failure.
size_t ParseCentralRecord(const std::string& block, size_t pos, uint64_t blockOffset,
                          TOEMConvert convert, TZipHeaderInfo& rec, uint16_t& extraLength) {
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
    std::string name = r.Bytes(nameLength);
    std::string extra = r.Bytes(extraLength);
    std::string comment = r.Bytes(commentLength);
    // One check covers all the reads above, as a read past the end makes the reader fail for good.
    // The fixed part takes 46 bytes, so a successful return is never 0.
    if (!r.ok())
        return 0;
    rec.SetCompressedSize(comp);
    rec.SetUncompressedSize(uncomp);
    rec.SetRelativeOffset(offset);
    rec.SetDiskNumberStart(disk);
    rec.OEMConvert = convert;
    rec.SetFullName(DecodeEntryName(name, rec.Flags, rec.VersionMadeBy, convert));
    rec.KeepStoredName(name);
    rec.CentralExtraLength = extraLength;
    rec.CarriedCentralExtra = ApplyZip64Extra(extra, rec, uncomp == kMarker32, comp == kMarker32,
                                              offset == kMarker32, disk == kMarker16);
    rec.FileComment = comment;
    rec.CentralPosition = static_cast<int64_t>(blockOffset + pos);
    return pos + r.pos();
}

}  // namespace

bool ReadCentralDirectory(TZipStream& stream, uint64_t fileSize, const TEndCentral& end,
                          TOEMConvert convert, TSortedZip& entries, const LoadProgress& progress) {
    entries.Clear();
    if (end.TotalEntries == 0)
        return true;
    // The directory lies between its offset and the end records; read it in one piece.
    uint64_t limit = end.RecordPosition >= 0 ? static_cast<uint64_t>(end.RecordPosition) : fileSize;
    if (end.CentralOffset >= limit)
        return false;
    std::string block(limit - end.CentralOffset, '\0');
    if (!ReadAt(stream, end.CentralOffset, block.data(), block.size()))
        return false;

    // The entry count decides where parsing stops, not CentralSize, so ZIP64 end records at the
    // end of the block are not taken for entries.
    size_t pos = 0;
    uint16_t previousExtra = 0;
    TZipHeaderPtr previous;
    for (uint64_t i = 0; i < end.TotalEntries; ++i) {
        if (progress)
            progress();
        auto rec = std::make_shared<TZipHeaderInfo>();
        uint16_t extraLength = 0;
        size_t next = ParseCentralRecord(block, pos, end.CentralOffset, convert, *rec, extraLength);
        if (next == 0 && previous && previousExtra > 0) {
            // The previous record may have claimed extra fields it did not have.
            size_t retry = pos - previousExtra;
            // Example: a previous record at 0 with a 10-byte name and a claimed 20-byte extra
            // field ended at 46 + 10 + 20 = 76, so the retry starts at 56.
            next = ParseCentralRecord(block, retry, end.CentralOffset, convert, *rec, extraLength);
            if (next != 0) {
                previous->CentralExtraLength = 0;
                previous->CarriedCentralExtra.clear();
            }
        }
        if (next == 0)
            return false;
        previousExtra = extraLength;
        // Copied before the move below, so that a retry for the next record can still correct this
        // one.
        previous = rec;
        pos = next;
        entries.Append(std::move(rec));
    }
    return true;
}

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
        // The bound keeps a whole header in the buffer, so the reader below cannot run short, and
        // `hit` equal to `want` can only mean no match.
        for (size_t i = 0; i + kLocalHeaderSize <= want; ++i) {
            if (buf[i] == 0x50 && LoadU32(&buf[i]) == kLocalSignature && buf[i + 5] < 10) {
                hit = i;
                break;
            }
        }
        if (hit == want) {
            // Windows overlap by 29 bytes, so a header cut by the edge is found whole next time:
            // 65,566 bytes read advance `pos` by 65,537.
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
        // A local header has no version-made-by field. Keeping only the low byte leaves the host
        // system, held in the high byte, at 0 for DecodeEntryName.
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
            // The last two flags are false because a local header has no offset or disk field; the
            // offset was set from headerPos.
            ApplyZip64Extra(nameExtra.substr(nameLength), *rec, uncomp == kMarker32,
                            comp == kMarker32, false, false);
        }
        uint64_t next = headerPos + kLocalHeaderSize + nameLength + extraLength;
        // The first test keeps the subtraction from wrapping. In a 1,000-byte file, a header at
        // 900 with a 10-byte name puts the data at 940, so a packed size of 61 or more ends the
        // scan and this entry is left out.
        if (next > fileSize || fileSize - next < rec->CompressedSize())
            break;
        next += rec->CompressedSize();
        if (rec->Flags & kFlagDataDescriptor)
            next += 16;
        entries.Append(std::move(rec));
        // `dataEnd` becomes CentralOffset after the loop, so it is held to the file's size.
        dataEnd = std::min(next, fileSize);
        pos = dataEnd;
        if (progress)
            progress();
    }
    // A cut-off entry ends the loop but not the rebuild: the entries collected so far count as
    // success, and `end` is untouched when there are none.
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
