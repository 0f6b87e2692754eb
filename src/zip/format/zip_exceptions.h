// The ZIP engine's exception classes and their standard messages.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvelo::zip {

// Base of every exception the engine raises about an archive or an operation.
class EZipEngineException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

#define TARVELO_ZIP_EXCEPTION(Name, DefaultMessage)                                 \
    class Name : public EZipEngineException {                                       \
      public:                                                                       \
        Name() : EZipEngineException(DefaultMessage) {}                             \
        explicit Name(const std::string& message) : EZipEngineException(message) {} \
    };

TARVELO_ZIP_EXCEPTION(EBadZipFile, "Not a valid zip file!")
TARVELO_ZIP_EXCEPTION(EIncompleteZip, "Incomplete Zip File")
TARVELO_ZIP_EXCEPTION(ENotAZipFile, "Not a valid zip file!")
TARVELO_ZIP_EXCEPTION(EFatalUnzipError, "Premature end of file reached")
TARVELO_ZIP_EXCEPTION(EUserCanceled, "User Aborted Operation")
TARVELO_ZIP_EXCEPTION(EBiggerThanUncompressed, "File is larger than uncompressed size!")
TARVELO_ZIP_EXCEPTION(ENotEnoughRoom, "Not enough room to write archive")
TARVELO_ZIP_EXCEPTION(ECantWriteUCF, "Cant write uncompressed file")
TARVELO_ZIP_EXCEPTION(ECanceledUnzipToBuffer, "Unzip to buffer canceled")
TARVELO_ZIP_EXCEPTION(EConfigFileSaveError, "Unable to save Zip Configuration File to disk")

#undef TARVELO_ZIP_EXCEPTION

// Messages of EUserCanceled other than the default one.
inline constexpr const char* kMsgCanceledZip = "User canceled Zip operation";
inline constexpr const char* kMsgCanceledZipName = "User canceled setting zip file name.";
inline constexpr const char* kMsgCanceledDestDir = "User canceled Set Desination Directory";
inline constexpr const char* kMsgCanceledNewDisk = "User canceled loading new disk.";

// The compression library's error class (not an engine exception).
class EZCompressionError : public std::runtime_error {
  public:
    EZCompressionError() : std::runtime_error("error") {}
    explicit EZCompressionError(const std::string& message) : std::runtime_error(message) {}
};

// List errors of the sorted entry lists: "Duplicate Object index", "Index %d is out of range".
class EListError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    static EListError Duplicate();
    static EListError OutOfRange(long long index);
};

// A failure to put the finished archive in place:
// "Error: Could not copy from <temporary> -> <archive>".
class EZipFileReplaceError : public std::runtime_error {
  public:
    EZipFileReplaceError(const std::string& temporary, const std::string& archive);
};

}  // namespace tarvelo::zip
