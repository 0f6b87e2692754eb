// Folder conversion: the folder collection, the archive of each folder and the run.
#include "tools/folder_conversion.h"

#include <algorithm>
#include <exception>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/run_texts.h"
#include "util/folder_walk.h"
#include "util/path_utils.h"
#include "zip/format/zip_types.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::tools {

namespace {

struct ArchivedFile {
    std::string path;
    platform::ArchivedState state;
};

// The archive attribute of what the archive holds, and only of a file still as it was read:
// one changed since is left marked for the next backup. Permission bits are not touched.
void ClearArchivedMarks(const std::vector<ArchivedFile>& files) {
    for (const ArchivedFile& file : files) {
        platform::ClearArchiveAttribute(file.path, file.state);
    }
}

}  // namespace

std::string CheckConversionFolder(const std::string& folder) {
    if (folder.empty()) {
        return "Folder not selected.";
    }
    if (folder[0] != util::kPathDelimiter) {
        return "The folder must be given with its full path.";
    }
    if (!platform::FolderExists(folder)) {
        return "The folder does not exist.";
    }
    return {};
}

std::vector<std::string> CollectFoldersToConvert(const ConversionRequest& request) {
    std::vector<std::string> folders;
    if (request.includeSubFolders) {
        util::ListFolderTree(util::RemoveTrailingBackslash(request.folder), folders);
    } else {
        // The folder bit alone: hidden folders are not listed.
        std::vector<platform::FileInfo> items;
        const std::string root = util::AddTrailingBackslash(request.folder);
        platform::ListDirectory(root, platform::faDirectory, items);
        std::sort(items.begin(), items.end(),
                  [](const platform::FileInfo& a, const platform::FileInfo& b) {
                      return a.name < b.name;
                  });
        for (const platform::FileInfo& item : items) {
            if (item.IsDirectory() && !item.symlink) {
                folders.push_back(root + item.name);
            }
        }
    }
    for (std::string& folder : folders) {
        folder = util::AddTrailingBackslash(folder);
    }
    return folders;
}

std::string ConversionArchiveName(const std::string& folder) {
    const std::string withDelimiter = util::AddTrailingBackslash(folder);
    return withDelimiter + util::ExtractLastFolderName(withDelimiter) + ".zip";
}

std::vector<std::string> IgnoreMasks(const std::string& extensions) {
    std::vector<std::string> masks;
    for (const std::string& extension : FileMaskToSL(extensions)) {
        masks.push_back("*." + extension);
    }
    return masks;
}

ConversionResult RunFolderConversion(const ConversionRequest& request,
                                     const std::vector<std::string>& folders, ConversionHost& host,
                                     const std::atomic<bool>& abort,
                                     const std::function<std::time_t()>& now) {
    const auto stamp = [&now] {
        return run::DefaultDateTimeText(now ? now() : std::time(nullptr));
    };
    ConversionResult result;
    zip::TZipWriter z;
    // What clearing the hidden and system attributes gives elsewhere: every file goes in.
    z.SetIncludeHiddenFiles(true);
    z.SetIncludeSysFiles(true);
    std::vector<ArchivedFile> archived;
    std::vector<std::string> unread;
    z.OnTotalPercentDone = [&host](zip::TZipReader&, int percent) { host.ArchivePercent(percent); };
    z.OnFileArchived = [&archived](zip::TZipWriter&, const std::string& name,
                                   const zip::TArchivedIdentity& identity) {
        archived.push_back({name, identity});
    };
    z.OnSkippingFile = [&unread](zip::TZipReader&, zip::TSkipReason reason, const std::string& name,
                                 int, bool& retry) {
        retry = false;
        if (reason == zip::TSkipReason::srFileOpenError) {
            unread.push_back(name);
        }
    };
    z.OnHandleMessage = [&unread](zip::TZipReader&, int, const std::string& msg1,
                                  const std::string& msg2, int, int&) {
        unread.push_back(msg2.empty() ? msg1 : msg1 + " " + msg2);
    };
    for (size_t i = 0; i < folders.size(); ++i) {
        if (abort) {
            result.aborted = true;
            break;
        }
        const std::string& folder = folders[i];
        host.FolderIndex(i);
        const std::string archive = ConversionArchiveName(folder);
        archived.clear();
        unread.clear();
        host.Line(stamp() + " " + folder + "*.*");
        try {
            z.PackLevel = request.packLevel;
            z.SetZipName(archive);
            z.SetRootDir(folder);
            z.FilesList = {folder + "*.*"};
            z.ExcludeList = IgnoreMasks(request.ignoreExtensions);
            z.Zip();
        } catch (const std::exception&) {
            host.Line(stamp() + " Error");
            ++result.failed;
            continue;
        }
        // A file that could not be read is missing from the archive: that is no success.
        for (const std::string& name : unread) {
            host.Line("[Error] Not archived: " + name);
        }
        try {
            z.LoadDirectory();
            if (z.EntryCount() == 0) {
                platform::DeleteFile(archive);
                ++result.emptyRemoved;
                continue;
            }
        } catch (const std::exception&) {
            host.Line(stamp() + " Error");
            ++result.failed;
            continue;
        }
        if (!unread.empty()) {
            host.Line(stamp() + " Error");
            ++result.failed;
        } else {
            ++result.archives;
        }
        ClearArchivedMarks(archived);
    }
    return result;
}

}  // namespace tarvelo::tools
