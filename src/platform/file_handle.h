// FileHandle: an open file of the operating system, read and written by the byte, closed when
// it goes. What the ZIP engine's streams and extracted files sit on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvelo::platform {

// An open folder, for opening many files in it without looking up its path each time.
class FolderHandle {
  public:
    FolderHandle() = default;
    ~FolderHandle() { Close(); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens the folder at `path` (however long); false (errno set) when it cannot be.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    int Descriptor() const { return fd_; }

  private:
    int fd_ = -1;
};

class FileBatch;

class FileHandle {
  public:
    enum class Mode {
        Read,       // an existing regular file, read only; never waits for a writer
        Create,     // created or truncated, read and write
        ReadWrite,  // an existing file, read and write
        CreateNew,  // a new file only (EEXIST otherwise), never through a symbolic link
    };

    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens `path`, also past the system's path length limit. False (errno set) when it cannot
    // be opened: EISDIR for a folder, EINVAL when Read meets anything but a regular file (a
    // pipe or device may never end). An open handle is closed first.
    bool Open(const std::string& path, Mode mode);
    // The same for the file `name` (no delimiter) in an open folder.
    bool OpenIn(const FolderHandle& folder, const std::string& name, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    // The system's descriptor of the open file (-1 when closed), for positioned reads that
    // other threads make while this handle stays open.
    int Descriptor() const { return fd_; }

    // Reads up to `size` bytes: the count, 0 at the end, -1 (errno set) on an error.
    int64_t Read(void* data, size_t size);
    // Writes all `size` bytes; false (errno set) when the system takes fewer.
    bool WriteAll(const void* data, size_t size);
    // Moves the file position to `position` bytes from the start.
    bool Seek(uint64_t position);
    // Cuts or extends the file to `size` bytes (extending makes a sparse file where it can).
    bool Truncate(uint64_t size);
    // Asks the system to put the file's data on disk; false (errno set) when it fails. EINVAL
    // means the file is of a kind that cannot be synced.
    bool Sync();
    // Puts the file's data on disk (and what is needed to read it back), as Sync; may run on
    // another thread while this one writes.
    bool SyncData() const;
    // Makes this a second handle on `other`'s open file, with a descriptor of its own: for work
    // on another thread that may go on after `other` is closed. False (errno set) when the
    // system gives no descriptor.
    bool DuplicateOf(const FileHandle& other);
    // Starts putting what was written so far on disk without waiting for it, so that a later
    // Sync has little left to do. Does nothing where the system cannot.
    void StartWriteBack();
    // The file's size, or -1 (errno set).
    int64_t Size() const;
    // Modification time, seconds since the epoch (UTC); 0 when unknown.
    int64_t ModificationTime() const;

    // The file as Open found it, from the same look that checked its kind: reading these costs
    // no system call, which counts when many small files are opened.
    struct OpenedState {
        uint64_t size = 0;
        int64_t mtime = 0;  // seconds since the epoch (UTC)
        int64_t mtimeNs = 0;
        uint32_t mode = 0;  // st_mode; 0 where the system has none
        uint64_t inode = 0;
        uint64_t device = 0;
        // The archive attribute, where it was read with the open: 1 set, 0 clear, -1 not read.
        int8_t archiveBit = -1;
    };
    const OpenedState& Opened() const { return opened_; }
    // Closes the file; false (errno set) when the system reported an error on closing (the
    // handle is closed either way). True when nothing was open.
    bool Close();

  private:
    friend class FileBatch;
    // Takes `fd` if it is a file of a kind `mode` allows, as `seen` describes it (nullptr: as
    // the system says now); closes it and returns false (errno set) if not.
    bool Adopt(int fd, Mode mode, const OpenedState* seen = nullptr);

    int fd_ = -1;
    OpenedState opened_;
};

}  // namespace tarvelo::platform
