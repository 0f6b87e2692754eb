// Individual-file archiving: the checks, the file list, the archive names and the run.
#include "tools/individual_archiving.h"

#include <algorithm>
#include <exception>

#include "util/ascii_case.h"
#include "util/path_utils.h"
#include "zip/read/zip_reader.h"
#include "zip/select/zip_mask.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::tools {

namespace {

constexpr uint32_t kAllItems = platform::faReadOnly | platform::faHidden | platform::faSysFile |
                               platform::faDirectory | platform::faArchive;

bool HasZipExtension(const std::string& name) {
    return name.size() >= 4 &&
           util::SameTextAscii(std::string_view(name).substr(name.size() - 4), ".zip");
}

void ListFolder(const std::string& folder, bool subFolders, bool leaveOutZip,
                std::vector<std::string>& files) {
    std::vector<platform::FileInfo> items;
    if (!platform::ListDirectory(folder, kAllItems, items)) {
        return;
    }
    std::sort(
        items.begin(), items.end(),
        [](const platform::FileInfo& a, const platform::FileInfo& b) { return a.name < b.name; });
    std::vector<std::string> folders;
    for (const platform::FileInfo& item : items) {
        // Links are not followed: an archive of a link's target could be deleted as its "source".
        if (item.symlink || item.danglingLink || item.IsSpecial()) {
            continue;
        }
        const std::string path = util::JoinPath(folder, item.name);
        if (item.IsDirectory()) {
            folders.push_back(path);
        } else if (!leaveOutZip || !HasZipExtension(item.name)) {
            files.push_back(path);
        }
    }
    if (subFolders) {
        for (const std::string& sub : folders) {
            ListFolder(sub, true, leaveOutZip, files);
        }
    }
}

// What archiving one file found out: whether its whole data went in, and as what.
struct ArchivedSource {
    bool archived = false;
    platform::ArchivedState state;
};

// The writer's file list takes patterns: a name holding a wildcard is given with "?" in its
// place, which also matches the character itself, and every other file the pattern meets is
// passed over, so the archive holds exactly this file.
std::string LiteralPattern(const std::string& file) {
    const size_t slash = file.rfind(util::kPathDelimiter);
    std::string name = file.substr(slash + 1);
    if (!zip::HasWildcards(name)) {
        return file;
    }
    for (char& c : name) {
        if (zip::HasWildcards(std::string(1, c))) {
            c = '?';
        }
    }
    return file.substr(0, slash + 1) + name;
}

ArchivedSource ArchiveAFile(zip::TZipWriter& z, const std::string& file,
                            const std::string& archive) {
    ArchivedSource result;
    bool engineError = false;
    z.OnStartZip = [&file](zip::TZipWriter&, const std::string& name, zip::TZipHeaderInfo&,
                           bool& skip) { skip = name != file; };
    z.OnFileArchived = [&](zip::TZipWriter&, const std::string& name,
                           const zip::TArchivedIdentity& identity) {
        if (name == file) {
            result.archived = true;
            result.state = identity;
        }
    };
    z.OnHandleMessage = [&engineError](zip::TZipReader&, int, const std::string&,
                                       const std::string&, int, int&) { engineError = true; };
    try {
        platform::ForceDirectories(util::ExtractParentFolder(archive));
        z.ExcludeList.clear();
        z.FilesList = {LiteralPattern(file)};
        z.PackLevel = 9;
        z.SetZipName(archive);
        z.Zip();
    } catch (const std::exception&) {
        return {};
    }
    if (engineError) {
        return {};
    }
    return result;
}

bool VerifyArchive(const std::string& archive, IndividualHost& host) {
    zip::TZipReader reader;
    reader.OnTotalPercentDone = [&host](zip::TZipReader&, int percent) {
        host.CurrentPercent(percent);
    };
    try {
        reader.SetZipName(archive);
        reader.LoadDirectory();
        return reader.EntryCount() > 0 && reader.TestArchive();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

IndividualCheck CheckIndividualRequest(const IndividualRequest& request) {
    if (request.source.empty()) {
        return IndividualCheck::NoSource;
    }
    if (!platform::FolderExists(request.source)) {
        return IndividualCheck::SourceMissing;
    }
    if (!request.sameFolder && request.archiveFolder.empty()) {
        return IndividualCheck::NoArchiveFolder;
    }
    if (!request.sameFolder && !platform::FolderExists(request.archiveFolder)) {
        return IndividualCheck::ArchiveFolderMissing;
    }
    return IndividualCheck::Ok;
}

std::string CheckText(IndividualCheck check) {
    switch (check) {
        case IndividualCheck::Ok:
            return {};
        case IndividualCheck::NoSource:
            return "Source folder not selected.";
        case IndividualCheck::SourceMissing:
            return "The source folder does not exist.";
        case IndividualCheck::NoArchiveFolder:
            return "Archive folder not selected.";
        case IndividualCheck::ArchiveFolderMissing:
            return "The archive folder does not exist, create it?";
    }
    return {};
}

std::string FilesFoundQuestion(size_t count) {
    return std::to_string(count) + " files found. Do you want to continue?";
}

std::vector<std::string> ListFilesToArchive(const IndividualRequest& request) {
    std::vector<std::string> files;
    ListFolder(util::AddTrailingBackslash(request.source), request.subFolders, request.deleteSource,
               files);
    return files;
}

std::string IndividualArchiveName(const IndividualRequest& request, const std::string& file) {
    if (request.sameFolder) {
        return file + ".zip";
    }
    const std::string source = util::AddTrailingBackslash(request.source);
    return util::AddTrailingBackslash(request.archiveFolder) + file.substr(source.size()) + ".zip";
}

std::vector<std::string> IndividualArchiveNames(const IndividualRequest& request,
                                                const std::vector<std::string>& files) {
    std::vector<std::string> archives;
    archives.reserve(files.size());
    for (const std::string& file : files) {
        archives.push_back(IndividualArchiveName(request, file));
    }
    return archives;
}

bool AnyArchiveExists(const std::vector<std::string>& archives) {
    return std::any_of(archives.begin(), archives.end(), [](const std::string& archive) {
        return platform::GetLinkInfo(archive).has_value();
    });
}

int OverallPercent(size_t index, size_t count) {
    if (count <= 1) {
        return 100;
    }
    return static_cast<int>((index * 200 + (count - 1)) / (2 * (count - 1)));
}

std::string OutcomeText(IndividualOutcome outcome) {
    switch (outcome) {
        case IndividualOutcome::Aborted:
            return "Aborted";
        case IndividualOutcome::VerificationFailed:
            return "Verification failed on one or more files";
        case IndividualOutcome::DeletingFailed:
            return "Deleting failed on one or more files";
        case IndividualOutcome::Completed:
            return "Operation completed successfully";
    }
    return {};
}

IndividualOutcome RunIndividualArchiving(const IndividualRequest& request,
                                         const std::vector<std::string>& files,
                                         const std::vector<std::string>& archives,
                                         IndividualHost& host, const std::atomic<bool>& stop) {
    const auto finish = [&host](IndividualOutcome outcome) {
        host.Line(OutcomeText(outcome));
        return outcome;
    };
    const size_t n = files.size();
    std::vector<ArchivedSource> archived(n);
    {
        zip::TZipWriter z;
        // The list holds hidden files too; each one is archived as listed.
        z.SetIncludeHiddenFiles(true);
        z.SetIncludeSysFiles(true);
        z.OnTotalPercentDone = [&host](zip::TZipReader&, int percent) {
            host.CurrentPercent(percent);
        };
        for (size_t i = 0; i < n; ++i) {
            host.Line("Archiving " + files[i]);
            archived[i] = ArchiveAFile(z, files[i], archives[i]);
            host.AllPercent(OverallPercent(i, n));
            if (stop) {
                return finish(IndividualOutcome::Aborted);
            }
        }
    }
    // An archive whose file did not go in whole fails here too, so nothing is deleted after it.
    bool allGood = true;
    for (size_t i = 0; i < n; ++i) {
        host.Line("Verifying " + files[i]);
        if (!VerifyArchive(archives[i], host) || !archived[i].archived) {
            allGood = false;
        }
        host.AllPercent(OverallPercent(i, n));
        if (stop) {
            return finish(IndividualOutcome::Aborted);
        }
    }
    if (!allGood) {
        return finish(IndividualOutcome::VerificationFailed);
    }
    if (!request.deleteSource) {
        return finish(IndividualOutcome::Completed);
    }
    bool deletingFailed = false;
    for (size_t i = 0; i < n; ++i) {
        host.Line("Deleting " + files[i]);
        // Only the file the archive holds: one changed or replaced since it was read stays.
        if (platform::CurrentArchivedState(files[i]) != archived[i].state) {
            host.Line("[Warning] " + files[i] + " changed after it was archived and is kept");
            deletingFailed = true;
        } else if (!platform::DeleteFile(files[i])) {
            deletingFailed = true;
        }
    }
    return finish(deletingFailed ? IndividualOutcome::DeletingFailed
                                 : IndividualOutcome::Completed);
}

}  // namespace tarvelo::tools
