// TZipReader::UnZip: extraction of the selected entries into DestDir, confined to it.
#include <string>
#include <unordered_set>

#include "platform/platform.h"
#include "zip/format/dos_time.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/extract_path.h"
#include "zip/read/output_file.h"
#include "zip/read/unzip_pipeline.h"
#include "zip/read/zip_reader.h"

namespace tarvelo::zip {

namespace {

constexpr unsigned kHostUnix = 3;
// The file type in a UNIX entry's mode (high 16 bits of the external attributes), as UNIX
// archivers store st_mode.
constexpr uint32_t kUnixFileType = 0170000;
constexpr uint32_t kUnixRegularFile = 0100000;

class TExtractTarget : public TUnzipTarget {
  public:
    TExtractTarget(TZipReader& reader, std::string root, const TUnzipContext& context)
        : r_(reader), root_(std::move(root)), context_(context) {}

    bool Folder(const TZipHeaderInfo& entry, int index) override {
        if (entry.FullName().empty()) {
            // Nothing to restore it as; it is not the destination folder itself.
            if (r_.OnEntryError)
                r_.OnEntryError(r_, index, "an entry without a name, not restored");
            return false;
        }
        std::string relative, error;
        if (!ConfinedRelativeFolder(entry.Folder(), r_.RelativePathList, relative,
                                    BackslashDelimitsNames(entry.VersionMadeBy)) ||
            !TOutputFile::MakeFolders(root_, relative, error)) {
            FireSkipping(r_, TSkipReason::srCreateError, entry.FullName(), index);
            return false;
        }
        if (!relative.empty())
            folders_.push_back(
                {root_ + "/" + relative, entry.ModDateTime, entry.ExactTime, entry.ExactTimeStep});
        return true;
    }

    // The folders' own dates, once the files written into them have changed them.
    void SetFolderTimes() const {
        for (const FolderTime& f : folders_) {
            if (TOutputFile::Inspect(f.path) == TOutputFile::Existing::Folder)
                SetTime(f.path, f.dosTime, f.exactTime, f.exactTimeStep);
        }
    }

    bool OutputPath(const TZipHeaderInfo& entry, int index, std::string& path) override {
        std::string relative;
        if (!ConfinedRelativePath(entry.Folder(), entry.FileName(), r_.RecreateDirs,
                                  r_.RelativePathList, relative,
                                  BackslashDelimitsNames(entry.VersionMadeBy))) {
            // A name that would leave the destination is not extracted at all.
            FireSkipping(r_, TSkipReason::srCreateError, entry.FullName(), index);
            return false;
        }
        path = root_ + "/" + relative;
        return true;
    }

    bool UnknownMethod(const TZipHeaderInfo&) override {
        context_.handleMessage(kMsgUnknownMethod, "Unknown Compression Method", "Zip Error", kMbOk,
                               kIdOk);
        return false;
    }

    bool Open(const TZipHeaderInfo& entry, int index, const std::string& path) override {
        int64_t mtime = 0;
        bool readOnly = false;
        switch (TOutputFile::Inspect(path, &mtime, &readOnly)) {
            case TOutputFile::Existing::None:
                break;
            case TOutputFile::Existing::File:
            case TOutputFile::Existing::Link:
                if (!MayOverwrite(entry, index, path, mtime)) {
                    FireSkipping(r_, TSkipReason::srNoOverwrite, path, index);
                    return false;
                }
                if (readOnly && !r_.ReplaceReadOnly) {
                    FireSkipping(r_, TSkipReason::srCreateError, path, index);
                    return false;
                }
                break;
            default:
                FireSkipping(r_, TSkipReason::srCreateError, path, index);
                return false;
        }
        for (;;) {
            if (MakeParentFolders(path)) {
                RemoveLeftoversOnce(path);
                if (out_.Create(path, entry.UncompressedSize()))
                    return true;
            }
            if (!FireSkipping(r_, TSkipReason::srCreateError, path, index))
                return false;
        }
    }

    void Write(const uint8_t* data, size_t size) override { out_.Write(data, size); }
    void Rewind() override { out_.Rewind(); }
    void Discard() override { out_.Discard(); }

    bool Commit(const TZipHeaderInfo& entry, int index) override {
        std::string path = out_.TempPath();
        bool ok = out_.Close(r_.FlushFilesOnClose);
        if (ok) {
            SetEntryTime(entry, path);
            if (r_.RetainAttributes)
                ApplyAttributes(entry, path);
            ok = out_.Place();
        }
        if (!ok) {
            out_.Discard();
            FireSkipping(r_, TSkipReason::srCreateError, entry.FullName(), index);
        }
        return ok;
    }

  private:
    // The exact time of the entry's time fields where it has them, else its MS-DOS stamp.
    static void SetEntryTime(const TZipHeaderInfo& entry, const std::string& path) {
        SetTime(path, entry.ModDateTime, entry.ExactTime, entry.ExactTimeStep);
    }

    static void SetTime(const std::string& path, uint32_t dosTime, int64_t exactTime,
                        uint32_t exactTimeStep) {
        if (exactTimeStep == 0) {
            platform::SetFileTime(path, DosDateTimeToUnix(dosTime));
            return;
        }
        constexpr int64_t kNs = 1000000000;
        int64_t seconds = exactTime / kNs;
        int64_t ns = exactTime % kNs;
        if (ns < 0) {
            --seconds;
            ns += kNs;
        }
        platform::SetFileTime(path, seconds, static_cast<int32_t>(ns));
    }

    bool MayOverwrite(const TZipHeaderInfo& entry, int index, const std::string& path,
                      int64_t fileTime) {
        // Both times with the 2-second grain of the archive.
        uint32_t fileDos = UnixToDosDateTime(fileTime);
        switch (r_.OverwriteMode) {
            case TUZOverwriteMode::Always:
                return true;
            case TUZOverwriteMode::Never:
                return false;
            case TUZOverwriteMode::ifNewer:
                return entry.ModDateTime > fileDos;
            case TUZOverwriteMode::ifOlder:
                return entry.ModDateTime < fileDos;
            case TUZOverwriteMode::Prompt:
                break;
        }
        if (r_.OnPromptForOverwrite) {
            bool overwrite = false;
            std::string name = path;
            r_.OnPromptForOverwrite(r_, overwrite, index, name);
            return overwrite;
        }
        return context_.handleMessage(kMsgReplaceExisting,
                                      "Replace existing file " + entry.FileName() + "?",
                                      "File Exists Alert", kMbYesNo, kIdNo) == kIdYes;
    }

    bool MakeParentFolders(const std::string& path) {
        size_t slash = path.find_last_of('/');
        std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
        std::string error;
        if (parent.compare(0, root_.size() + 1, root_ + "/") == 0) {
            return TOutputFile::MakeFolders(root_, parent.substr(root_.size() + 1), error);
        }
        // A path chosen by an OnStartUnZip handler lies where the program wants it.
        return parent == root_ || platform::ForceDirectories(parent);
    }

    // The temporary files of ended processes in the folder `path` goes into, once per folder:
    // an extraction killed half-way leaves its file where the entry was being written, and
    // running it again passes through the same folders.
    void RemoveLeftoversOnce(const std::string& path) {
        const size_t slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        if (!cleaned_.insert(folder).second)
            return;
        for (const std::string& left : platform::RemoveDeadProcessTempFiles(folder)) {
            if (r_.OnLeftoverRemoved)
                r_.OnLeftoverRemoved(r_, left);
        }
    }

    void ApplyAttributes(const TZipHeaderInfo& entry, const std::string& path) {
        uint32_t mode = entry.ExternalAttributes >> 16;
        if ((entry.VersionMadeBy >> 8) == kHostUnix && (mode & kUnixFileType) == kUnixRegularFile) {
            // Permission bits only: no set-user or set-group bits from an archive.
            platform::SetPermissionBits(path, mode & 0777);
            return;
        }
        platform::SetFileAttributes(
            path, entry.ExternalAttributes & (platform::faReadOnly | platform::faArchive));
    }

    struct FolderTime {
        std::string path;
        uint32_t dosTime;
        int64_t exactTime;
        uint32_t exactTimeStep;
    };

    TZipReader& r_;
    std::string root_;
    std::vector<FolderTime> folders_;
    std::unordered_set<std::string> cleaned_;
    const TUnzipContext& context_;
    TOutputFile out_;
};

}  // namespace

int TZipReader::UnZip() {
    BusyGuard busy(*this);
    ClearCancel();
    struct CloseAfter {
        TZipReader& r;
        ~CloseAfter() {
            if (!r.KeepZipOpen)
                r.CloseArchive();
        }
    } closeAfter{*this};

    if (!DirectoryIsCurrent())
        LoadDirectoryNow();
    if (EntryCount() == 0) {
        FilesList.clear();
        return 0;
    }
    if (!OpenArchive())
        throw EZipEngineException("Cannot open archive " + ZipName());
    // Without a destination the current folder is the one nothing may leave.
    std::string root = DestDir().empty() ? "." : DestDir();
    if (!platform::ForceDirectories(root)) {
        throw EZipEngineException("Cannot create the destination folder " + root);
    }
    TUnzipContext context = MakeUnzipContext(
        *this, *archive_, directory_.Shared(), SortedView(), [this] { ProcessMessages(); },
        [](uint64_t done, uint64_t whole) { return Percent(done, whole); });
    context.handleMessage = [this](int id, const std::string& text, const std::string& caption,
                                   int flags, int answer) {
        return HandleMessage(id, text, caption, flags, answer);
    };
    context.threads = ThreadCount();
    context.archiveFd = archive_->Handle();
    TExtractTarget target(*this, root, context);
    const int restored = TUnzipPipeline(context, target).Run();
    target.SetFolderTimes();
    return restored;
}

}  // namespace tarvelo::zip
