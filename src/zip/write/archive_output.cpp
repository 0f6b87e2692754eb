// Temporary output files and their atomic move into place.
#include "zip/write/archive_output.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "zip/format/zip_exceptions.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

namespace fs = std::filesystem;

namespace {

// The archive is synced once complete. Writing it to disk starts every so many bytes on the way,
// and a sync runs beside the writer every so many more: the disk's write cache is emptied
// while the work goes on, not after it (measured on a virtual disk, the final sync of a 113 MB
// archive took 70 ms without and 2 ms with them).
constexpr uint64_t kWriteBehindBytes = uint64_t{8} << 20;
constexpr uint64_t kSyncBehindBytes = uint64_t{16} << 20;

std::string FolderOf(const std::string& path) {
    size_t cut = path.rfind(kNativeDelimiter);
    if (cut == std::string::npos)
        return ".";
    if (cut == 0)
        return std::string(1, kNativeDelimiter);
    return path.substr(0, cut);
}

void RemoveQuietly(std::string& path) {
    if (path.empty())
        return;
    std::remove(path.c_str());
    platform::UntrackTempFile(path);
    path.clear();
}

std::string CreateTracked(const std::string& folder) {
    // Named after this process, so the next run can tell one left by a killed run.
    std::string name = platform::CreateProcessTempFile(folder);
    platform::TrackTempFile(name);
    return name;
}

// Gives the new archive the permissions of the one it replaces.
void CopyPermissions(const std::string& from, const std::string& to) {
    std::error_code ec;
    auto st = fs::status(from, ec);
    if (!ec)
        fs::permissions(to, st.permissions(), ec);
}

}  // namespace

TArchiveOutput::~TArchiveOutput() {
    Abort();
}

void TArchiveOutput::Begin(const std::string& archive, bool replacing,
                           const std::string& tempPath) {
    Abort();
    archive_ = archive;
    replacing_ = replacing;
    // Beside the archive: the same file system, so the final rename is atomic and nothing is
    // copied; a small or memory-backed temporary folder never has to hold a whole archive.
    std::string folder = FolderOf(archive);
    tempName_ = CreateTracked(folder);
    if (tempName_.empty() && replacing) {
        folder = !tempPath.empty() && platform::FolderExists(tempPath) ? tempPath : std::string();
        tempName_ = CreateTracked(folder);
    }
    if (tempName_.empty()) {
        int err = errno;
        throw EZipEngineException("Cannot create a temporary file in " +
                                  (folder.empty() ? platform::TempFolder() : folder) + " for " +
                                  archive + ": " +
                                  std::error_code(err, std::generic_category()).message());
    }
    if (!stream_.Open(tempName_, TLFNFileStream::Mode::ReadWrite)) {
        int err = errno;
        RemoveQuietly(tempName_);
        throw EZipEngineException("Cannot open temporary file for " + archive + ": " +
                                  std::error_code(err, std::generic_category()).message());
    }
    stream_.WriteBehind(kWriteBehindBytes, kSyncBehindBytes);
}

void TArchiveOutput::Finish() {
    uint64_t end = stream_.Position();
    stream_.Flush();
    // An entry written again after its source changed may leave bytes beyond the end.
    if (stream_.Size() > end) {
        std::error_code ec;
        stream_.Flush();
        fs::resize_file(tempName_, end, ec);
        if (ec)
            throw ENotEnoughRoom();
    }
    stream_.Close(/*sync=*/true);
}

void TArchiveOutput::Commit() {
    if (replacing_)
        CopyPermissions(archive_, tempName_);
    else
        platform::SetNewFilePermissions(tempName_);
    if (!replacing_ || platform::SameFileSystem(tempName_, FolderOf(archive_))) {
        if (platform::RenameReplace(tempName_, archive_)) {
            platform::UntrackTempFile(tempName_);
            tempName_.clear();
            SyncNewName();
            return;
        }
    }
    // Another file system: copy beside the archive first, so the final step is still a rename.
    besideName_ = CreateTracked(FolderOf(archive_));
    if (besideName_.empty() || !platform::CopyFileContents(tempName_, besideName_)) {
        RemoveQuietly(besideName_);
        throw EZipFileReplaceError(tempName_, archive_);
    }
    CopyPermissions(tempName_, besideName_);
    if (!platform::RenameReplace(besideName_, archive_)) {
        RemoveQuietly(besideName_);
        throw EZipFileReplaceError(tempName_, archive_);
    }
    platform::UntrackTempFile(besideName_);
    besideName_.clear();
    SyncNewName();
    RemoveQuietly(tempName_);
}

void TArchiveOutput::SyncNewName() const {
    // The data was synced before the rename; this makes the rename itself durable, before the
    // run goes on to steps that count on the archive (deleting sources, marking files as backed
    // up). The archive is in place either way, so a folder that cannot be synced changes nothing.
    platform::SyncFolder(FolderOf(archive_));
}

void TArchiveOutput::Abort() noexcept {
    stream_.Abandon();
    RemoveQuietly(tempName_);
    RemoveQuietly(besideName_);
}

}  // namespace tarvelo::zip
