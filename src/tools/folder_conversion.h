// Folder conversion: each folder of a tree (or each sub-folder of a folder) into a ZIP archive
// named after it and placed inside it, holding the files directly in it; archives left without
// entries are removed again.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::tools {

struct ConversionRequest {
    std::string folder;
    bool includeSubFolders = false;  // the folder itself and every folder below it
    int packLevel = 9;
    std::string ignoreExtensions;  // "bak;tmp": files with these extensions are left out
};

// Why `folder` cannot be converted, or empty when it can. An empty text is refused rather than
// taken as the file system's root, and a relative one rather than resolved against wherever the
// program was started.
std::string CheckConversionFolder(const std::string& folder);

// The folders to convert, each with a trailing delimiter. With includeSubFolders: the folder and
// every folder below it, breadth first, hidden ones included; otherwise its direct sub-folders
// only, hidden ones not. Symbolic links to folders are never taken: an archive must not be put
// outside the tree.
std::vector<std::string> CollectFoldersToConvert(const ConversionRequest& request);

// folder + the folder's own name + ".zip": "/data/Photos/" gives "/data/Photos/Photos.zip".
std::string ConversionArchiveName(const std::string& folder);

// One mask "*." + extension for each ";"-separated piece, as typed (a blank stays part of it);
// none for an empty text.
std::vector<std::string> IgnoreMasks(const std::string& extensions);

class ConversionHost {
  public:
    virtual ~ConversionHost() = default;
    virtual void Line(const std::string& text) = 0;
    virtual void ArchivePercent(int percent) = 0;
    // The folder in hand, counting from 0.
    virtual void FolderIndex(size_t index) = 0;
};

struct ConversionResult {
    int archives = 0;      // archives that hold files
    int emptyRemoved = 0;  // archives removed again for holding nothing
    int failed = 0;        // folders whose archive failed
    bool aborted = false;  // folders were left when abort was asked for
};

// Converts `folders` in order, looking at `abort` before each one. Each folder gets the line
// "<date and time> <folder>*.*"; a failure adds "<date and time> Error" and the run goes on.
// After a good archive, the archive attribute of each file it holds as it is on disk is cleared;
// the files' permissions are left as they are.
ConversionResult RunFolderConversion(const ConversionRequest& request,
                                     const std::vector<std::string>& folders, ConversionHost& host,
                                     const std::atomic<bool>& abort,
                                     const std::function<std::time_t()>& now = nullptr);

}  // namespace tarvelo::tools
