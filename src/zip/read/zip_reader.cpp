// TZipReader: properties, directory loading and entry access.
#include "zip/read/zip_reader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "zip/compress/worker_pool.h"
#include "zip/format/dos_time.h"
#include "zip/format/zfc_directory.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/directory_loader.h"

namespace tarvelo::zip {

namespace fs = std::filesystem;

namespace {

// Both outputs are written only after both queries succeed, so a false return leaves the caller's
// values untouched. The time is the raw tick count of the filesystem clock: good for comparing two
// stamps, not a Unix time.
bool FileStamp(const std::string& path, int64_t& time, uint64_t& size) {
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    if (ec)
        return false;
    auto s = fs::file_size(path, ec);
    if (ec)
        return false;
    time = static_cast<int64_t>(t.time_since_epoch().count());
    size = s;
    return true;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size())
        return false;
    return TSortedZip::NameKey(s.substr(s.size() - suffix.size())) == TSortedZip::NameKey(suffix);
}

}  // namespace

TZipReader::TZipReader() : archive_(std::make_unique<TLFNFileStream>()) {}

TZipReader::~TZipReader() = default;

void TZipReader::SetZipName(const std::string& name) {
    if (!name.empty() && name.back() == '?') {
        // There is no file dialog in the engine; asking is the same as cancelling.
        throw EUserCanceled(kMsgCanceledZipName);
    }
    // File names are case-sensitive here, so any difference names another archive.
    if (name == zipName_)
        return;
    // This has to come before the new name is stored: OpenArchive reuses an open stream without
    // looking at the name, so entries of the new archive would otherwise be read from the old
    // file.
    CloseArchive();
    DropDirectory();
    endCentral_ = TEndCentral();
    zipName_ = name;
}

void TZipReader::SetDestDir(const std::string& folder) {
    if (folder == "?")
        throw EUserCanceled(kMsgCanceledDestDir);
    std::string f = folder;
    // The length test keeps a lone delimiter, so the root folder survives. With '/' as the
    // delimiter, "/out//" becomes "/out" and "/" stays "/".
    while (f.size() > 1 && f.back() == kNativeDelimiter)
        f.pop_back();
    destDir_ = f;
}

void TZipReader::SetRootDir(const std::string& folder) {
    if (folder.empty()) {
        rootDir_.clear();
    } else {
        rootDir_ = folder;
        if (rootDir_.back() != kNativeDelimiter)
            rootDir_ += kNativeDelimiter;
    }
    RelativePathList.clear();
    if (!rootDir_.empty())
        RelativePathList.push_back(rootDir_);
}

void TZipReader::SetSortMode(TZipSortMode mode) {
    sortMode_ = mode;
    RebuildSortedView();
}

// Has to run after every change of directory_ or sortMode_, since in a sorted mode Entry reads
// this separate list and would otherwise go on showing the previous entries or order.
void TZipReader::RebuildSortedView() {
    // Unsorted, the view is the directory itself (SortedView), not a copy of it.
    sortedView_.clear();
    if (sortMode_ == TZipSortMode::ByNone)
        return;
    sortedView_ = directory_.Items();
    TZipSortMode mode = sortMode_;
    // The sort is stable, so entries that compare equal stay in archive order.
    std::stable_sort(sortedView_.begin(), sortedView_.end(), [mode](const auto& a, const auto& b) {
        return TSortedZip::Compare(mode, *a, *b) < 0;
    });
}

// The index counts positions in the current view, so after SetSortMode the same index can name
// another entry.
const TZipHeaderInfo& TZipReader::Entry(int index) const {
    const std::vector<TZipHeaderPtr>& view = SortedView();
    if (index < 0 || static_cast<size_t>(index) >= view.size()) {
        throw EListError::OutOfRange(index);
    }
    return *view[static_cast<size_t>(index)];
}

int64_t TZipReader::EntryTime(int index) const {
    return DosDateTimeToUnix(Entry(index).ModDateTime);
}

bool TZipReader::OpenArchive() {
    if (archive_->IsOpen())
        return true;
    return archive_->Open(zipName_, TLFNFileStream::Mode::Read);
}

void TZipReader::CloseArchive() {
    archive_->Abandon();
}

bool TZipReader::DirectoryIsCurrent() const {
    if (!directoryLoaded_)
        return false;
    int64_t t;
    uint64_t s;
    // The stamp test comes first because t and s hold nothing until it succeeds. An archive that
    // has vanished therefore counts as not current and is loaded again. Comparing the size as well
    // catches a rewrite that leaves the time unchanged.
    return FileStamp(zipName_, t, s) && t == loadedStampTime_ && s == loadedStampSize_;
}

void TZipReader::RememberArchiveStamp() {
    if (!FileStamp(zipName_, loadedStampTime_, loadedStampSize_)) {
        loadedStampTime_ = 0;
        loadedStampSize_ = 0;
    }
}

// The end record is deliberately not touched here. SetZipName resets it separately, and a load
// replaces it only once it has succeeded.
void TZipReader::DropDirectory() {
    directory_.Clear();
    sortedView_.clear();
    directoryLoaded_ = false;
    directoryDamaged_ = false;
    offsetShift_ = 0;
}

// The stamp is taken from the file on disk, so the archive these entries describe must already be
// in place under zipName_ when this is called. Otherwise DirectoryIsCurrent would compare against
// the wrong file.
void TZipReader::SetDirectory(TSortedZip directory, const TEndCentral& end) {
    directory_ = std::move(directory);
    directoryDamaged_ = false;
    offsetShift_ = 0;
    endCentral_ = end;
    endCentral_.Modified = false;
    directoryLoaded_ = true;
    RememberArchiveStamp();
    RebuildSortedView();
}

void TZipReader::CheckCancel() {
    // Reading and clearing are one atomic step, so one request raises one exception, and a request
    // from another thread cannot slip in between and be lost.
    if (cancelRequested_.exchange(false))
        throw EUserCanceled();
}

int TZipReader::HandleMessage(int messageId, const std::string& msg1, const std::string& msg2,
                              int flags, int defaultReturn) {
    // The handler gets the default by reference, so one that leaves the value alone answers with
    // the default.
    int result = defaultReturn;
    if (OnHandleMessage)
        OnHandleMessage(*this, messageId, msg1, msg2, flags, result);
    return result;
}

int TZipReader::ThreadCount() const {
    return CompressionThreads > 0 ? CompressionThreads : TWorkerPool::DefaultThreads();
}

int TZipReader::Percent(uint64_t done, uint64_t whole) {
    if (whole == 0)
        return 0;
    // Floating point avoids the 64-bit overflow that done * 100 could reach. 2 of 3 gives 66.67
    // and returns 67; 199 of 200 gives 99.5 and returns 100, so 100 can appear before the work is
    // finished.
    long double p = static_cast<long double>(done) * 100.0L / static_cast<long double>(whole);
    int r = static_cast<int>(p + 0.5L);
    return r > 100 ? 100 : r;
}

// Results are collected in locals and stored at the end, so an exception leaves no directory
// loaded rather than half of one. The archive stays open on success and on failure; closing it is
// up to the caller.
void TZipReader::LoadDirectoryNow(const RecordLoaded& loaded) {
    DropDirectory();
    if (!OpenArchive()) {
        throw EZipEngineException("Cannot open archive " + zipName_ + ": " +
                                  std::error_code(errno, std::generic_category()).message());
    }
    TLFNFileStream& s = *archive_;
    uint64_t size = s.Size();
    TEndCentral end;
    TSortedZip entries;
    LoadProgress progress = [this] { ProcessMessages(); };

    if (size == 0) {
        // An empty file is an archive without entries.
        endCentral_ = TEndCentral();
        directoryLoaded_ = true;
        RememberArchiveStamp();
        RebuildSortedView();
        return;
    }
    bool found = FindEndCentral(s, size, end);
    bool damaged = false;
    int64_t shift = 0;
    if ((!found || end.CentralDisk > end.ThisDisk) &&
        LoadZfcDirectory(zipName_, OEMConvert, entries, end)) {
        // The saved copy of the directory stands in for the missing one.
    } else if (!found || end.CentralDisk > end.ThisDisk) {
        // The handler changes a local copy, so its answer holds for this attempt and the
        // IncompleteZipMode property keeps its value.
        TIncompleteZipMode mode = IncompleteZipMode;
        if (OnInCompleteZip)
            OnInCompleteZip(*this, mode);
        if (mode == TIncompleteZipMode::izAssumeNotAZip)
            throw ENotAZipFile();
        if (mode == TIncompleteZipMode::izAssumeMulti)
            throw EIncompleteZip();
        uint64_t start = EndsWithNoCase(zipName_, ".exe") ? 14000 : 0;
        // A rebuild on this path leaves damaged false, unlike the one after an unreadable central
        // directory below, so TestArchive does not fail the archive merely for having been
        // rebuilt.
        if (!RebuildFromLocalHeaders(s, size, start, OEMConvert, entries, end, progress)) {
            throw EBadZipFile();
        }
    } else if (!ReadCentralDirectory(s, size, end, OEMConvert, entries, progress, &shift, loaded,
                                     CarriesExtras())) {
        // The rebuild is handed the end record and may change it, so the comment is saved first
        // and put back afterwards. An archive whose end record has a nonzero disk number is
        // refused without a scan.
        std::string comment = end.Comment();
        if (end.ThisDisk != 0 ||
            !RebuildFromLocalHeaders(s, size, 0, OEMConvert, entries, end, progress)) {
            throw EBadZipFile();
        }
        end.LoadComment(comment);
        damaged = true;
    } else if (const std::string overlap = FindOverlappingEntries(
                   entries, end.CentralOffset + static_cast<uint64_t>(shift), size);
               !overlap.empty()) {
        // Entries that reuse each other's bytes make a small file restore to gigabytes: such
        // an archive is refused before anything is read from it.
        throw EBadZipFile("overlapping entries in " + zipName_ + ": " + overlap);
    }
    directory_ = std::move(entries);
    directoryDamaged_ = damaged;
    offsetShift_ = shift;
    endCentral_ = end;
    directoryLoaded_ = true;
    RememberArchiveStamp();
    RebuildSortedView();
}

void TZipReader::LoadDirectory() {
    if (DirectoryIsCurrent())
        return;
    BusyGuard busy(*this);
    // A handler that keeps answering "multi-part" would retry forever; a few rounds are enough
    // for one that changes the mode or supplies the missing part.
    constexpr int kMaxIncompleteRetries = 8;
    for (int attempt = 0;; ++attempt) {
        try {
            LoadDirectoryNow();
            break;
        } catch (const EIncompleteZip&) {
            // Without a handler the exception ends here and the caller sees an empty directory.
            // With one, the load is repeated: attempts 0 to 7 make eight loads, and the failure of
            // the eighth is passed on.
            DropDirectory();
            if (!OnInCompleteZip)
                break;
            if (attempt + 1 >= kMaxIncompleteRetries) {
                if (!KeepZipOpen)
                    CloseArchive();
                throw;
            }
        } catch (...) {
            DropDirectory();
            if (!KeepZipOpen)
                CloseArchive();
            throw;
        }
    }
    if (!KeepZipOpen)
        CloseArchive();
}

}  // namespace tarvelo::zip
