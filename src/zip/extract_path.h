// Where an extracted entry goes: the stored folder and name made into a path that cannot leave
// the destination folder.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::zip {

// The entry's path relative to the destination folder, with "/" between components. With
// `recreateDirs` it is the stored folder (after removing the first matching prefix of
// `relativePathList`, letter case ignored) plus the name, otherwise the name alone. Drive
// letters, server and share parts and leading delimiters are dropped, so absolute names land
// below the destination; "\" counts as a delimiter. Returns false when the name holds a ".."
// component or a NUL byte, or nothing remains of it.
bool ConfinedRelativePath(const std::string& folder, const std::string& fileName, bool recreateDirs,
                          const std::vector<std::string>& relativePathList, std::string& relative);

// The stored folder made relative and safe the same way (for folder entries); false as above.
bool ConfinedRelativeFolder(const std::string& folder,
                            const std::vector<std::string>& relativePathList,
                            std::string& relative);

}  // namespace tarvelo::zip
