// Zip64 decisions and the local / central header encoders of TZipHeaderInfo.
#include "zip/zip_header_info.h"

#include "zip/byte_io.h"
#include "zip/zip_names.h"
#include "zip/zip_stream.h"

namespace tarvelo::zip {

// Turns an entry record into the bytes of its local and central headers and decides which values
// move into a Zip64 extra field. Such a value leaves a marker in its fixed field, so the size from
// LocalZip64 or CentralZip64 must match what the encoder writes. The name is split after its last
// delimiter, "a/b.txt" becoming "a/" and "b.txt", and a name read from an archive can be kept byte
// for byte until it changes. For a newly written entry WriteLocalHeader comes first, since it
// records the offset the central header needs.
void TZipHeaderInfo::SetFullName(std::string_view fullName) {
    nameIsStored_ = false;
    size_t cut = fullName.rfind(kNativeDelimiter);
    if (cut == std::string_view::npos) {
        folder_.clear();
        fileName_.assign(fullName);
    } else {
        folder_.assign(fullName.substr(0, cut + 1));
        fileName_.assign(fullName.substr(cut + 1));
    }
}

// Compares the bytes with the current name and Flags, so both must be set beforehand. UTF-8 bytes
// for "é" with the UTF-8 flag clear match the name but not the flag: only the mark is set. Bytes
// that differ from the name are copied into the rare block.
void TZipHeaderInfo::KeepStoredName(std::string_view bytes) {
    bool keep = true;
    nameIsStored_ = false;
    if constexpr (kNativeDelimiter == '/') {
        const bool sameBytes = bytes.size() == folder_.size() + fileName_.size() &&
                               bytes.compare(0, folder_.size(), folder_) == 0 &&
                               bytes.compare(folder_.size(), std::string::npos, fileName_) == 0;
        const bool utf8 = !IsAscii(bytes) && IsValidUtf8(bytes);
        keep = !(sameBytes && utf8 == ((Flags & kFlagUtf8) != 0));
        if (keep && sameBytes) {
            // The name itself stands for the bytes while it is not changed (the setters clear
            // the mark); nothing else is kept.
            nameIsStored_ = true;
            keep = false;
        }
    }
    // With nothing to keep and no older copy to drop, the rare block can stay as it is; otherwise
    // the code below also clears a stale stored name.
    if (!keep && (!rare_ || !rare_->hasStored))
        return;
    Rare next = rare_ ? *rare_ : Rare();
    next.hasStored = keep;
    next.storedBytes = keep ? std::string(bytes) : std::string();
    next.storedFor = keep ? FullName() : std::string();
    ReplaceRare(std::move(next));
}

// May change flags, but only when the name is encoded afresh, so the encoders call this before
// they write the flags field.
std::string TZipHeaderInfo::EncodedName(uint16_t& flags) const {
    if (nameIsStored_)
        return FullName();
    // The copy counts only while the name it was taken for is still current; after a rename the
    // old bytes are ignored.
    if (rare_ && rare_->hasStored && rare_->storedFor == FullName())
        return rare_->storedBytes;
    return EncodeEntryName(FullName(), flags);
}

// The block is const once built, so changes are made on a copy that replaces it whole. It is
// dropped when it holds neither a stored name nor a comment.
void TZipHeaderInfo::ReplaceRare(Rare next) {
    rare_ = next.hasStored || !next.comment.empty() ? std::make_shared<const Rare>(std::move(next))
                                                    : nullptr;
}

const std::string& TZipHeaderInfo::FileComment() const {
    static const std::string none;
    return rare_ ? rare_->comment : none;
}

void TZipHeaderInfo::SetFileComment(const std::string& comment) {
    if (comment.empty() && (!rare_ || rare_->comment.empty()))
        return;
    Rare next = rare_ ? *rare_ : Rare();
    next.comment = comment;
    ReplaceRare(std::move(next));
}

// DataSize counts the payload without the 4-byte id and length. A large uncompressed size brings
// in both sizes, even if the compressed one is small: 5 GiB packed to 1 GiB at offset 0 on disk 0
// gives 16. ReserveZip64Sizes does the same for sizes that would fit.
TZip64Block TZipHeaderInfo::LocalZip64() const {
    TZip64Block z;
    z.UncompressedSize = uncompressedSize_;
    z.CompressedSize = compressedSize_;
    z.RelativeOffset = relativeOffset_;
    z.DiskNumberStart = diskNumberStart_;
    uint16_t size = 0;
    if (Overflows32(uncompressedSize_) || ReserveZip64Sizes) {
        size += 16;  // both sizes
    } else if (Overflows32(compressedSize_)) {
        size += 8;
    }
    if (Overflows32(relativeOffset_))
        size += 8;
    if (diskNumberStart_ >= kMarker16)
        size += 4;
    z.DataSize = size;
    return z;
}

// Unlike the local form, each size counts by itself here and ReserveZip64Sizes plays no part: 5
// GiB packed to 1 GiB at offset 0 on disk 0 gives 8.
TZip64Block TZipHeaderInfo::CentralZip64() const {
    TZip64Block z;
    z.UncompressedSize = uncompressedSize_;
    z.CompressedSize = compressedSize_;
    z.RelativeOffset = relativeOffset_;
    z.DiskNumberStart = diskNumberStart_;
    uint16_t size = 0;
    if (Overflows32(uncompressedSize_))
        size += 8;
    if (Overflows32(compressedSize_))
        size += 8;
    if (Overflows32(relativeOffset_))
        size += 8;
    if (diskNumberStart_ >= kMarker16)
        size += 4;
    z.DataSize = size;
    return z;
}

std::string EncodeLocalHeader(const TZipHeaderInfo& r, const std::string& localExtra) {
    uint16_t flags = r.Flags;
    std::string name = r.EncodedName(flags);
    TZip64Block z = r.LocalZip64();
    // These repeat the size choices of LocalZip64; changing one without the other would make the
    // declared field length disagree with the bytes written.
    bool bothSizes = Overflows32(r.UncompressedSize()) || r.ReserveZip64Sizes;
    bool compressedOnly = !bothSizes && Overflows32(r.CompressedSize());

    std::string out;
    out.reserve(kLocalHeaderSize + name.size() + localExtra.size() + 32);
    ByteWriter w(out);
    w.U32(kLocalSignature);
    w.U16(z.DataSize ? kVersionNeededZip64 : kVersionNeededDefault);
    w.U16(flags);
    w.U16(r.CompressionMethod);
    w.U32(r.ModDateTime);
    w.U32(r.CRC32);
    w.U32(bothSizes || compressedOnly ? kMarker32 : static_cast<uint32_t>(r.CompressedSize()));
    w.U32(bothSizes ? kMarker32 : static_cast<uint32_t>(r.UncompressedSize()));
    w.U16(static_cast<uint16_t>(name.size()));
    // The length covers the Zip64 field with its 4-byte head plus the caller's extra data: a
    // 16-byte payload and 9 bytes of localExtra give 29.
    w.U16(static_cast<uint16_t>(localExtra.size() + (z.DataSize ? 4 + z.DataSize : 0)));
    w.Bytes(name);
    if (z.DataSize) {
        w.U16(kZip64ExtraId);
        w.U16(z.DataSize);
        if (bothSizes) {
            w.U64(z.UncompressedSize);
            w.U64(z.CompressedSize);
        } else if (compressedOnly) {
            w.U64(z.CompressedSize);
        }
        if (Overflows32(z.RelativeOffset))
            w.U64(z.RelativeOffset);
        if (z.DiskNumberStart >= kMarker16)
            w.U32(z.DiskNumberStart);
    }
    w.Bytes(localExtra);
    return out;
}

std::string EncodeCentralHeader(const TZipHeaderInfo& r) {
    uint16_t flags = r.Flags;
    std::string name = r.EncodedName(flags);
    TZip64Block z = r.CentralZip64();
    const std::string_view carried = r.CarriedCentralExtra();
    // The comment length field has 16 bits, so longer comments are cut to 65535 bytes.
    std::string comment = r.FileComment().substr(0, 0xFFFF);

    std::string out;
    out.reserve(kCentralHeaderSize + name.size() + carried.size() + comment.size() + 32);
    ByteWriter w(out);
    w.U32(kCentralSignature);
    w.U16(r.VersionMadeBy);
    w.U16(z.DataSize ? kVersionNeededZip64 : kVersionNeededDefault);
    w.U16(flags);
    w.U16(r.CompressionMethod);
    w.U32(r.ModDateTime);
    w.U32(r.CRC32);
    w.U32(Overflows32(r.CompressedSize()) ? kMarker32 : static_cast<uint32_t>(r.CompressedSize()));
    w.U32(Overflows32(r.UncompressedSize()) ? kMarker32
                                            : static_cast<uint32_t>(r.UncompressedSize()));
    w.U16(static_cast<uint16_t>(name.size()));
    w.U16(static_cast<uint16_t>(carried.size() + (z.DataSize ? 4 + z.DataSize : 0)));
    w.U16(static_cast<uint16_t>(comment.size()));
    w.U16(r.DiskNumberStart() >= kMarker16 ? kMarker16
                                           : static_cast<uint16_t>(r.DiskNumberStart()));
    w.U16(0);  // internal attributes
    w.U32(r.ExternalAttributes);
    w.U32(Overflows32(r.RelativeOffset()) ? kMarker32 : static_cast<uint32_t>(r.RelativeOffset()));
    w.Bytes(name);
    w.Bytes(carried);
    if (z.DataSize) {
        w.U16(kZip64ExtraId);
        w.U16(z.DataSize);
        // A reader finds these values by order alone, guided by which fixed fields hold markers,
        // so the order and the conditions must mirror the header above.
        if (Overflows32(z.UncompressedSize))
            w.U64(z.UncompressedSize);
        if (Overflows32(z.CompressedSize))
            w.U64(z.CompressedSize);
        if (Overflows32(z.RelativeOffset))
            w.U64(z.RelativeOffset);
        if (z.DiskNumberStart >= kMarker16)
            w.U32(z.DiskNumberStart);
    }
    w.Bytes(comment);
    return out;
}

void WriteLocalHeader(TZipHeaderInfo& record, TZipStream& stream, const std::string& localExtra) {
    // The offset has to be set before encoding, since it may itself need room in the Zip64 field.
    record.SetRelativeOffset(stream.Position());
    std::string bytes = EncodeLocalHeader(record, localExtra);
    record.VersionNeeded =
        record.LocalZip64().DataSize ? kVersionNeededZip64 : kVersionNeededDefault;
    stream.Write(bytes);
}

void WriteCentralHeader(const TZipHeaderInfo& record, TZipStream& stream) {
    stream.Write(EncodeCentralHeader(record));
}

// Copies the other fields whole, heads included: a 20-byte Zip64 field followed by a 9-byte field
// leaves 9 bytes. A field whose length runs past the end stops the loop, and it and any tail under
// 4 bytes are left out.
std::string StripZip64Fields(const std::string& extra) {
    std::string out;
    ByteReader r(extra);
    while (r.remaining() >= 4) {
        size_t start = r.pos();
        uint16_t id = r.U16();
        uint16_t len = r.U16();
        if (r.remaining() < len)
            break;
        r.Skip(len);
        if (id != kZip64ExtraId)
            out.append(extra, start, 4 + len);
    }
    return out;
}

}  // namespace tarvelo::zip
