// TLFNFileStream: the ZIP engine's buffered file stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "zip/format/zip_stream.h"
#include "zip/write/background_sync.h"

namespace tarvelo::zip {

// A file behind a read/write buffer (8,192 bytes by default). Write failures (disk full, file
// size limit, I/O errors) raise ENotEnoughRoom; read errors end the data and set failed().
class TLFNFileStream : public TZipStream {
  public:
    enum class Mode {
        Read,      // existing file, read only
        Create,    // create or truncate, read/write
        ReadWrite  // existing file, read/write
    };

    explicit TLFNFileStream(size_t bufferSize = 8192);
    ~TLFNFileStream() override;
    TLFNFileStream(const TLFNFileStream&) = delete;
    TLFNFileStream& operator=(const TLFNFileStream&) = delete;

    // Opens the file; false (errno set) when it cannot be opened.
    bool Open(const std::string& path, Mode mode);
    // Opens a file for reading as `name` in an open folder (a look-up of the name alone), and
    // by its whole `path` when there is no folder or that fails; false (errno set) when neither
    // opens it. Messages and retries go by `path`.
    bool OpenReadIn(const platform::FolderHandle* folder, const std::string& name,
                    const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    // The file descriptor (-1 when closed), for positioned reads on other threads.
    int Handle() const { return file_.Descriptor(); }
    const std::string& path() const { return path_; }
    bool failed() const { return failed_; }

    size_t Read(void* data, size_t size) override;
    // One read of the file into `data` (past the buffer): the count, which may be short; 0 at
    // the end or after an error (failed() tells).
    size_t ReadOnce(void* data, size_t size);
    using TZipStream::Write;
    void Write(const void* data, size_t size) override;
    uint64_t Position() const override { return position_; }
    void Seek(uint64_t position) override;
    uint64_t Size() override;

    // Modification time of the open file (seconds since the epoch, UTC).
    int64_t ModificationTime() const;
    // The open file itself (what Open found it to be, its descriptor).
    const platform::FileHandle& File() const { return file_; }
    // For platform::FileBatch, which opens and reads many files at once: the file itself, and
    // the stream's state once the batch opened it as `path`, or read `count` bytes of it.
    platform::FileHandle& BatchFile() { return file_; }
    void OpenedByBatch(const std::string& path) { StartAt(path); }
    void ReadByBatch(size_t count) { position_ += count; }

    // Writes the buffer out; with `toDisk` also asks the system to put the data on disk.
    void Flush(bool toDisk = false);
    // For a file synced when it is complete, so that the sync at the end finds little left:
    // after every `startEvery` bytes written the system is asked to start putting them on disk,
    // and after every `syncEvery` bytes a thread of its own syncs the file (0: never). A failed
    // sync on the way fails the final one.
    void WriteBehind(uint64_t startEvery, uint64_t syncEvery = 0);
    // Flushes (to disk when `sync`) and closes. Raises ENotEnoughRoom when the flush fails; the
    // file is closed either way.
    void Close(bool sync = false);
    // Closes without flushing or raising (for clean-up paths).
    void Abandon();

  private:
    void FlushWriteBuffer();
    void DropReadBuffer();
    void WriteRaw(const void* data, size_t size);
    // Lets a sync still running on the way finish alone (closing the file does not wait for the
    // disk), forgetting how it went.
    void StopBackgroundSync();
    unsigned char* Buffer();
    // The stream's state for a file just opened at `path`.
    void StartAt(const std::string& path);

    platform::FileHandle file_;
    std::string path_;
    size_t bufferSize_;
    std::vector<unsigned char> buffer_;  // allocated on first use: whole-file reads never need it
    size_t readPos_ = 0;                 // next unread byte in buffer_ (read mode)
    size_t readEnd_ = 0;                 // bytes valid in buffer_ (read mode)
    size_t writeLen_ = 0;                // pending bytes in buffer_ (write mode)
    uint64_t position_ = 0;
    uint64_t writeBehind_ = 0;
    uint64_t writtenSinceWriteBack_ = 0;
    uint64_t syncEvery_ = 0;
    uint64_t writtenSinceSync_ = 0;
    std::unique_ptr<TBackgroundSync> syncer_;  // made by WriteBehind
    bool failed_ = false;
};

}  // namespace tarvelo::zip
