// TEndCentral: the end of central directory record, its Zip64 companions and the archive comment.
#pragma once

#include <cstdint>
#include <string>

#include "zip/format/zip_types.h"

namespace tarvelo::zip {

class TZipStream;

class TEndCentral {
  public:
    TEndCentral() = default;
    void Assign(const TEndCentral& other) { *this = other; }

    // Values as 32/64-bit numbers; the encoder puts those that overflow into the Zip64 record.
    uint32_t ThisDisk = 0;
    uint32_t CentralDisk = 0;  // disk where the central directory starts
    uint64_t EntriesOnDisk = 0;
    uint64_t TotalEntries = 0;
    uint64_t CentralSize = 0;
    uint64_t CentralOffset = 0;

    // Zip64 locator values (written only when the Zip64 record is).
    uint32_t Zip64RecordDisk = 0;
    uint64_t Zip64RecordOffset = 0;
    uint32_t TotalDisks = 1;

    // Where the end record and its comment lay in the archive they were read from (-1: none).
    int64_t RecordPosition = -1;
    int64_t CommentPosition = -1;
    bool Zip64Found = false;  // the archive read held a Zip64 end record
    // Where that Zip64 end record really lay (-1: none); differs from Zip64RecordOffset when
    // data was put before the archive.
    int64_t Zip64RecordPosition = -1;

    const std::string& Comment() const { return comment_; }
    // Sets the comment; marks the record modified when the text differs (compared up to the
    // first NUL, as C strings).
    void SetComment(const std::string& comment);
    // Sets the comment as read from an archive, without marking the record modified.
    void LoadComment(const std::string& comment) { comment_ = comment; }
    bool Modified = false;

    // True when any value needs the Zip64 end record and locator.
    bool NeedsZip64() const;

    // The bytes of [Zip64 end record, Zip64 locator,] end record and comment, for a central
    // directory ending at `zip64RecordOffset` (where the Zip64 record would start).
    std::string Encode(uint64_t zip64RecordOffset) const;

  private:
    std::string comment_;
};

// Writes the end records at the stream's current position (Zip64 ones first when needed).
void WriteEndCentral(TEndCentral& record, TZipStream& stream);

}  // namespace tarvelo::zip
