// TZipWriter file selection: FilesList items, wildcard walks and the filters that drop files.
#include <filesystem>
#include <system_error>

#include "zip/dir_search.h"
#include "zip/zip_mask.h"
#include "zip/zip_writer.h"
#include "zip/zip_writer_run.h"

namespace tarvelo::zip {

namespace {

// Turns FilesList into the run's candidates. Items ending in the delimiter become folder
// candidates directly, plain names are looked up on disk one by one, and wildcard items are set
// aside and walked last through a visitor. Files from either route pass the exclude, special-file,
// archive-bit and freshen checks before they are added, and their sizes add up in run.totalBytes,
// against which progress is later measured.
constexpr char D = kNativeDelimiter;

std::string NameOf(const std::string& path) {
    size_t cut = path.rfind(D);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Resolves links and dot parts, so that two spellings of one file compare equal. The path need not
// exist; on an error it comes back as given.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

}  // namespace

bool TZipWriter::IsExcluded(const std::string& path) const {
    for (const std::string& mask : ExcludeList) {
        if (mask.empty())
            continue;
        // A mask with a delimiter is matched against the whole path, any other against the name
        // alone: "*.tmp" is tried on "b.tmp" for "/a/b.tmp".
        const std::string& subject = mask.find(D) != std::string::npos ? path : NameOf(path);
        if (MatchMask(mask, subject))
            return true;
    }
    return false;
}

bool TZipWriter::FreshenHasEntry(const std::string& path) const {
    // The look-up uses the name the file would be matched by in the archive, not its path on disk.
    return directory_.FindByName(MatchingName(path, NameOptions())) != nullptr;
}

void TZipWriter::SelectFiles(Run& run) {
    run.totalBytes = 0;
    std::vector<std::string> specs;
    for (const std::string& item : FilesList) {
        if (item.empty())
            continue;
        if (item.back() == D) {
            Candidate c;
            c.path = item;
            c.isFolder = true;
            run.candidates.push_back(c);
        } else if (HasWildcards(NameOf(item))) {
            // Only the name part is a pattern: "?", "*", "<", ">" and "|" are legal in Linux
            // folder names, and a folder is always taken literally.
            specs.push_back(item);
        } else {
            SelectPlainFile(run, item);
        }
    }
    // Wildcard finds follow all folders and plain files: the list "*.c", "a.txt" puts a.txt first.
    for (const std::string& spec : specs)
        SelectWildcard(run, spec);
}

void TZipWriter::SelectPlainFile(Run& run, const std::string& item) {
    // Nothing is put between the two parts, so RootDir() must end in a delimiter or be empty.
    std::string path = item.find(D) == std::string::npos ? RootDir() + item : item;
    if (IsExcluded(path)) {
        FireSkipping(TSkipReason::srExcludeList, path);
        return;
    }
    auto info = platform::GetFileInfo(path);
    const uint32_t hiddenBits = platform::faHidden | platform::faSysFile | platform::faVolumeID;
    // A hidden, system or volume file whose bit is not in searchAttributes_ is reported just like
    // a missing one.
    if (!info || info->IsDirectory() || (info->attributes & hiddenBits & ~searchAttributes_) != 0) {
        if (OnNoSuchFile)
            OnNoSuchFile(*this, path);
        return;
    }
    if (PassOverSpecial(path, *info))
        return;
    if (SkipIfArchiveBitNotSet && (info->attributes & platform::faArchive) == 0) {
        FireSkipping(TSkipReason::srArchiveBitNotSet, path);
        return;
    }
    if (ZipAction == TZipAction::zaFreshen && !FreshenHasEntry(path)) {
        FireSkipping(TSkipReason::srNoFileToFreshen, path);
        return;
    }
    Candidate c;
    c.path = path;
    c.size = info->size;
    c.mtime = info->mtime;
    run.candidates.push_back(c);
    run.totalBytes += info->size;
}

void TZipWriter::SelectWildcard(Run& run, const std::string& item) {
    std::string spec = item;
    bool subfolders = Recurse;
    if (!spec.empty() && (spec[0] == '|' || spec[0] == '>')) {
        subfolders = spec[0] == '>';
        spec.erase(0, 1);
    }
    size_t cut = spec.rfind(D);
    std::string folder = cut == std::string::npos ? std::string() : spec.substr(0, cut);
    std::string mask = cut == std::string::npos ? spec : spec.substr(cut + 1);
    if (cut == 0)
        folder = std::string(1, D);
    // "*.*" is to take names without a dot as well.
    if (mask == "*.*")
        mask.assign(1, '*');
    if (folder.empty()) {
        folder = RootDir();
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

    // The archive itself (and its temporary file) may lie in the walked folder.
    const std::string archiveName = NameOf(ZipName());
    std::string archiveReal;
    const std::string tempName = NameOf(run.tempName);

    TDirSearch::Visitor visit = [&](const std::string& path, const platform::FileInfo& info) {
        if (OnRecursingFile)
            OnRecursingFile(*this, path);
        // Folders arrive with a trailing delimiter. They are not put through the file filters
        // below and add nothing to totalBytes.
        if (path.back() == D) {
            if (AddDirEntriesOnRecurse) {
                Candidate c;
                c.path = path;
                c.isFolder = true;
                c.mtime = info.mtime;
                run.candidates.push_back(c);
            }
            return;
        }
        if (IsExcluded(path)) {
            FireSkipping(TSkipReason::srExcludeList, path);
            return;
        }
        ProcessMessages();
        if (PassOverSpecial(path, info))
            return;
        // Resolving paths is costly, so it is done only when the bare name matches. A file of the
        // same name in another folder resolves differently and is still taken; the archive itself
        // is passed over without a skip event.
        if (info.name == archiveName || (!tempName.empty() && info.name == tempName)) {
            if (archiveReal.empty())
                archiveReal = Canonical(ZipName());
            std::string real = Canonical(path);
            if (real == archiveReal || (!run.tempName.empty() && real == Canonical(run.tempName))) {
                return;
            }
        }
        if (SkipIfArchiveBitNotSet && (info.attributes & platform::faArchive) == 0) {
            FireSkipping(TSkipReason::srArchiveBitNotSet, path);
            return;
        }
        if (ZipAction == TZipAction::zaFreshen && !FreshenHasEntry(path)) {
            FireSkipping(TSkipReason::srNoFileToFreshen, path);
            return;
        }
        Candidate c;
        c.path = path;
        c.size = info.size;
        c.mtime = info.mtime;
        run.candidates.push_back(c);
        run.totalBytes += info.size;
    };
    // A folder that cannot be listed is reported as a file that cannot be opened would be.
    TDirSearch search(searchAttributes_, visit, [this](const std::string& unreadable) {
        FireSkipping(TSkipReason::srFileOpenError, unreadable);
    });
    // The visitor refers to locals of this method, so it must not be used after the method
    // returns.
    search.Walk(folder, mask, subfolders);
}

}  // namespace tarvelo::zip
