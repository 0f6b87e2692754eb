// Where an extracted entry goes: the stored folder and name made into a path that cannot leave
// the destination folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::zip {

// The entry's path relative to the destination folder, with "/" between components. With
// `recreateDirs` it is the stored folder (after removing the first matching prefix of
// `relativePathList`, letter case ignored) plus the name, otherwise the name alone. Drive
// letters, server and share parts and leading delimiters are dropped, so absolute names land
// below the destination. "\" counts as a delimiter when `backslashDelimits` (names written on
// DOS and Windows); elsewhere it is a character of the name. Returns false when the name holds
// a ".." component or a NUL byte, or nothing remains of it.
bool ConfinedRelativePath(const std::string& folder, const std::string& fileName, bool recreateDirs,
                          const std::vector<std::string>& relativePathList, std::string& relative,
                          bool backslashDelimits = true);

// The stored folder made relative and safe the same way (for folder entries); false as above.
bool ConfinedRelativeFolder(const std::string& folder,
                            const std::vector<std::string>& relativePathList, std::string& relative,
                            bool backslashDelimits = true);

// Whether the names of entries made on the host in `versionMadeBy` (its high byte) use "\"
// between folders: MS-DOS and OS/2 FAT (0), OS/2 HPFS (6), Windows NTFS (10) and VFAT (14).
bool BackslashDelimitsNames(uint16_t versionMadeBy);

}  // namespace tarvelo::zip
