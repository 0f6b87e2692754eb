// Files and folders on POSIX: existence, creating folders, temporary files, atomic replacement,
// copying, flushing and the program's own folder.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/posix/deep_path.h"
#include "platform/posix/stat_attributes.h"

namespace tarvelo::platform {

namespace {

// Closes a descriptor on scope exit, keeping errno of the failure that matters.
class FdGuard {
  public:
    // The result of a failed open can be passed in directly: the destructor leaves a negative fd
    // alone.
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) {
            int error = errno;
            close(fd_);
            errno = error;
        }
    }
    // Two guards over one number would close it twice, and the second close could hit a file
    // opened in between.
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a write error may show only here).
    bool Close() {
        int fd = fd_;
        // Cleared first, so that the destructor does not close the number again.
        fd_ = -1;
        return close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take only part of the data: if 40000 of 65536 bytes went out, the next pass
        // starts there with 25536 left.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The device of a path, or of its nearest existing parent for a path not created yet.
bool DeviceOf(std::string path, dev_t& device) {
    if (path.empty()) {
        return false;
    }
    for (;;) {
        struct stat st;
        // stat follows links, so the device is that of the target.
        if (stat(path.c_str(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        // These two have no parent to try, which is what ends the loop.
        if (path == "/" || path == ".") {
            return false;
        }
        // Trailing slashes are skipped before the last name is cut off: "/a/b//" becomes "/a",
        // "/new" becomes "/", and "new", which has no slash, becomes ".".
        size_t end = path.find_last_not_of('/');
        size_t slash = end == std::string::npos ? 0 : path.rfind('/', end);
        if (slash == std::string::npos) {
            path = ".";
        } else {
            path = slash == 0 ? std::string("/") : path.substr(0, slash);
        }
    }
}

}  // namespace

// Whatever is not a folder counts, devices and pipes included. A failed StatPath reads as absent,
// whatever the cause.
bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && posix::StatPath(path, st, 0) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && posix::StatPath(path, st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The search right is asked through the open descriptor, so both answers concern the same folder
// even if the path is renamed in between. AT_EACCESS tests the effective ids, as an open does.
bool FolderReadable(const std::string& path) {
    const int fd = posix::OpenPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Listing needs read access, opening what is listed needs search access.
    const bool searchable = faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
    close(fd);
    return searchable;
}

// Device and inode tell which file it is; size and the two times show whether it changed. The
// ctime moves even when a program sets the mtime back. A folder or a failed stat gives the default
// value.
FileIdentity GetFileIdentity(const std::string& path) {
    FileIdentity id;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return id;
    }
    constexpr int64_t kNs = 1000000000;
    id.exists = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    // Seconds are widened before multiplying, to keep the product in 64 bits: 5 s and 20 ns give
    // 5000000020.
    id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec;
    id.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec;
    return id;
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting one past the last slash skips a leading one, so "/a/b" yields "/a" and then
        // "/a/b". Parts that end in a slash, from doubled or trailing slashes, are passed over.
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/') {
            continue;
        }
        // EEXIST is accepted because upper folders usually exist and another process may create
        // one at the same time.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also reported for a plain file of that name, so only this check shows that a
    // folder is there.
    return FolderExists(path);
}

std::string TempFolder() {
    const char* env = getenv("TMPDIR");
    // An empty or unusable TMPDIR falls back to /tmp, so folder is not empty when back() is
    // called.
    std::string folder = (env != nullptr && FolderExists(env)) ? env : "/tmp";
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string CreateTempFile(const std::string& folder, const std::string& prefix) {
    std::string base = folder.empty() ? TempFolder() : folder;
    if (base.back() != '/') {
        base += '/';
    }
    std::string pattern = base + prefix + "XXXXXX";
    // mkostemp creates the file under a name not yet in use and writes that name over the X's, so
    // pattern then holds the real path.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    // The empty file stays and keeps the name reserved; the caller opens it again by path and has
    // to delete it.
    close(fd);
    return pattern;
}

namespace {

constexpr const char* kProcessTempStart = ".tarvelo-";
constexpr const char* kProcessTempEnd = ".tmp";

std::string WithDelimiter(const std::string& folder) {
    std::string base = folder.empty() ? TempFolder() : folder;
    if (base.back() != '/') {
        base += '/';
    }
    return base;
}

// The process id in a name of the pattern; 0 when the name is not of it.
pid_t ProcessOfTempName(const std::string& name) {
    const std::string start = kProcessTempStart, end = kProcessTempEnd;
    if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0) {
        return 0;
    }
    size_t at = start.size();
    int64_t pid = 0;
    const size_t digitsFrom = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digitsFrom < 10) {
        pid = pid * 10 + (name[at] - '0');
        ++at;
    }
    if (at == digitsFrom || at >= name.size() || name[at] != '-' || pid <= 0 || pid > INT32_MAX) {
        return 0;
    }
    ++at;
    const size_t uniqueEnd = name.size() - end.size();
    if (at >= uniqueEnd) {
        return 0;
    }
    for (; at < uniqueEnd; ++at) {
        const char c = name[at];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return 0;
        }
    }
    return static_cast<pid_t>(pid);
}

}  // namespace

std::string CreateProcessTempFile(const std::string& folder) {
    std::string pattern = WithDelimiter(folder) + kProcessTempStart + std::to_string(getpid()) +
                          "-XXXXXX" + kProcessTempEnd;
    const int suffix = static_cast<int>(std::string(kProcessTempEnd).size());
    int fd = mkostemps(pattern.data(), suffix, O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    close(fd);
    return pattern;
}

std::string ProcessTempFileName(const std::string& folder, unsigned unique) {
    return WithDelimiter(folder) + kProcessTempStart + std::to_string(getpid()) + "-" +
           std::to_string(unique) + kProcessTempEnd;
}

std::vector<std::string> RemoveDeadProcessTempFiles(const std::string& folder) {
    std::vector<std::string> removed;
    const std::string base = WithDelimiter(folder);
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) {
        return removed;
    }
    const int dirFd = dirfd(dir);
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        const pid_t pid = ProcessOfTempName(name);
        if (pid == 0 || pid == getpid()) {
            continue;
        }
        // Only a regular file of ours (never a link), and only once its process is gone.
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid()) {
            continue;
        }
        if (kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        if (unlinkat(dirFd, name.c_str(), 0) == 0) {
            removed.push_back(base + name);
        }
    }
    closedir(dir);
    return removed;
}

// Within one file system others see either the old file or the new one. Across file systems rename
// fails with EXDEV, which SameFileSystem can help foresee.
bool RenameReplace(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && rename(from.c_str(), to.c_str()) == 0;
}

std::string FollowLinks(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result(resolved);
    free(resolved);
    return result;
}

bool CopyOwnerAndMode(const std::string& from, const std::string& to) {
    struct stat source {};
    struct stat target {};
    if (stat(from.c_str(), &source) != 0 || stat(to.c_str(), &target) != 0) {
        return false;
    }
    if (source.st_uid != target.st_uid || source.st_gid != target.st_gid) {
        // Without the right to give files away this fails (EPERM); the mode is still kept.
        const int ignored = chown(to.c_str(), source.st_uid, source.st_gid);
        (void)ignored;
    }
    return chmod(to.c_str(), source.st_mode & 07777) == 0;
}

bool CopyFileContents(const std::string& from, const std::string& to) {
    FdGuard in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return false;
    }
    FdGuard out(open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // 0 is the end of the source; a negative count is a read error.
            ok = got == 0;
            break;
        }
        if (!WriteAll(out.get(), buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    // Flushed before closing, so that success means the data was handed to the disk and not just
    // to the cache.
    ok = ok && fsync(out.get()) == 0;
    // Close stands first so that it runs even after an earlier failure.
    ok = out.Close() && ok;
    if (!ok) {
        int error = errno;
        unlink(to.c_str());  // never leave a partial copy that looks complete
        errno = error;
    }
    return ok;
}

bool SyncFile(const std::string& path) {
    FdGuard fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0 && fsync(fd.get()) == 0;
}

// A new or renamed entry belongs to the folder, so it needs this sync besides that of the file. An
// empty name means the current folder.
bool SyncFolder(const std::string& folder) {
    FdGuard fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder at all; there is nothing more to do on those.
    return fd.get() >= 0 && (fsync(fd.get()) == 0 || errno == EINVAL || errno == EROFS);
}

namespace {

// The process umask, read from /proc so that no other thread sees it changed for a moment.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The field is octal: "0022" becomes 18, which is 022.
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 022;
}

}  // namespace

// Gives a file from CreateTempFile, which mkostemp makes private to its owner, the permissions of
// an ordinary new file: umask 027 gives 0640.
bool SetNewFilePermissions(const std::string& path) {
    return chmod(path.c_str(), 0666 & ~CurrentUmask()) == 0;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
    dev_t deviceA = 0;
    dev_t deviceB = 0;
    return DeviceOf(a, deviceA) && DeviceOf(b, deviceB) && deviceA == deviceB;
}

std::string ProgramFolder() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink adds no terminating zero, so the length has to come from its result.
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    // The slash is kept: "/opt/app/tool" gives "/opt/app/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool DeleteFile(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a link to a folder is not taken for a folder and unlink
    // removes just the link.
    if (path.empty() || lstat(path.c_str(), &st) != 0) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Like Windows, a read-only file is not deleted (POSIX would allow it in a writable folder).
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

// Leaves out the read-only check of DeleteFile, so a temporary file goes whatever its permission
// bits are.
bool DeleteTempFile(const std::string& path) {
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool CreateFolder(const std::string& path) {
    return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

bool SetPermissionBits(const std::string& path, uint32_t bits) {
    // The mask drops the setuid, setgid and sticky bits: 04755 becomes 0755.
    return chmod(path.c_str(), static_cast<mode_t>(bits & 0777)) == 0;
}

bool CanReadFolder(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK | X_OK) == 0;
}

bool CanWriteInFolder(const std::string& path) {
    // Adding or removing an entry takes both write and search access to the folder.
    return !path.empty() && access(path.c_str(), W_OK | X_OK) == 0;
}

bool CanReadFile(const std::string& path) {
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

bool IsExecutableFile(const std::string& path) {
    // On a folder X_OK means search access, so FileExists has to rule folders out.
    return !path.empty() && access(path.c_str(), X_OK) == 0 && FileExists(path);
}

bool RemoveFolder(const std::string& path) {
    return !path.empty() && rmdir(path.c_str()) == 0;
}

}  // namespace tarvelo::platform
