// TArchiveOutput: where a run writes its archive. The new archive always goes to a temporary
// file and is put in place by one atomic rename, so no half-written archive ever carries the
// archive's name and a failure leaves an existing archive byte for byte as it was.
#pragma once

#include <string>

#include "zip/select/lfn_file_stream.h"

namespace tarvelo::zip {

class TArchiveOutput {
  public:
    TArchiveOutput() = default;
    ~TArchiveOutput();
    TArchiveOutput(const TArchiveOutput&) = delete;
    TArchiveOutput& operator=(const TArchiveOutput&) = delete;

    // Creates the temporary file beside `archive`. Only when that folder takes no new file does
    // a replacement go to `tempPath` (when it names an existing folder, else the system temporary
    // folder). Raises EZipEngineException naming the folder when no file can be created.
    void Begin(const std::string& archive, bool replacing, const std::string& tempPath);

    TZipStream& Stream() { return stream_; }
    const std::string& TemporaryName() const { return tempName_; }

    // Cuts the file at the current position, writes it out and flushes it to disk, then closes.
    void Finish();
    // Moves the finished file over the archive: a rename within one file system; otherwise a
    // copy to a temporary name beside the archive, flushed, then a rename. Raises
    // EZipFileReplaceError when neither works (the archive is then untouched).
    void Commit();
    // Closes and deletes whatever temporary files remain; never raises.
    void Abort() noexcept;

  private:
    void SyncNewName() const;

    std::string archive_;
    std::string tempName_;
    std::string besideName_;
    TLFNFileStream stream_{65536};
    bool replacing_ = false;
};

}  // namespace tarvelo::zip
