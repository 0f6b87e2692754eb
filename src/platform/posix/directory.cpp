// File information and directory search on POSIX, with the hidden/system/folder filtering of a
// Windows directory search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/platform.h"
#include "platform/posix/deep_path.h"
#include "platform/posix/stat_attributes.h"

namespace tarvelo::platform {

namespace {

// Stats `name` in `dirFd` (or a whole path, however long, with AT_FDCWD), following links; a
// dangling link reads as an empty plain file and sets `dangling`.
bool StatFollowingLinks(int dirFd, const char* name, struct stat& st, bool& dangling) {
    dangling = false;
    // The whole-path case goes through StatPath because the path may reach PATH_MAX; an entry
    // inside an open folder is a single name, so a plain fstatat is enough.
    auto statAt = [&](int flags) {
        return dirFd == AT_FDCWD ? posix::StatPath(name, st, flags)
                                 : fstatat(dirFd, name, &st, flags);
    };
    if (statAt(0) == 0) {
        return true;
    }
    // Following failed, so the entry itself is looked at. If this fails too, errno comes from this
    // second call, and ListDirectory relies on it.
    if (statAt(AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    dangling = S_ISLNK(st.st_mode);
    // From here the result passes for an ordinary file of size 0: only the permission bits are
    // kept, since a link's own size is the length of its target text.
    st.st_mode = S_IFREG | (st.st_mode & 07777);
    st.st_size = 0;
    return true;
}

FileInfo MakeInfo(const std::string& fullPath, const std::string& name, const struct stat& st,
                  bool readArchiveBit = true) {
    FileInfo info;
    info.name = name;
    info.attributes = posix::AttributesFromStat(st, name);
    // Without reading the record, A is reported as set and `fullPath` is not used, so callers may
    // pass an empty one.
    if (!readArchiveBit || posix::ArchiveBitFromStat(fullPath, st)) {
        info.attributes |= faArchive;
    }
    info.size = info.IsDirectory() ? 0 : static_cast<uint64_t>(st.st_size);
    info.mtime = st.st_mtim.tv_sec;
    info.mtimeNs = st.st_mtim.tv_nsec;
    info.mode = static_cast<uint32_t>(st.st_mode);
    info.inode = static_cast<uint64_t>(st.st_ino);
    info.device = static_cast<uint64_t>(st.st_dev);
    return info;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// Mode 0 means the kind is not known and does not count as special. A link described by
// GetLinkInfo keeps its link mode and does count.
bool FileInfo::IsSpecial() const {
    return mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode);
}

std::string SpecialKindName(uint32_t mode) {
    if (S_ISFIFO(mode))
        return "named pipe";
    if (S_ISSOCK(mode))
        return "socket";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    return "special file";
}

std::optional<FileInfo> GetFileInfo(const std::string& path) {
    struct stat st;
    bool dangling = false;
    if (path.empty() || !StatFollowingLinks(AT_FDCWD, path.c_str(), st, dangling)) {
        return std::nullopt;
    }
    FileInfo info = MakeInfo(path, posix::BaseName(path), st);
    info.danglingLink = dangling;
    return info;
}

namespace {

// Rebuilds a stat from what was recorded at the open, without a system call. Fields not filled in
// here, such as the owner, are zero and must not be relied on.
struct stat OpenedStat(const FileHandle& file) {
    const FileHandle::OpenedState& opened = file.Opened();
    struct stat st {};
    st.st_mode = static_cast<mode_t>(opened.mode);
    st.st_size = static_cast<off_t>(opened.size);
    st.st_mtim.tv_sec = static_cast<time_t>(opened.mtime);
    st.st_mtim.tv_nsec = static_cast<long>(opened.mtimeNs);
    st.st_ino = static_cast<ino_t>(opened.inode);
    st.st_dev = static_cast<dev_t>(opened.device);
    return st;
}

}  // namespace

// The attributes always include A, because the record is not read here; OpenFileArchiveBit gives
// the real answer.
FileInfo GetOpenFileInfo(const FileHandle& file, const std::string& path) {
    return MakeInfo(std::string(), posix::BaseName(path), OpenedStat(file), false);
}

bool OpenFileArchiveBit(const FileHandle& file) {
    if (file.Opened().archiveBit >= 0)
        return file.Opened().archiveBit != 0;  // read with the open
    // A negative archiveBit means not read yet. The record is then compared with the size and time
    // recorded at the open, not with fresh ones.
    return posix::ArchiveBitFromDescriptor(file.Descriptor(), OpenedStat(file));
}

std::optional<FileInfo> GetLinkInfo(const std::string& path) {
    struct stat st;
    if (path.empty() || posix::StatPath(path, st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    // The archive record is left unread because getxattr follows links and would answer for the
    // target; A is therefore set.
    FileInfo info = MakeInfo(path, posix::BaseName(path), st, false);
    info.symlink = S_ISLNK(st.st_mode);
    return info;
}

bool ListDirectory(const std::string& folder, uint32_t attributeMask,
                   std::vector<FileInfo>& items) {
    return ListDirectory(folder, attributeMask, items, true);
}

bool ListDirectory(const std::string& folder, uint32_t attributeMask, std::vector<FileInfo>& items,
                   bool readArchiveBit) {
    // Cleared before any check, so a folder that cannot be opened leaves an empty list, not the
    // previous one.
    items.clear();
    if (folder.empty()) {
        return false;
    }
    const int fd = posix::OpenPath(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // On success the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed here, with errno kept for the caller.
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
    if (!dir) {
        const int err = errno;
        close(fd);
        errno = err;
        return false;
    }
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    // The mask adds kinds to the plain files, which always pass. With only faHidden in it,
    // faDirectory stays filtered: ".profile" is listed, while a folder ".cache" needs both bits.
    const uint32_t filtered = (faHidden | faSysFile | faVolumeID | faDirectory) & ~attributeMask;
    const int dirFd = dirfd(dir.get());
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st;
        bool dangling = false;
        if (!StatFollowingLinks(dirFd, entry->d_name, st, dangling)) {
            if (errno == EACCES) {
                return false;  // a folder that may be listed but not searched: none of it is ours
            }
            continue;  // removed while we were listing
        }
        // Filter before reading the archive record, which costs a system call.
        if ((posix::AttributesFromStat(st, name) & filtered) != 0) {
            continue;
        }
        items.push_back(
            MakeInfo(readArchiveBit ? prefix + name : std::string(), name, st, readArchiveBit));
        items.back().danglingLink = dangling;
        // `st` describes the link's target, so whether the entry is a link comes from d_type. Some
        // file systems report DT_UNKNOWN, which costs one more stat; if that fails, the entry
        // counts as no link.
        if (entry->d_type == DT_LNK) {
            items.back().symlink = true;
        } else if (entry->d_type == DT_UNKNOWN) {
            struct stat own;
            items.back().symlink = fstatat(dirFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                                   S_ISLNK(own.st_mode);
        }
    }
    return true;
}

bool SetFileTime(const std::string& path, int64_t mtime, int32_t nanoseconds) {
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is, and the zero seconds beside it are ignored.
    // Flags 0 below means a link's target gets the new time.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtime);
    times[1].tv_nsec = nanoseconds;
    return !path.empty() && utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace tarvelo::platform
