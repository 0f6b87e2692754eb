// FileLock on POSIX: flock(2) on an open file description, which the kernel releases with the
// last descriptor of it, that is when the process ends.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelo::platform {

FileLock::Outcome FileLock::TryLock(const std::string& path) {
    Unlock();
    // A few rounds: each one lost means another process released (and removed) the file just
    // then, which does not go on for ever.
    for (int round = 0; round < 100; ++round) {
        int fd = -1;
        do {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return Outcome::Failed;
        }
        int result = 0;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
        }
        // Locked: but is it still the file the path names, or one its last holder removed?
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return Outcome::Locked;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return Outcome::Failed;
}

bool FileLock::WriteNote(const std::string& text) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (::ftruncate(fd_, 0) != 0) {
        return false;
    }
    // One write at offset 0: a reader sees the note whole or (just after the lock was taken)
    // an empty file, never a part of it beside an older one.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void FileLock::Unlock() {
    if (fd_ >= 0) {
        // Removed while still held, so that no one locks it after us without noticing.
        ::unlink(path_.c_str());
        ::close(fd_);  // closing the only descriptor releases the lock
        fd_ = -1;
        path_.clear();
    }
}

}  // namespace tarvelo::platform
