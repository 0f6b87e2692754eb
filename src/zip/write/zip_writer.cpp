// TZipWriter: properties and the run of Zip (output choice, commit, dispose, clean-up).
#include "zip/write/zip_writer.h"

#include <algorithm>
#include <cstdio>

#include "zip/format/zip_exceptions.h"
#include "zip/write/archive_output.h"
#include "zip/write/zip_writer_run.h"

namespace tarvelo::zip {

// Carries one archive run from options to finished file. The setters keep the path options
// consistent, and Zip turns FilesList into candidates, writes kept and new entries through
// WriteArchive into a separate output, then commits it. A Run object carries the candidates, the
// queue and the new directory between these steps. Sources are changed or deleted only after the
// commit, so a failure before it leaves them alone.
TZipWriter::TZipWriter() : random_(std::random_device{}()) {
    // The constructor applies the Include* defaults to the initial mask 0x3F, giving 0x39.
    SetIncludeHiddenFiles(false);
    SetIncludeSysFiles(false);
    SetIncludeReadOnlyFiles(true);
    SetIncludeArchiveFiles(true);
}

TZipWriter::~TZipWriter() = default;

void TZipWriter::SetSearchBit(uint32_t bit, bool value) {
    searchAttributes_ = value ? (searchAttributes_ | bit) : (searchAttributes_ & ~bit);
}

// Together with the next two setters this keeps one rule: relativePaths_ or storeVolumes_ being
// true implies that storePaths_ is true.
void TZipWriter::SetStorePaths(bool value) {
    storePaths_ = value;
    if (!value) {
        storeVolumes_ = false;
        relativePaths_ = false;
    }
}

void TZipWriter::SetRelativePaths(bool value) {
    relativePaths_ = value;
    if (value) {
        storePaths_ = true;
        // Switching relative paths off again leaves both Recurse and storePaths_ on.
        Recurse = true;
    }
}

void TZipWriter::SetStoreVolumes(bool value) {
    storeVolumes_ = value;
    if (value)
        storePaths_ = true;
}

TStoredNameOptions TZipWriter::NameOptions() const {
    TStoredNameOptions o;
    o.storePaths = storePaths_;
    o.relativePaths = relativePaths_;
    o.storeVolumes = storeVolumes_;
    o.relativePathList = RelativePathList;
    o.rootDir = RootDir();
    return o;
}

void TZipWriter::FireSkipping(TSkipReason reason, const std::string& name) {
    if (!OnSkippingFile)
        return;
    bool retry = false;
    OnSkippingFile(*this, reason, name, -1, retry);
}

bool TZipWriter::PassOverSpecial(const std::string& path, const platform::FileInfo& info) {
    if (info.danglingLink) {
        if (OnSourceSkipped)
            OnSourceSkipped(*this, path, "a symbolic link whose target does not exist");
        // True even with no handler assigned, so the caller leaves the item out whether or not
        // anyone is told.
        return true;
    }
    if (!info.IsSpecial())
        return false;
    if (OnSourceSkipped) {
        OnSourceSkipped(*this, path,
                        "not a regular file (" + platform::SpecialKindName(info.mode) + ")");
    }
    return true;
}

void TZipWriter::AfterBlockWritten() {
    ProcessMessages();
}

// A freshening run calls this twice, before selection and before writing. The load is skipped
// while the directory is current, but the damage check runs each time.
void TZipWriter::LoadOldDirectory() {
    if (!DirectoryIsCurrent()) {
        // Loading replaces the end record; a comment assigned for this run must survive it.
        std::string comment = endCentral_.Comment();
        // Modified tells a comment assigned by the caller from one read earlier; without it the
        // comment in the archive stands.
        bool changed = endCentral_.Modified;
        try {
            LoadDirectoryNow();
        } catch (...) {
            // A load that failed part way must not stay behind as the directory of this archive.
            DropDirectory();
            throw;
        }
        if (changed) {
            endCentral_.LoadComment(comment);
            endCentral_.Modified = true;
        }
    }
    // The update rewrites the archive from this directory: one rebuilt from local headers may
    // lack entries, which the new archive would then lose for good.
    if (DirectoryDamaged()) {
        throw EBadZipFile(ZipName() +
                          ": the central directory is damaged; the archive is not updated");
    }
}

int TZipWriter::Zip() {
    std::string trimmed = ZipName();
    // For a name of blanks only, the search gives npos and everything is erased; the next search
    // gives npos again, and npos + 1 wraps to 0, which is valid on an empty string. The trimmed
    // copy serves this test alone.
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    if (trimmed.empty()) {
        FilesList.clear();
        return 0;
    }
    BusyGuard busy(*this);
    ClearCancel();
    const TZipSortMode savedSort = SortMode();
    const bool savedKeepOpen = KeepZipOpen;
    KeepZipOpen = true;
    auto restore = [&] {
        KeepZipOpen = savedKeepOpen;
        if (!KeepZipOpen)
            CloseArchive();
        FilesList.clear();
    };
    int stored = 0;
    try {
        if (MultiZipInfo.MultiMode != TMultiMode::mmNone) {
            throw EZipEngineException(
                "Multi-part archives cannot be written yet; set "
                "MultiZipInfo.MultiMode to mmNone for " +
                ZipName());
        }
        Run run;
        run.names = NameOptions();
        run.replacing = platform::FileExists(ZipName());
        // Freshening needs the archive's entries during selection.
        if (run.replacing && ZipAction == TZipAction::zaFreshen)
            LoadOldDirectory();
        // A new archive must not inherit the comment of one handled before, unless the caller
        // assigned it for this run.
        if (!run.replacing && !endCentral_.Modified)
            endCentral_.LoadComment("");

        run.filter = SelectionFilter();
        // With no files listed the run still goes on and writes the archive.
        if (!FilesList.empty())
            SelectFiles(run);
        if (!run.candidates.empty() && OnStartZipInfo) {
            TEndCentral* unused = nullptr;
            bool stopNow = false;
            OnStartZipInfo(*this, static_cast<int>(run.candidates.size()), run.totalBytes, unused,
                           stopNow);
            // No output has been begun yet, so stopping here leaves an existing archive as it was.
            if (stopNow)
                throw EUserCanceled(kMsgCanceledZip);
        }

        if (run.replacing) {
            LoadOldDirectory();
        } else {
            DropDirectory();
        }
        TArchiveOutput output;
        output.Begin(ZipName(), run.replacing, TempPath);
        run.out = &output.Stream();
        run.tempName = output.TemporaryName();
        try {
            WriteArchive(run);
            output.Finish();
            // Kept entries are read from the old archive until WriteArchive returns, so it is
            // closed only now, and before Commit puts the new one in its place.
            CloseArchive();
            output.Commit();
        } catch (...) {
            output.Abort();
            throw;
        }

        // Only now that the archive is in place may sources lose their archive mark or go.
        for (const std::string& path : run.resetArchiveBit)
            platform::ClearArchiveAttribute(path);
        for (const std::string& path : run.disposeList) {
            // Without a handler this stays false and the listed file is deleted.
            bool skip = false;
            if (OnDisposeFile)
                OnDisposeFile(*this, path, skip);
            if (!skip)
                std::remove(path.c_str());
        }
        SetDirectory(std::move(run.dirList), run.end);
        SetSortMode(savedSort);
        if (OnTotalPercentDone)
            OnTotalPercentDone(*this, 100);
        stored = run.stored;
    } catch (...) {
        restore();
        throw;
    }
    // Runs before OnZipComplete, so the handler finds FilesList empty and KeepZipOpen back at the
    // caller's value.
    restore();
    if (OnZipComplete)
        OnZipComplete(*this, stored);
    return stored;
}

void TZipWriter::WriteArchive(Run& run) {
    run.end.Assign(endCentral_);
    run.end.ThisDisk = run.end.CentralDisk = 0;
    // The copied record still holds the old counts, and this run counts its entries from zero.
    run.end.EntriesOnDisk = run.end.TotalEntries = 0;
    run.end.Modified = false;

    // Room for every entry the archive may get, so that the lists do not grow step by step.
    run.nameList.Reserve(directory_.size() + run.candidates.size());
    run.dirList.Reserve(directory_.size() + run.candidates.size());
    // A run that only keeps old entries starts no compression pipeline.
    if (!run.candidates.empty()) {
        run.pipeline = std::make_unique<TCompressionPipeline>(
            CompressionThreads > 0 ? CompressionThreads : TWorkerPool::DefaultThreads());
    }
    if (run.replacing) {
        // An old archive without entries has no data to copy and need not be opened.
        if (!directory_.empty() && !OpenArchive()) {
            throw EZipEngineException("Cannot open archive " + ZipName() + " for reading");
        }
        UpdatePass(run);
    }
    for (Candidate& c : run.candidates) {
        // The update pass has already dealt with these; queueing them again would store the file
        // twice.
        if (c.done)
            continue;
        c.done = true;
        QueueStore(run, c);
    }
    // Entries may still be waiting in the queue, and the central directory can start only after
    // the last entry's data.
    WriteAllQueued(run);

    TZipStream& out = *run.out;
    run.end.CentralOffset = out.Position();
    for (const TZipHeaderPtr& rec : run.dirList.Items())
        WriteCentralHeader(*rec, out);
    // If the directory starts at 1000 and its headers end at 1180, the size is 180; the end record
    // itself must not be counted.
    run.end.CentralSize = out.Position() - run.end.CentralOffset;
    run.end.EntriesOnDisk = run.end.TotalEntries;
    WriteEndCentral(run.end, out);
}

}  // namespace tarvelo::zip
