// File attributes on POSIX: R from the owner's write permission, H from a leading dot, and the
// archive attribute emulated by a size/modification-time record in a user extended attribute.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/stat_attributes.h"

namespace tarvelo::platform {

namespace {

constexpr const char* kArchiveRecordName = "user.tarvelo.archived";

// The record: size and modification time to the nanosecond, so a rewrite within the same second
// still counts as a change.
std::string ArchiveRecord(uint64_t size, int64_t seconds, int64_t nanoseconds) {
    char text[80];
    std::snprintf(text, sizeof text, "%llu %lld %lld", static_cast<unsigned long long>(size),
                  static_cast<long long>(seconds), static_cast<long long>(nanoseconds));
    return text;
}

std::string ArchiveRecord(const struct stat& st) {
    return ArchiveRecord(static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

ArchivedState StateFromStat(const struct stat& st) {
    ArchivedState state;
    state.size = static_cast<uint64_t>(st.st_size);
    state.mtime = st.st_mtim.tv_sec;
    state.mtimeNs = st.st_mtim.tv_nsec;
    state.inode = static_cast<uint64_t>(st.st_ino);
    state.device = static_cast<uint64_t>(st.st_dev);
    return state;
}

// Writes `record` as the archive record of `path`; a read-only file of our own gets the write
// permission user attributes need for a moment (changing the mode touches neither size nor
// modification time).
bool WriteArchiveRecord(const std::string& path, const struct stat& st, const std::string& record) {
    if (setxattr(path.c_str(), kArchiveRecordName, record.data(), record.size(), 0) == 0) {
        return true;
    }
    if (errno != EACCES || st.st_uid != geteuid() || (st.st_mode & S_IWUSR) != 0) {
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (chmod(path.c_str(), mode | S_IWUSR) != 0) {
        return false;
    }
    bool written = setxattr(path.c_str(), kArchiveRecordName, record.data(), record.size(), 0) == 0;
    int error = errno;
    chmod(path.c_str(), mode);
    errno = error;
    return written;
}

bool IsUnsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

namespace posix {

std::string BaseName(const std::string& path) {
    size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) {
        return path.empty() ? std::string() : std::string("/");
    }
    size_t start = path.rfind('/', end);
    start = (start == std::string::npos) ? 0 : start + 1;
    return path.substr(start, end + 1 - start);
}

uint32_t AttributesFromStat(const struct stat& st, const std::string& name) {
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= faDirectory;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        attributes |= faReadOnly;
    }
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") {
        attributes |= faHidden;
    }
    return attributes;
}

bool ArchiveBitFromStat(const std::string& path, const struct stat& st) {
    char value[128];
    ssize_t length = getxattr(path.c_str(), kArchiveRecordName, value, sizeof value);
    if (length < 0) {
        return true;  // no record, or no user extended attributes on this file system
    }
    return std::string(value, static_cast<size_t>(length)) != ArchiveRecord(st);
}

bool ArchiveBitFromDescriptor(int fd, const struct stat& st) {
    char value[kArchiveRecordRoom];
    const ssize_t length = fgetxattr(fd, kArchiveRecordName, value, sizeof value);
    return ArchiveBitFromRecord(value, length, st);
}

const char* ArchiveRecordName() {
    return kArchiveRecordName;
}

bool ArchiveBitFromRecord(const char* value, long length, const struct stat& st) {
    if (length < 0) {
        return true;  // no record, or no user extended attributes on this file system
    }
    return std::string(value, static_cast<size_t>(length)) != ArchiveRecord(st);
}

}  // namespace posix

uint32_t GetFileAttributes(const std::string& path) {
    auto info = GetFileInfo(path);
    return info ? info->attributes : kInvalidAttributes;
}

bool ClearArchiveAttribute(const std::string& path) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return false;
    }
    return WriteArchiveRecord(path, st, ArchiveRecord(st));
}

std::optional<ArchivedState> CurrentArchivedState(const std::string& path) {
    struct stat st;
    if (path.empty() || posix::StatPath(path, st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return StateFromStat(st);
}

bool ClearArchiveAttribute(const std::string& path, const ArchivedState& archived) {
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !(StateFromStat(st) == archived)) {
        return false;
    }
    // The archived state, not a fresh look: a change from here on still reads as one.
    return WriteArchiveRecord(path, st,
                              ArchiveRecord(archived.size, archived.mtime, archived.mtimeNs));
}

bool SetArchiveAttribute(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (removexattr(path.c_str(), kArchiveRecordName) == 0) {
        return true;
    }
    const int error = errno;
    // Nothing to remove (no record, or no user attributes here) is success whatever the error.
    char probe[1];
    if (error == ENODATA || IsUnsupported(error) ||
        (getxattr(path.c_str(), kArchiveRecordName, probe, 0) < 0 &&
         (errno == ENODATA || IsUnsupported(errno)))) {
        return true;
    }
    if (error != EACCES) {
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & S_IWUSR) != 0) {
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (chmod(path.c_str(), mode | S_IWUSR) != 0) {
        return false;
    }
    bool removed = removexattr(path.c_str(), kArchiveRecordName) == 0 || errno == ENODATA;
    chmod(path.c_str(), mode);
    return removed;
}

bool IsArchiveAttributeSet(const std::string& path) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return false;
    }
    return posix::ArchiveBitFromStat(path, st);
}

bool ArchiveAttributeSupported(const std::string& path) {
    char value[1];
    if (getxattr(path.c_str(), kArchiveRecordName, value, 0) >= 0) {
        return true;
    }
    return !IsUnsupported(errno) && errno != ENOENT;
}

bool SetFileAttributes(const std::string& path, uint32_t attributes) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return false;
    }
    if ((attributes & faNormal) != 0) {
        attributes = 0;
    }
    // The archive record first: it may need the write permission that R is about to take away.
    bool archiveDone =
        (attributes & faArchive) != 0 ? SetArchiveAttribute(path) : ClearArchiveAttribute(path);
    // A file system without user attributes keeps A set by design; that is not a failure here.
    if (!archiveDone && !IsUnsupported(errno)) {
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode_t wanted =
        (attributes & faReadOnly) != 0 ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return wanted == mode || chmod(path.c_str(), wanted) == 0;
}

}  // namespace tarvelo::platform
