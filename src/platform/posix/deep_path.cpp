// Opening and stat-ing paths longer than PATH_MAX: the path is walked in pieces with openat.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/deep_path.h"
#include "platform/posix/stat_attributes.h"

namespace tarvelo::platform::posix {

namespace {

void CloseKeepingErrno(int fd) {
    if (fd < 0 || fd == AT_FDCWD)
        return;
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Opens the folder that holds the last `rest` bytes of `path` when the whole path is too long
// for one call: returns a descriptor (or AT_FDCWD) and the offset where the remainder begins,
// which is always shorter than PATH_MAX. -1 (errno set) on failure.
int OpenLongPrefix(const std::string& path, size_t& rest) {
    int dir = AT_FDCWD;
    size_t pos = 0;
    if (path[0] == '/') {
        dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return -1;
        pos = 1;
    }
    while (path.size() - pos >= PATH_MAX) {
        const size_t cut = path.rfind('/', pos + PATH_MAX - 2);
        if (cut == std::string::npos || cut <= pos) {
            CloseKeepingErrno(dir);
            errno = ENAMETOOLONG;  // a single name longer than any file system allows
            return -1;
        }
        const std::string piece = path.substr(pos, cut - pos);
        const int next = ::openat(dir, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        CloseKeepingErrno(dir);
        if (next < 0)
            return -1;
        dir = next;
        pos = cut + 1;
    }
    rest = pos;
    return dir;
}

}  // namespace

int OpenPath(const std::string& path, int flags, int mode) {
    if (path.size() < PATH_MAX) {
        int fd;
        do {
            fd = ::open(path.c_str(), flags, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    size_t rest = 0;
    const int dir = OpenLongPrefix(path, rest);
    if (dir == -1)
        return -1;
    int fd;
    do {
        fd = ::openat(dir, path.c_str() + rest, flags, mode);
    } while (fd < 0 && errno == EINTR);
    CloseKeepingErrno(dir);
    return fd;
}

int StatPath(const std::string& path, struct stat& st, int atFlags) {
    if (path.size() < PATH_MAX) {
        return fstatat(AT_FDCWD, path.c_str(), &st, atFlags);
    }
    size_t rest = 0;
    const int dir = OpenLongPrefix(path, rest);
    if (dir == -1)
        return -1;
    const int result = fstatat(dir, path.c_str() + rest, &st, atFlags);
    CloseKeepingErrno(dir);
    return result;
}

}  // namespace tarvelo::platform::posix
