// Enumerations, signatures and limits shared by the ZIP engine's reader and writer.
#pragma once

#include <cstdint>

namespace tarvelo::zip {

// Record signatures (little-endian on disk).
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr uint32_t kEndCentralSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr uint32_t kSpanSignature = 0x08074b50;

// Fixed record sizes.
inline constexpr int kLocalHeaderSize = 30;
inline constexpr int kCentralHeaderSize = 46;
inline constexpr int kEndCentralSize = 22;
inline constexpr int kZip64EndSize = 56;
inline constexpr int kZip64LocatorSize = 20;
inline constexpr int kEncryptionHeaderSize = 12;

inline constexpr uint16_t kZip64ExtraId = 0x0001;
// Modification time as Windows FILETIME (100 ns steps), and as whole Unix seconds.
inline constexpr uint16_t kNtfsExtraId = 0x000A;
inline constexpr uint16_t kExtendedTimeExtraId = 0x5455;
inline constexpr uint32_t kMarker32 = 0xFFFFFFFFu;
inline constexpr uint16_t kMarker16 = 0xFFFFu;

// Version fields: "made by" 4.5 on host 0 (MS-DOS attributes), "needed" 2.0 or 4.5 with Zip64.
inline constexpr uint16_t kVersionMadeBy = 45;
// Entries written on POSIX say "made by" UNIX (host 3): the external attributes then carry the
// file's st_mode in their high 16 bits (DOS attribute bits stay in the low byte), and UNIX tools
// restore modes and take names without bit 11 as the bytes they are.
inline constexpr uint16_t kVersionMadeByUnix = 0x0300 | kVersionMadeBy;
inline constexpr uint16_t kVersionNeededDefault = 20;
inline constexpr uint16_t kVersionNeededZip64 = 45;

// General purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagMaximum = 0x0002;  // PackLevel >= 8
inline constexpr uint16_t kFlagFast = 0x0004;     // PackLevel <= 2
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUtf8 = 0x0800;

// How entries are encrypted when a password is set.
enum class TZipEncryption {
    zeTraditional,  // the PKWARE stream cipher: readable everywhere, easily broken
    zeAes256,       // WinZip AES (AE-2) with 256-bit keys
};

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// The path delimiter used in names held in memory (stored names always use "/").
inline constexpr char kNativeDelimiter = '/';
// On POSIX a file's name is its identity: "README.txt" and "readme.txt" are two files, so
// duplicate checks and update matching compare names exactly (masks still ignore case).
inline constexpr bool kCaseSensitiveNames = kNativeDelimiter == '/';

enum class TZipSortMode {
    ByName,
    ByFileName,
    ByDirectoryName,
    ByDate,
    ByCompressedSize,
    ByUnCompressedSize,
    ByRate,
    ByNone
};

enum class TZipAction { zaUpdate, zaReplace, zaFreshen };
enum class TUpdateAction { uaReplacing, uaKeeping };
enum class TOEMConvert : uint8_t { oemAlways, oemNever, oemFlexible };
enum class TMultiMode { mmNone, mmSpan, mmBlocks };
enum class TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };
enum class TUZOverwriteMode { Prompt, Always, Never, ifNewer, ifOlder };

enum class TSkipReason {
    srBadPassword,
    srNoOverwrite,
    srFileOpenError,
    srSkippedInStartZip,
    srCreateError,
    srExcludeList,
    srArchiveBitNotSet,
    srNoFileToFreshen
};

// Message identifiers sent through OnHandleMessage.
inline constexpr int kMsgFileShrank = 208;
inline constexpr int kMsgReplaceExisting = 196;
inline constexpr int kMsgUnknownMethod = 197;
inline constexpr int kMsgInsertDisk = 184;

// Message box flags passed with a message (Windows values).
inline constexpr int kMbOk = 0x0;
inline constexpr int kMbOkCancel = 0x1;
inline constexpr int kMbYesNo = 0x4;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

}  // namespace tarvelo::zip
