// FileBatch: opening, reading and closing many small files from one thread with few calls into
// the system. Each call into the system costs more than the work of opening or reading a file of
// a few hundred bytes; a batch hands the system every request of a step at once (io_uring on
// Linux) and falls back to one call per file where that is not available.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file_handle.h"

namespace tarvelo::platform {

class FileBatch {
  public:
    // Opens `name` in `folder` for reading into `file`, as FileHandle::OpenIn with Mode::Read
    // would (the same kinds refused, the same state kept); `opened` tells, `error` the errno.
    // With `readArchiveBit` the file's archive attribute is read with it (what
    // OpenFileArchiveBit then answers without a call into the system).
    // Near the process's limit of open files a batch keeps none open: each file it could open
    // is closed again and reported with EMFILE.
    struct OpenItem {
        const FolderHandle* folder = nullptr;
        const char* name = nullptr;
        FileHandle* file = nullptr;
        bool readArchiveBit = false;
        bool opened = false;
        int error = 0;
    };
    // One read of up to `size` bytes from the file's position into `data`, as FileHandle::Read:
    // `result` is the count, 0 at the end, -1 with `error` set.
    struct ReadItem {
        FileHandle* file = nullptr;
        void* data = nullptr;
        size_t size = 0;
        int64_t result = -1;
        int error = 0;
    };

    // About how many more files the process may open before it reaches its limit.
    static size_t FreeDescriptors();

    static void OpenForReading(std::span<OpenItem> items);
    static void Read(std::span<ReadItem> items);
    // Closes the files (errors on closing are not reported: for files only read they mean
    // nothing).
    static void Close(std::span<FileHandle* const> files);
};

}  // namespace tarvelo::platform
