// TZipWriter file selection: FilesList items and pattern walks, each file offered to one filter.
#include "zip/compress/worker_pool.h"
#include "zip/select/dir_search.h"
#include "zip/select/file_filter.h"
#include "zip/select/zip_mask.h"
#include "zip/write/zip_writer.h"
#include "zip/write/zip_writer_run.h"

namespace tarvelo::zip {

namespace {

// Turns FilesList into the run's list of candidates. Folder items and single files are handled as
// they are met, while patterns are put aside and walked afterwards, so their finds come last.
// Files from both sources go through Offer, which asks the run's filter for a verdict and then
// adds a candidate or passes the file over; folders are added without asking it. The filter must
// therefore be in the run before SelectFiles starts, as Select arranges.
constexpr char D = kNativeDelimiter;

std::string NameOf(const std::string& path) {
    size_t cut = path.rfind(D);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

TFileFilter TZipWriter::SelectionFilter() const {
    TFileFilter filter;
    filter.ExcludeList = ExcludeList;
    filter.SearchAttributes = searchAttributes_;
    filter.SkipIfArchiveBitNotSet = SkipIfArchiveBitNotSet;
    if (ZipAction == TZipAction::zaFreshen) {
        // The lambda holds the writer's address, so the filter must not be used after the writer
        // is gone. It looks names up only when called, against the directory as it is then.
        filter.InArchive = [this](const std::string& path) {
            return directory_.FindByName(MatchingName(path, NameOptions())) != nullptr;
        };
    }
    filter.ArchivePath = ZipName();
    filter.ReplaceAlways = ZipAction == TZipAction::zaReplace;
    return filter;
}

void TZipWriter::SelectFiles(Run& run) {
    run.totalBytes = 0;
    std::vector<std::string> patterns;
    for (const std::string& item : FilesList) {
        if (item.empty())
            continue;
        // A trailing delimiter asks for a folder entry. The folder is not looked up on disk, so
        // the candidate gets no modification time here.
        if (item.back() == D) {
            Candidate c;
            c.path = item;
            c.isFolder = true;
            run.candidates.push_back(c);
        } else if (HasWildcards(NameOf(item))) {
            // Only the name part is a pattern: "?", "*", "<", ">" and "|" are legal in Linux
            // folder names, and a folder is always taken literally.
            patterns.push_back(item);
        } else {
            // Only a bare name is placed under RootDir(); a relative path holding a delimiter is
            // used as it stands. The two are simply joined, so RootDir() has to bring its own
            // trailing delimiter.
            const std::string path = item.find(D) == std::string::npos ? RootDir() + item : item;
            const auto info = platform::GetFileInfo(path);
            // A missing file is offered too, with null, so that the filter's order holds: one that
            // an exclude mask matches is reported as excluded, not as missing.
            Offer(run, path, info ? &*info : nullptr);
        }
    }
    for (const std::string& pattern : patterns)
        SelectPattern(run, pattern);
}

std::vector<TSelectedFile> TZipWriter::Select() {
    Run run;
    run.names = NameOptions();
    run.filter = SelectionFilter();
    // Event handlers called during selection are given the writer and could change FilesList; the
    // copy puts back what the caller had set.
    const std::vector<std::string> items = FilesList;
    SelectFiles(run);
    FilesList = items;
    std::vector<TSelectedFile> files;
    files.reserve(run.candidates.size());
    for (const Candidate& c : run.candidates) {
        if (!c.isFolder)
            files.push_back({c.path, c.identity});
    }
    return files;
}

void TZipWriter::Offer(Run& run, const std::string& path, const platform::FileInfo* info) {
    switch (run.filter.Decide(path, info)) {
        case TFileVerdict::Take: {
            Candidate c;
            c.path = path;
            // info can be read here because Decide does not return Take for null; the same holds
            // for Special and DanglingLink below.
            c.size = info->size;
            c.mtime = info->mtime;
            c.mtimeNs = info->mtimeNs;
            c.attributes = info->attributes;
            c.mode = info->mode;
            c.identity = IdentityOf(*info);
            run.candidates.push_back(c);
            run.totalBytes += info->size;
            return;
        }
        case TFileVerdict::Excluded:
            FireSkipping(TSkipReason::srExcludeList, path);
            return;
        case TFileVerdict::NotFound:
            if (OnNoSuchFile)
                OnNoSuchFile(*this, path);
            return;
        case TFileVerdict::Special:
            PassOverSpecial(path, *info);
            return;
        case TFileVerdict::DanglingLink:
            // Opening it could only fail, on every run; it is passed over like a pipe.
            PassOverSpecial(path, *info);
            return;
        case TFileVerdict::TheArchive:
            return;  // never put into itself
        case TFileVerdict::ArchiveBitNotSet:
            FireSkipping(TSkipReason::srArchiveBitNotSet, path);
            return;
        case TFileVerdict::NotInArchive:
            FireSkipping(TSkipReason::srNoFileToFreshen, path);
            return;
    }
}

void TZipWriter::SelectPattern(Run& run, const std::string& item) {
    std::string pattern = item;
    bool subfolders = Recurse;
    if (!pattern.empty() && (pattern[0] == '|' || pattern[0] == '>')) {
        subfolders = pattern[0] == '>';
        pattern.erase(0, 1);
    }
    size_t cut = pattern.rfind(D);
    std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut);
    std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    // For a pattern directly under the root the part before the delimiter is empty, which the test
    // below would take for no folder and replace with RootDir().
    if (cut == 0)
        folder = std::string(1, D);
    // Taken literally, "*.*" would leave out names without a dot.
    if (mask == "*.*")
        mask.assign(1, '*');
    if (folder.empty()) {
        folder = RootDir();
        // The walk gets the folder without trailing delimiters, but a lone delimiter stays, since
        // it is the root itself.
        while (folder.size() > 1 && folder.back() == D)
            folder.pop_back();
        if (folder.empty())
            folder.assign(1, '.');
    }
    if (!platform::FolderExists(folder)) {
        if (OnNoSuchFile)
            OnNoSuchFile(*this, item);
        return;
    }

    // Kept in a named variable because TDirSearch stores only a reference to its visitor; a
    // temporary would be gone before Walk calls it.
    TDirSearch::Visitor visit = [&](const std::string& path, const platform::FileInfo& info) {
        if (OnRecursingFile)
            OnRecursingFile(*this, path);
        // The walk marks a subfolder by the trailing delimiter, and nothing else here tells it
        // from a file.
        if (path.back() == D) {
            if (AddDirEntriesOnRecurse) {
                Candidate c;
                c.path = path;
                c.isFolder = true;
                c.mtime = info.mtime;
                c.mtimeNs = info.mtimeNs;
                run.candidates.push_back(c);
            }
            return;
        }
        ProcessMessages();
        Offer(run, path, &info);
    };
    // A folder that cannot be listed is reported as a file that cannot be opened would be.
    TDirSearch search(searchAttributes_, visit, [this](const std::string& unreadable) {
        FireSkipping(TSkipReason::srFileOpenError, unreadable);
    });
    // Only the filter looks at the archive attribute here; entries take it when they are opened.
    search.ReadArchiveBit(run.filter.SkipIfArchiveBitNotSet);
    std::unique_ptr<TWorkerPool> listers;
    // Without subfolders there is nothing to list ahead, so no pool is made.
    if (subfolders) {
        listers = std::make_unique<TWorkerPool>(ThreadCount());
        search.ListAheadOn(listers.get());
    }
    search.Walk(folder, mask, subfolders);
}

}  // namespace tarvelo::zip
