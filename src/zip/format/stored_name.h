// Stored names: how a full path becomes the folder and name of an entry, and the matching name
// used to find a file's existing entry.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::zip {

struct TStoredNameOptions {
    bool storePaths = false;
    bool relativePaths = false;
    bool storeVolumes = false;
    std::vector<std::string> relativePathList;
    std::string rootDir;  // with a trailing delimiter, or empty
};

// Splits `path` (a file, or a folder entry ending in the delimiter) into the stored folder (with
// a trailing delimiter, or empty) and file name (empty for a folder entry).
void MakeStoredName(const std::string& path, const TStoredNameOptions& options, std::string& folder,
                    std::string& fileName);

// The key that finds a file's existing entry: the identity key (TSortedZip::IdentityKey) of the
// folder plus name the file is stored under.
std::string MatchingName(const std::string& path, const TStoredNameOptions& options);

// Length of the volume part at the start of a path: a drive letter with its colon, or the server
// and share of a network path ("//server/share"); 0 for a plain POSIX path.
size_t VolumeLength(const std::string& path);

}  // namespace tarvelo::zip
