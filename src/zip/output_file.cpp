// Extracted files: temporary file, folder creation without following links, final rename.
#include "zip/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "zip/zip_exceptions.h"

namespace tarvelo::zip {

namespace {

// Extracted data goes to a uniquely named temporary file in the destination's own folder and gets
// its final name only by a rename. The calls go Create, Write, Close, Place: Write counts the
// bytes, Close cuts the file to that count, and Place renames it and forgets the temporary path.
// Until then Discard, which Create and the destructor also run, deletes the file. Inspect and
// MakeFolders look at what already stands at a path, without following a link there.
std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // The last slash is the leading one, as in "/f": substr(0, 0) would give an empty string, not
    // the root.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

TOutputFile::Existing TOutputFile::Inspect(const std::string& path, int64_t* mtime,
                                           bool* readOnly) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return Existing::None;
    if (mtime != nullptr)
        *mtime = st.st_mtime;
    if (readOnly != nullptr)
        *readOnly = (st.st_mode & S_IWUSR) == 0;
    if (S_ISLNK(st.st_mode))
        return Existing::Link;
    if (S_ISDIR(st.st_mode))
        return Existing::Folder;
    if (S_ISREG(st.st_mode))
        return Existing::File;
    return Existing::Other;
}

bool TOutputFile::MakeFolders(const std::string& root, const std::string& relativeFolder,
                              std::string& error) {
    std::string path = root;
    size_t i = 0;
    while (i < relativeFolder.size()) {
        size_t end = relativeFolder.find('/', i);
        if (end == std::string::npos)
            end = relativeFolder.size();
        path += '/';
        path.append(relativeFolder, i, end - i);
        i = end + 1;
        switch (Inspect(path)) {
            case Existing::Folder:
                continue;
            case Existing::None:
                if (mkdir(path.c_str(), 0777) == 0 || Inspect(path) == Existing::Folder)
                    continue;
                error = "cannot create folder " + path;
                return false;
            case Existing::Link:
                error = "symbolic link in the way: " + path;
                return false;
            default:
                error = "not a folder: " + path;
                return false;
        }
    }
    return true;
}

bool TOutputFile::Create(const std::string& finalPath, uint64_t size) {
    Discard();
    static std::atomic<unsigned> counter{0};
    std::string folder = ParentOf(finalPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "/.ZRX%ld.%u", static_cast<long>(getpid()),
                      counter.fetch_add(1));
        std::string candidate = folder + name;
        int fd =
            open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        fd_ = fd;
        tempPath_ = candidate;
        finalPath_ = finalPath;
        written_ = 0;
        // The final size up front, as a sparse file; only a hint, so a size the file system
        // refuses (a hostile header) is no reason to fail here.
        if (size > 0 && ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            errno = 0;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

void TOutputFile::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ECantWriteUCF();
        data += n;
        size -= static_cast<size_t>(n);
        written_ += static_cast<uint64_t>(n);
    }
}

void TOutputFile::Rewind() {
    if (fd_ < 0)
        return;
    if (lseek(fd_, 0, SEEK_SET) != 0)
        throw ECantWriteUCF();
    written_ = 0;
}

bool TOutputFile::Close(bool sync) {
    if (fd_ < 0)
        return false;
    // Cut what the size set in advance left over (a shorter entry never gets here).
    bool ok = ftruncate(fd_, static_cast<off_t>(written_)) == 0;
    if (sync && fsync(fd_) != 0)
        ok = false;
    if (::close(fd_) != 0)
        ok = false;
    fd_ = -1;
    return ok;
}

bool TOutputFile::Place() {
    if (tempPath_.empty())
        return false;
    if (rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        return false;
    tempPath_.clear();
    return true;
}

void TOutputFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace tarvelo::zip
