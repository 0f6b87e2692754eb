// Walking, clearing and deleting folders on disk.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::util {

// Fills `folders` with `root` and every folder below it, breadth first (the root first, the
// folders of one level before those of the next), hidden ones included. Children are joined to
// their parent with JoinPath. Symbolic links to folders are neither listed nor walked: callers
// empty the listed folders, and a link must not lead them outside the tree (or round in a loop).
void ListFolderTree(const std::string& root, std::vector<std::string>& folders);

// Sets the attributes of every file directly in `folder` to normal (not read-only, archive
// attribute clear). True when all succeeded or there were none; false at the first failure.
// Symbolic links are passed over, so nothing outside the folder is touched.
bool ClearFileAttributes(const std::string& folder);

// Deletes the files matching the mask part of `pathWithMask` (such as "/data/tmp/*.*"; a
// relative path is taken from the current folder), hidden ones included, folders never.
// Read-only files are not deleted. Returns the number of files deleted.
int DeleteMatchingFiles(const std::string& pathWithMask);

// Deletes `folder` with everything in it, depth first. `failedPath` is empty on success, else
// the first file or folder that could not be removed; everything not yet reached stays. A
// read-only file cannot be deleted and stops it. Symbolic links are removed, never followed.
// An empty folder argument does nothing.
void DeleteFolderTree(const std::string& folder, std::string& failedPath);

}  // namespace tarvelo::util
