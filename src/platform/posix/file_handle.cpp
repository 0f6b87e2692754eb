// FileHandle over a POSIX file descriptor.
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/posix/deep_path.h"
#include "platform/posix/open_flags.h"

namespace tarvelo::platform {

namespace posix {

// Keeps a descriptor with one owner at a time. The open calls of FileHandle first close what the
// handle held, repeat the system call on EINTR and pass the result to Adopt, which keeps the
// descriptor or closes it when it does not suit the mode, so a failed open leaves the handle
// closed. Adopt also stores the state seen at that moment in opened_, and later writes do not
// update it here.
int OpenFlags(FileHandle::Mode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case FileHandle::Mode::Read:
            // Never wait for a writer: a named pipe put where a file was must not block.
            flags |= O_RDONLY | O_NONBLOCK;
            break;
        case FileHandle::Mode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case FileHandle::Mode::ReadWrite:
            flags |= O_RDWR;
            break;
        case FileHandle::Mode::CreateNew:
            // With O_EXCL an existing name, even a dangling link, makes the open fail with EEXIST,
            // so this mode cannot touch a file that is already there.
            flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    return flags;
}

int OpenReadingAfterLeaseBreak(int folder, const char* name) {
    const int pinned = ::openat(folder, name, O_PATH | O_CLOEXEC);
    if (pinned < 0)
        return -1;
    struct stat st {};
    int fd = -1;
    if (fstat(pinned, &st) != 0) {
        // errno set by fstat
    } else if (!S_ISREG(st.st_mode)) {
        errno = EWOULDBLOCK;
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(pinned);
        do {
            fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    const int error = errno;
    ::close(pinned);
    errno = fd >= 0 ? 0 : error;
    return fd;
}

}  // namespace posix

using posix::OpenFlags;

bool FolderHandle::Open(const std::string& path) {
    Close();
    do {
        // An O_PATH descriptor only marks the place of the folder for openat; it cannot be used to
        // list the folder.
        fd_ = posix::OpenPath(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

void FolderHandle::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool FileHandle::Open(const std::string& path, Mode mode) {
    Close();
    int fd;
    do {
        fd = posix::OpenPath(path, OpenFlags(mode), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EWOULDBLOCK && mode == Mode::Read && path.size() < PATH_MAX)
        fd = posix::OpenReadingAfterLeaseBreak(AT_FDCWD, path.c_str());
    return Adopt(fd, mode);
}

bool FileHandle::OpenIn(const FolderHandle& folder, const std::string& name, Mode mode) {
    Close();
    if (!folder.IsOpen() || name.empty() || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    int fd;
    do {
        fd = ::openat(folder.Descriptor(), name.c_str(), OpenFlags(mode), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EWOULDBLOCK && mode == Mode::Read)
        fd = posix::OpenReadingAfterLeaseBreak(folder.Descriptor(), name.c_str());
    return Adopt(fd, mode);
}

bool FileHandle::Adopt(int fd, Mode mode, const OpenedState* seen) {
    if (fd < 0)
        return false;
    OpenedState state;
    if (seen != nullptr) {
        state = *seen;
    } else if (struct stat st{}; fstat(fd, &st) == 0) {
        state.size = static_cast<uint64_t>(st.st_size);
        state.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
        state.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_nsec);
        state.mode = static_cast<uint32_t>(st.st_mode);
        state.inode = static_cast<uint64_t>(st.st_ino);
        state.device = static_cast<uint64_t>(st.st_dev);
    }
    const bool known = state.mode != 0;  // every file has a type
    if ((known && S_ISDIR(state.mode)) || (mode == Mode::Read && !(known && S_ISREG(state.mode)))) {
        ::close(fd);
        errno = known && S_ISDIR(state.mode) ? EISDIR : EINVAL;
        return false;
    }
    fd_ = fd;
    opened_ = state;
    return true;
}

int64_t FileHandle::Read(void* data, size_t size) {
    ssize_t n;
    do {
        // May return fewer bytes than asked for; 0 means the end of the file and -1 an error.
        n = ::read(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool FileHandle::WriteAll(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes makes no progress and sets no errno, so the loop ends here with a
        // cause supplied.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FileHandle::Seek(uint64_t position) {
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool FileHandle::Truncate(uint64_t size) {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool FileHandle::Sync() {
    return ::fsync(fd_) == 0;
}

bool FileHandle::SyncData() const {
    return ::fdatasync(fd_) == 0;
}

bool FileHandle::DuplicateOf(const FileHandle& other) {
    Close();
    // Both descriptors share one file position: a Read or Seek through one moves the other.
    fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    opened_ = other.opened_;
    return fd_ >= 0;
}

void FileHandle::StartWriteBack() {
#ifdef SYNC_FILE_RANGE_WRITE
    // Offset and length 0: the whole file. Pages already on their way are passed over.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// Asks the descriptor anew, so it follows writes, unlike opened_.
int64_t FileHandle::Size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileHandle::ModificationTime() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_mtime);
}

bool FileHandle::Close() {
    if (fd_ < 0)
        return true;
    const int rc = ::close(fd_);
    // Cleared whatever close returned, because the number may soon belong to another open file and
    // must not be closed twice.
    fd_ = -1;
    // After EINTR the descriptor is closed all the same (Linux); nothing was lost.
    return rc == 0 || errno == EINTR;
}

}  // namespace tarvelo::platform
