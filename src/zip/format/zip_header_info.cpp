// Zip64 decisions and the local / central header encoders of TZipHeaderInfo.
#include "zip/format/zip_header_info.h"

#include <cstdint>

#include "zip/format/byte_io.h"
#include "zip/format/zip_names.h"
#include "zip/format/zip_stream.h"

namespace tarvelo::zip {

// The delimiter stays with the folder, so FullName() gives back the same text by plain joining.
// "docs/a.txt" becomes "docs/" and "a.txt"; "docs/" leaves an empty file name, which is what
// IsFolderEntry() tests.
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

// Call this after the name and Flags are set: both are compared with the bytes to decide whether
// anything must be remembered.
void TZipHeaderInfo::KeepStoredName(std::string_view bytes) {
    bool keep = true;
    nameIsStored_ = false;
    if constexpr (kNativeDelimiter == '/') {
        const bool sameBytes = bytes.size() == folder_.size() + fileName_.size() &&
                               bytes.compare(0, folder_.size(), folder_) == 0 &&
                               bytes.compare(folder_.size(), std::string::npos, fileName_) == 0;
        // The bit 11 a fresh encoding would give. If the bytes and this bit both agree with the
        // record, nothing is kept; a UTF-8 name read without the flag agrees in its bytes alone
        // and gets the one-bit mark below.
        const bool utf8 = !IsAscii(bytes) && IsValidUtf8(bytes);
        keep = !(sameBytes && utf8 == ((Flags & kFlagUtf8) != 0));
        if (keep && sameBytes) {
            // The name itself stands for the bytes while it is not changed (the setters clear
            // the mark); nothing else is kept.
            nameIsStored_ = true;
            keep = false;
        }
    }
    // With nothing to keep and no old bytes to drop, the rare part stays as it is, still shared
    // and with its comment.
    if (!keep && (!rare_ || !rare_->hasStored))
        return;
    // Copied records may share the rare part, so the change is made on a copy, which also carries
    // the comment along.
    Rare next = rare_ ? *rare_ : Rare();
    next.hasStored = keep;
    next.storedBytes = keep ? std::string(bytes) : std::string();
    next.storedFor = keep ? FullName() : std::string();
    ReplaceRare(std::move(next));
}

std::string TZipHeaderInfo::EncodedName(uint16_t& flags) const {
    if (nameIsStored_)
        return FullName();
    // The name setters leave the rare part alone; this comparison is what retires the stored bytes
    // after a rename. Like the return above, it leaves `flags` untouched, so bit 11 stays as it
    // was read.
    if (rare_ && rare_->hasStored && rare_->storedFor == FullName())
        return rare_->storedBytes;
    return EncodeEntryName(FullName(), flags);
}

// A part with neither stored bytes nor comment becomes null, so an entry whose comment is cleared
// gives its memory back.
void TZipHeaderInfo::ReplaceRare(Rare next) {
    rare_ = next.hasStored || !next.comment.empty() ? std::make_shared<const Rare>(std::move(next))
                                                    : nullptr;
}

// The reference points into the rare part, so it must not be used after SetFileComment or
// KeepStoredName has replaced that part.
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

// DataSize has to equal the bytes EncodeLocalHeader writes under the same conditions; change the
// two together, or the extra field's length no longer fits its content.
TZip64Block TZipHeaderInfo::LocalZip64() const {
    TZip64Block z;
    z.UncompressedSize = uncompressedSize_;
    z.CompressedSize = compressedSize_;
    z.RelativeOffset = relativeOffset_;
    z.DiskNumberStart = diskNumberStart_;
    uint16_t size = 0;
    // The sizes go in as a pair here, unlike in CentralZip64: 5 GiB packed to 1 GiB counts 16
    // bytes in the local header but 8 in the central one.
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
    // The marker value itself counts as overflow, because a classic field holding it sends the
    // reader to the Zip64 field.
    if (diskNumberStart_ >= kMarker16)
        size += 4;
    z.DataSize = size;
    return z;
}

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr uint32_t kNtfsStep = 100;
// 100 ns steps from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeAtUnixEpoch = 116444736000000000;

// Rounds down where C++ division rounds toward zero, so times before 1970 fall into the right
// step: -50 / 100 gives -1, not 0. `b` must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void TZipHeaderInfo::SetExactTime(int64_t seconds, int32_t nanoseconds) {
    // Kept at the NTFS field's resolution, so that what is compared is what is stored.
    const int64_t ns = seconds * kNsPerSecond + nanoseconds;
    // For example, 1 s and 123456789 ns is kept as 1123456700, and 50 ns before 1970 as -100.
    ExactTime = FloorDiv(ns, kNtfsStep) * kNtfsStep;
    ExactTimeStep = kNtfsStep;
    WritesTimeFields = true;
}

std::string EncodeTimeFields(const TZipHeaderInfo& r, THeaderKind kind) {
    std::string out;
    if (!r.WritesTimeFields || r.ExactTimeStep == 0)
        return out;
    ByteWriter w(out);
    const int64_t seconds = FloorDiv(r.ExactTime, kNsPerSecond);
    // Seconds outside the signed 32-bit range (1901 to 2038) would wrap, so the field is left out;
    // the central header still tells the time through the NTFS field.
    if (seconds >= INT32_MIN && seconds <= INT32_MAX) {
        w.U16(kExtendedTimeExtraId);
        w.U16(5);
        w.U8(1);  // the modification time follows
        w.U32(static_cast<uint32_t>(static_cast<int32_t>(seconds)));
    }
    if (kind == THeaderKind::Local)
        return out;
    // Rounds to the field's 100 ns steps and then moves the zero point to 1601, so an ExactTime of
    // 0 is stored as 116444736000000000.
    const auto fileTime =
        static_cast<uint64_t>(FloorDiv(r.ExactTime, kNtfsStep) + kFileTimeAtUnixEpoch);
    w.U16(kNtfsExtraId);
    // 4 reserved bytes, 4 for the tag and its size, and three times of 8 bytes.
    w.U16(32);
    w.U32(0);         // reserved
    w.U16(1);         // attribute tag 1: the three times
    w.U16(24);        // its size
    w.U64(fileTime);  // modified
    w.U64(fileTime);  // accessed
    w.U64(fileTime);  // created
    return out;
}

// The fields may come in either order: the NTFS branch overwrites an extended timestamp, and the
// other branch gives way once the step is already the NTFS one. Data that is too short or
// malformed leaves the record's time unchanged.
void TakeTimeField(uint16_t id, std::string_view data, TZipHeaderInfo& r) {
    if (id == kNtfsExtraId) {
        ByteReader f(data.data(), data.size());
        f.Skip(4);
        while (f.remaining() >= 4) {
            const uint16_t tag = f.U16();
            const uint16_t size = f.U16();
            if (f.remaining() < size)
                return;
            if (tag == 1 && size >= 24) {
                // A time too far from 1970 for nanoseconds in 64 bits is no time a file has:
                // the entry keeps its MS-DOS time.
                const auto fileTime = static_cast<int64_t>(f.U64());
                int64_t sinceEpoch = 0;
                int64_t exact = 0;
                // An NTFS time of 0, for instance, lies 116444736000000000 steps before 1970;
                // times 100 that exceeds 64 bits, so it is not taken.
                if (!__builtin_sub_overflow(fileTime, kFileTimeAtUnixEpoch, &sinceEpoch) &&
                    !__builtin_mul_overflow(sinceEpoch, int64_t{kNtfsStep}, &exact)) {
                    r.ExactTime = exact;
                    r.ExactTimeStep = kNtfsStep;
                }
                return;
            }
            f.Skip(size);
        }
    } else if (id == kExtendedTimeExtraId && r.ExactTimeStep != kNtfsStep && data.size() >= 5 &&
               (static_cast<uint8_t>(data[0]) & 1) != 0) {
        // The first byte holds the flags tested above. The seconds are read as signed, so
        // 0xFFFFFFFF means one second before 1970.
        ByteReader f(data.data() + 1, 4);
        r.ExactTime = static_cast<int64_t>(static_cast<int32_t>(f.U32())) * kNsPerSecond;
        r.ExactTimeStep = static_cast<uint32_t>(kNsPerSecond);
    }
}

void TakeAesField(uint16_t id, std::string_view data, TZipHeaderInfo& r) {
    TAesField field;
    if (id != kAesExtraId || !DecodeAesField(data, field))
        return;
    // A strength or version beyond what the bits hold is no AES this reader knows.
    r.AesMethod = field.method;
    // AesStrength and AesVersion have two bits: a strength of 5 would be cut to 1 and pass for a
    // known one. Stored as 0 it makes IsAes() false; version 3 marks an unknown version.
    r.AesStrength = field.strength <= 3 ? field.strength : 0;
    r.AesVersion = field.version <= 2 ? field.version : 3;
}

namespace {

// The AES field this program writes for the entries it encrypts.
std::string OwnAesField(const TZipHeaderInfo& r) {
    // A carried entry has its AES field among the carried extra bytes, so writing one here as well
    // would store it twice.
    if (!r.WritesAesField)
        return {};
    return EncodeAesField(TAesField{static_cast<uint16_t>(r.AesVersion),
                                    static_cast<uint8_t>(r.AesStrength), r.AesMethod});
}

uint16_t VersionNeeded(const TZipHeaderInfo& r, bool zip64) {
    if (r.IsAes())
        return kVersionNeededAes;
    return zip64 ? kVersionNeededZip64 : kVersionNeededDefault;
}

}  // namespace

std::string EncodeLocalHeader(const TZipHeaderInfo& r, const std::string& localExtra) {
    uint16_t flags = r.Flags;
    // Has to come before the flags are written, as encoding a new name may change bit 11 in this
    // local copy.
    std::string name = r.EncodedName(flags);
    TZip64Block z = r.LocalZip64();
    const std::string ownFields = EncodeTimeFields(r, THeaderKind::Local) + OwnAesField(r);
    // The same tests as in LocalZip64, deciding which classic fields get the marker and which
    // values follow in the Zip64 field.
    bool bothSizes = Overflows32(r.UncompressedSize()) || r.ReserveZip64Sizes;
    bool compressedOnly = !bothSizes && Overflows32(r.CompressedSize());

    std::string out;
    out.reserve(kLocalHeaderSize + name.size() + localExtra.size() + 32);
    ByteWriter w(out);
    w.U32(kLocalSignature);
    w.U16(VersionNeeded(r, z.DataSize != 0));
    w.U16(flags);
    w.U16(r.CompressionMethod);
    w.U32(r.ModDateTime);
    w.U32(r.CRC32);
    // With ReserveZip64Sizes even a 10-byte entry gets markers here and its real sizes in the
    // Zip64 field, so the header's length does not depend on how the sizes turn out.
    w.U32(bothSizes || compressedOnly ? kMarker32 : static_cast<uint32_t>(r.CompressedSize()));
    w.U32(bothSizes ? kMarker32 : static_cast<uint32_t>(r.UncompressedSize()));
    w.U16(static_cast<uint16_t>(name.size()));
    // The 4 are the Zip64 field's own ID and size. A new unencrypted entry with both sizes in
    // Zip64 and an extended timestamp has 20 + 9 = 29 bytes.
    w.U16(static_cast<uint16_t>(localExtra.size() + ownFields.size() +
                                (z.DataSize ? 4 + z.DataSize : 0)));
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
    w.Bytes(ownFields);
    return out;
}

std::string EncodeCentralHeader(const TZipHeaderInfo& r) {
    uint16_t flags = r.Flags;
    std::string name = r.EncodedName(flags);
    TZip64Block z = r.CentralZip64();
    const std::string_view carried = r.CarriedCentralExtra();
    const std::string ownFields = EncodeTimeFields(r, THeaderKind::Central) + OwnAesField(r);
    // The comment's length field has 16 bits, so longer text is cut to 65535 bytes to keep length
    // and content in agreement.
    std::string comment = r.FileComment().substr(0, 0xFFFF);

    std::string out;
    out.reserve(kCentralHeaderSize + name.size() + carried.size() + comment.size() + 32);
    ByteWriter w(out);
    w.U32(kCentralSignature);
    w.U16(r.VersionMadeBy);
    w.U16(VersionNeeded(r, z.DataSize != 0));
    w.U16(flags);
    w.U16(r.CompressionMethod);
    w.U32(r.ModDateTime);
    w.U32(r.CRC32);
    w.U32(Overflows32(r.CompressedSize()) ? kMarker32 : static_cast<uint32_t>(r.CompressedSize()));
    w.U32(Overflows32(r.UncompressedSize()) ? kMarker32
                                            : static_cast<uint32_t>(r.UncompressedSize()));
    w.U16(static_cast<uint16_t>(name.size()));
    w.U16(static_cast<uint16_t>(carried.size() + ownFields.size() +
                                (z.DataSize ? 4 + z.DataSize : 0)));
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
        // The values carry no labels: a reader tells them apart by their fixed order and by which
        // classic fields hold a marker. These tests must therefore match the ones used for the
        // classic fields above.
        if (Overflows32(z.UncompressedSize))
            w.U64(z.UncompressedSize);
        if (Overflows32(z.CompressedSize))
            w.U64(z.CompressedSize);
        if (Overflows32(z.RelativeOffset))
            w.U64(z.RelativeOffset);
        if (z.DiskNumberStart >= kMarker16)
            w.U32(z.DiskNumberStart);
    }
    w.Bytes(ownFields);
    w.Bytes(comment);
    return out;
}

void WriteLocalHeader(TZipHeaderInfo& record, TZipStream& stream, const std::string& localExtra) {
    // Set before encoding, since the offset takes part in the Zip64 decision and so in the
    // header's length and version.
    record.SetRelativeOffset(stream.Position());
    std::string bytes = EncodeLocalHeader(record, localExtra);
    record.VersionNeeded = VersionNeeded(record, record.LocalZip64().DataSize != 0);
    stream.Write(bytes);
}

// Encodes the record as it stands, so its offset, sizes and CRC must be final; the offset comes
// from WriteLocalHeader.
void WriteCentralHeader(const TZipHeaderInfo& record, TZipStream& stream) {
    stream.Write(EncodeCentralHeader(record));
}

namespace {

// Copies the fields that `drop` does not pick, headers included and in their order. The walk ends
// at fewer than 4 remaining bytes or at a field whose length runs past the end, so what follows
// from there is not copied.
template <typename Drop>
std::string StripFields(const std::string& extra, Drop drop) {
    std::string out;
    ByteReader r(extra);
    while (r.remaining() >= 4) {
        size_t start = r.pos();
        uint16_t id = r.U16();
        uint16_t len = r.U16();
        if (r.remaining() < len)
            break;
        r.Skip(len);
        if (!drop(id))
            out.append(extra, start, 4 + len);
    }
    return out;
}

}  // namespace

// The encoders work out the Zip64 field afresh, so an old one left in the carried bytes would
// stand beside it with outdated values.
std::string StripZip64Fields(const std::string& extra) {
    return StripFields(extra, [](uint16_t id) { return id == kZip64ExtraId; });
}

// Serves entries that get new time fields from EncodeTimeFields, which would otherwise hold the
// old and the new time together.
std::string StripTimeFields(const std::string& extra) {
    return StripFields(
        extra, [](uint16_t id) { return id == kExtendedTimeExtraId || id == kNtfsExtraId; });
}

}  // namespace tarvelo::zip
