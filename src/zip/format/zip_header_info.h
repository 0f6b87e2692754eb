// TZipHeaderInfo: one archive entry in memory, with the encoders of its local and central headers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zip/format/aes_field.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

class TZipStream;

// The Zip64 extended information of an entry as the encoders write it: which values overflow
// their classic fields decides which of these are present.
struct TZip64Block {
    uint16_t HeaderId = kZip64ExtraId;
    uint16_t DataSize = 0;
    uint64_t UncompressedSize = 0;
    uint64_t CompressedSize = 0;
    uint64_t RelativeOffset = 0;
    uint32_t DiskNumberStart = 0;
};

// True when a 64-bit size or offset must go to a Zip64 field (high half set, or all ones).
inline bool Overflows32(uint64_t value) {
    return value >= kMarker32;
}

// Bytes that only some records have: a pointer's size in the others (a string would take four).
class TRareBytes {
  public:
    TRareBytes() = default;
    TRareBytes(const TRareBytes& other) { Assign(other.View()); }
    TRareBytes& operator=(const TRareBytes& other) {
        if (this != &other)
            Assign(other.View());
        return *this;
    }
    TRareBytes(TRareBytes&&) noexcept = default;
    TRareBytes& operator=(TRareBytes&&) noexcept = default;

    std::string_view View() const {
        if (!data_)
            return {};
        uint32_t size;
        std::memcpy(&size, data_.get(), sizeof size);
        return {data_.get() + sizeof size, size};
    }
    void Assign(std::string_view bytes) {
        if (bytes.empty()) {
            data_.reset();
            return;
        }
        const auto size = static_cast<uint32_t>(bytes.size());
        auto data = std::make_unique_for_overwrite<char[]>(sizeof size + bytes.size());
        std::memcpy(data.get(), &size, sizeof size);
        std::memcpy(data.get() + sizeof size, bytes.data(), bytes.size());
        data_ = std::move(data);
    }

  private:
    std::unique_ptr<char[]> data_;  // the size (32 bits), then the bytes; null when empty
};

class TZipHeaderInfo {
  public:
    TZipHeaderInfo() = default;
    // Records are copied field by field, comment and carried extra fields included.
    void Assign(const TZipHeaderInfo& other) { *this = other; }

    // Classic header fields.
    uint16_t VersionMadeBy = kVersionMadeBy;
    uint16_t VersionNeeded = kVersionNeededDefault;  // recomputed at every write
    uint16_t Flags = 0;
    uint16_t CompressionMethod = kMethodDeflated;
    uint32_t ModDateTime = 0;  // MS-DOS local date (high 16 bits) and time (low 16 bits)
    uint32_t CRC32 = 0xFFFFFFFFu;
    uint32_t ExternalAttributes = 0x20;
    uint16_t CentralExtraLength = 0;  // extra bytes of the central record read from an archive
    uint16_t LocalExtraLength = 0;    // extra bytes of the local header (kept entries)
    uint16_t InternalAttributes = 1;

    // Working marks of the reader and tester.
    bool Selected = false;
    bool Processed = false;
    bool MarkedForDeletion = false;
    // Rebuilt from a local header whose data descriptor could not be found: sizes and CRC are
    // not known, so the entry can be neither tested nor carried over.
    bool SizesUnknown = false;
    // The local header reserves a Zip64 size field even when the sizes turn out to fit, so that
    // the rewrite after the data keeps the header's length (set for sources near 4 GiB).
    bool ReserveZip64Sizes = false;
    TOEMConvert OEMConvert = TOEMConvert::oemAlways;
    int64_t CentralPosition = -1;  // where the central record lay in the archive it came from

    // The modification time finer than the two-second MS-DOS stamp: Unix nanoseconds, from the
    // NTFS extra field (ExactTimeStep 100) or else the extended-timestamp one (1,000,000,000).
    // ExactTimeStep 0: the entry has neither, and only ModDateTime tells its time.
    int64_t ExactTime = 0;
    uint32_t ExactTimeStep = 0;
    // Set for entries this program writes: both headers get both time fields for ExactTime.
    // (Entries read from an archive keep theirs among the carried extra fields.)
    bool WritesTimeFields = false;
    // WinZip AES: CompressionMethod is kMethodAes and AesMethod the method of the data
    // (AesStrength 0: no known AES field). Read from the 0x9901 field, which the encoders write
    // for the entries this program encrypts (WritesAesField); a carried entry keeps its own.
    // Bit fields in what was padding: records stay as small as they were.
    uint8_t AesStrength : 2 = 0;  // 1..3: 128, 192, 256-bit keys
    uint8_t AesVersion : 2 = 0;   // 1: AE-1, the CRC is checked too; 2: AE-2, the CRC is 0
    bool WritesAesField : 1 = false;
    uint16_t AesMethod = 0;
    bool IsAes() const { return CompressionMethod == kMethodAes && AesStrength != 0; }
    // The method the (decrypted) data is compressed with.
    uint16_t DataMethod() const { return IsAes() ? AesMethod : CompressionMethod; }
    void SetDataMethod(uint16_t method) { (IsAes() ? AesMethod : CompressionMethod) = method; }
    // Gives the entry the exact time of a file: Unix seconds and nanoseconds within them.
    void SetExactTime(int64_t seconds, int32_t nanoseconds);

    // Central extra fields of an entry read from an archive, without any Zip64 field; written
    // again, in their order, when the entry is carried over.
    std::string_view CarriedCentralExtra() const { return carriedExtra_.View(); }
    void SetCarriedCentralExtra(std::string_view bytes) { carriedExtra_.Assign(bytes); }
    // The entry comment (empty when none).
    const std::string& FileComment() const;
    void SetFileComment(const std::string& comment);

    // Sizes, offset and disk number as 64/32-bit values; the encoders decide between the classic
    // field and the Zip64 one.
    uint64_t CompressedSize() const { return compressedSize_; }
    void SetCompressedSize(uint64_t v) { compressedSize_ = v; }
    uint64_t UncompressedSize() const { return uncompressedSize_; }
    void SetUncompressedSize(uint64_t v) { uncompressedSize_ = v; }
    uint64_t RelativeOffset() const { return relativeOffset_; }
    void SetRelativeOffset(uint64_t v) { relativeOffset_ = v; }
    uint32_t DiskNumberStart() const { return diskNumberStart_; }
    void SetDiskNumberStart(uint32_t v) { diskNumberStart_ = v; }

    // Name without folder (empty for a folder entry) and folder with a trailing delimiter.
    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }
    void SetFileName(const std::string& name) {
        fileName_ = name;
        nameIsStored_ = false;
    }
    void SetFolder(const std::string& folder) {
        folder_ = folder;
        nameIsStored_ = false;
    }
    // Splits a full name at its last delimiter into folder and file name.
    void SetFullName(std::string_view fullName);
    std::string FullName() const { return folder_ + fileName_; }
    uint16_t FileNameLength() const {
        return static_cast<uint16_t>(folder_.size() + fileName_.size());
    }
    bool IsFolderEntry() const { return fileName_.empty(); }
    bool IsEncrypted() const { return (Flags & kFlagEncrypted) != 0; }

    // Remembers the name's bytes as read from an archive. While the name stays the one they
    // decoded to, the encoders write these bytes again and leave flag bit 11 as it was, so an
    // entry carried over by an update keeps its original name encoding.
    void KeepStoredName(std::string_view bytes);
    // The bytes the headers store for the name; adjusts bit 11 of `flags` for a new name.
    std::string EncodedName(uint16_t& flags) const;

    // The Zip64 block the next local / central header would carry (DataSize 0: none).
    TZip64Block LocalZip64() const;
    TZip64Block CentralZip64() const;

  private:
    uint64_t compressedSize_ = 0;
    uint64_t uncompressedSize_ = 0;
    uint64_t relativeOffset_ = 0;
    std::string fileName_;
    std::string folder_;
    uint32_t diskNumberStart_ = 0;
    // The name is the bytes read from the archive, only bit 11 would come out otherwise: the
    // common case of UTF-8 names without the flag, kept without a copy of the bytes.
    bool nameIsStored_ = false;
    TRareBytes carriedExtra_;
    // What few records have, kept apart so that the many others stay small (a directory of
    // 100,000 records is tens of megabytes): the name's bytes where encoding the name afresh
    // would give other bytes or another bit 11, and the comment. Shared when records are copied;
    // replaced, never changed.
    struct Rare {
        std::string storedBytes;
        std::string storedFor;  // the name those bytes stand for; empty: none kept
        bool hasStored = false;
        std::string comment;
    };
    std::shared_ptr<const Rare> rare_;
    // Puts `next` in place of the rare part, or none when it holds nothing.
    void ReplaceRare(Rare next);
};

// The bytes of the local header (signature to extra field). `localExtra` is written after the
// Zip64 field and must be LocalExtraLength bytes long (kept entries); empty for new entries.
std::string EncodeLocalHeader(const TZipHeaderInfo& record, const std::string& localExtra = {});

// The bytes of the central directory header, carried extra fields and comment included.
std::string EncodeCentralHeader(const TZipHeaderInfo& record);

// Writes the local header at the stream's current position, first setting the record's local
// header offset to that position.
void WriteLocalHeader(TZipHeaderInfo& record, TZipStream& stream,
                      const std::string& localExtra = {});

// Writes the central directory header at the stream's current position.
void WriteCentralHeader(const TZipHeaderInfo& record, TZipStream& stream);

// Removes every field with header ID 1 (Zip64) from a block of extra fields; a malformed tail is
// dropped.
std::string StripZip64Fields(const std::string& extra);
// The same for the two time fields (extended timestamp, NTFS).
std::string StripTimeFields(const std::string& extra);

// The time fields of an entry that WritesTimeFields: the extended timestamp (modification time
// only, when it fits its 32 bits) and, for the central directory, the NTFS field (all three of
// its times the modification time, as that is all a backup knows). The local header gets the
// extended timestamp alone: readers that take the exact time (7-Zip, this reader, updates) take
// it from the central directory, and 36 bytes more in every local header cost an archive of
// many small files several percent of its size.
enum class THeaderKind { Local, Central };
std::string EncodeTimeFields(const TZipHeaderInfo& record, THeaderKind kind);

// Reads one extra field into the entry's exact time when it is a time field (the NTFS one wins
// over the extended timestamp); `data` is the field's data after its ID and size.
void TakeTimeField(uint16_t id, std::string_view data, TZipHeaderInfo& record);
// Takes the method and strength of a WinZip AES field (0x9901); other fields are ignored.
void TakeAesField(uint16_t id, std::string_view data, TZipHeaderInfo& record);

}  // namespace tarvelo::zip
