// Extracted files: temporary file, folder creation without following links, final rename.
#include "zip/read/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "zip/format/zip_exceptions.h"

namespace tarvelo::zip {

namespace {

std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

TOutputFile::Existing TOutputFile::Inspect(const std::string& path, int64_t* mtime,
                                           bool* readOnly) {
    const std::optional<platform::FileInfo> info = platform::GetLinkInfo(path);
    if (!info)
        return Existing::None;
    if (mtime != nullptr)
        *mtime = info->mtime;
    if (readOnly != nullptr)
        *readOnly = (info->attributes & platform::faReadOnly) != 0;
    if (info->symlink)
        return Existing::Link;
    if (info->IsDirectory())
        return Existing::Folder;
    if (!info->IsSpecial())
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
                if (platform::CreateFolder(path) || Inspect(path) == Existing::Folder)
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
        std::string candidate = platform::ProcessTempFileName(folder, counter.fetch_add(1));
        if (!file_.Open(candidate, platform::FileHandle::Mode::CreateNew)) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        tempPath_ = candidate;
        finalPath_ = finalPath;
        written_ = 0;
        // The final size up front, as a sparse file; only a hint, so a size the file system
        // refuses (a hostile header) is no reason to fail here.
        if (size > 0 && !file_.Truncate(size)) {
            errno = 0;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

void TOutputFile::Write(const uint8_t* data, size_t size) {
    if (!file_.WriteAll(data, size)) {
        const int error = errno;
        throw ECantWriteUCF("cannot write " + finalPath_ + ": " + std::strerror(error));
    }
    written_ += size;
}

void TOutputFile::Rewind() {
    if (!file_.IsOpen())
        return;
    if (!file_.Seek(0))
        throw ECantWriteUCF();
    written_ = 0;
}

bool TOutputFile::Close(bool sync) {
    if (!file_.IsOpen())
        return false;
    // Cut what the size set in advance left over (a shorter entry never gets here).
    bool ok = file_.Truncate(written_);
    if (sync && !file_.Sync())
        ok = false;
    if (!file_.Close())
        ok = false;
    return ok;
}

bool TOutputFile::Place() {
    if (tempPath_.empty())
        return false;
    if (!platform::RenameReplace(tempPath_, finalPath_))
        return false;
    tempPath_.clear();
    return true;
}

void TOutputFile::Discard() {
    file_.Close();
    if (!tempPath_.empty()) {
        platform::DeleteTempFile(tempPath_);
        tempPath_.clear();
    }
}

}  // namespace tarvelo::zip
