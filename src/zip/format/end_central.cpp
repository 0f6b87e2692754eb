// Encoding of the end of central directory record and its Zip64 companions.
#include "zip/format/end_central.h"

#include <cstring>

#include "zip/format/byte_io.h"
#include "zip/format/zip_header_info.h"
#include "zip/format/zip_stream.h"

namespace tarvelo::zip {

namespace {

// Serialises the records that close a ZIP archive and tracks whether the archive comment was
// changed. NeedsZip64 decides both whether Encode emits the Zip64 records and whether
// WriteEndCentral updates the locator fields, so the stored fields and the written bytes agree.
std::string CString(const std::string& s) {
    return std::string(s.c_str());
}

// The marker value itself counts as overflow, because a field holding it sends readers to the
// Zip64 record.
bool CountOverflows(uint64_t count) {
    return count >= kMarker16;
}

}  // namespace

void TEndCentral::SetComment(const std::string& comment) {
    // Replacing "a" with "a", NUL, "b" is no modification, yet the new bytes are still stored.
    if (CString(comment) != CString(comment_))
        Modified = true;
    comment_ = comment;
}

bool TEndCentral::NeedsZip64() const {
    return ThisDisk >= kMarker16 || CentralDisk >= kMarker16 || CountOverflows(EntriesOnDisk) ||
           CountOverflows(TotalEntries) || Overflows32(CentralSize) || Overflows32(CentralOffset);
}

std::string TEndCentral::Encode(uint64_t zip64RecordOffset) const {
    std::string out;
    ByteWriter w(out);
    // The length field has 16 bits, so a longer comment is cut in the output only; comment_ stays
    // whole.
    std::string comment = comment_.substr(0, 0xFFFF);
    if (NeedsZip64()) {
        w.U32(kZip64EndSignature);
        // The 12 bytes left out are the 4-byte signature and this 8-byte size field.
        w.U64(kZip64EndSize - 12);  // size of the rest of the record
        w.U16(kVersionMadeBy);
        w.U16(kVersionNeededZip64);
        w.U32(ThisDisk);
        w.U32(CentralDisk);
        w.U64(EntriesOnDisk);
        w.U64(TotalEntries);
        w.U64(CentralSize);
        w.U64(CentralOffset);
        w.U32(kZip64LocatorSignature);
        w.U32(ThisDisk);  // the disk holding the Zip64 record is this one
        w.U64(zip64RecordOffset);
        w.U32(ThisDisk + 1);
    }
    // Each field is judged on its own: one overflowing count becomes the marker while the others
    // keep their real values.
    auto u16 = [](uint64_t v) { return v >= kMarker16 ? kMarker16 : static_cast<uint16_t>(v); };
    auto u32 = [](uint64_t v) { return Overflows32(v) ? kMarker32 : static_cast<uint32_t>(v); };
    w.U32(kEndCentralSignature);
    w.U16(u16(ThisDisk));
    w.U16(u16(CentralDisk));
    w.U16(u16(EntriesOnDisk));
    w.U16(u16(TotalEntries));
    w.U32(u32(CentralSize));
    w.U32(u32(CentralOffset));
    w.U16(static_cast<uint16_t>(comment.size()));
    w.Bytes(comment);
    return out;
}

void WriteEndCentral(TEndCentral& record, TZipStream& stream) {
    // Taken before writing, since the Zip64 record, when present, is the first thing written here.
    uint64_t at = stream.Position();
    if (record.NeedsZip64()) {
        record.Zip64RecordDisk = record.ThisDisk;
        record.Zip64RecordOffset = at;
        record.TotalDisks = record.ThisDisk + 1;
    }
    stream.Write(record.Encode(at));
}

}  // namespace tarvelo::zip
