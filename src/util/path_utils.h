// Path-name helpers on plain strings. The delimiter is a parameter (the native '/' by default)
// so the same rules serve native paths and Windows-style paths such as those in profiles.
#pragma once

#include <string>

namespace tarvelo::util {

constexpr char kPathDelimiter = '/';

// `path` with the delimiter appended unless it already ends with one ("" gives "/").
std::string AddTrailingBackslash(const std::string& path, char delimiter = kPathDelimiter);

// `path` without its one trailing delimiter (unchanged if there is none).
std::string RemoveTrailingBackslash(const std::string& path, char delimiter = kPathDelimiter);

// The last component after removing one trailing delimiter; the whole string when it holds no
// delimiter; empty for an empty path. "C:\Data\Sub\" gives "Sub".
std::string ExtractLastFolderName(const std::string& path, char delimiter = kPathDelimiter);

// The folder above: after removing one trailing delimiter, everything before the last one, with
// a delimiter appended when that part holds none ("C:\Data" gives "C:\", "/data" gives "/").
// A path without any delimiter gives the path with one appended; a root ("C:\", "/") gives
// itself.
std::string ExtractParentFolder(const std::string& path, char delimiter = kPathDelimiter);

// folder + name when folder ends with the delimiter, else folder + delimiter + name.
std::string JoinPath(const std::string& folder, const std::string& name,
                     char delimiter = kPathDelimiter);

// True when the text holds any of \ / : * ? " < > |.
bool HasInvalidFileNameChars(const std::string& text);

// True when the text holds a control character (below 0x20, or 0x7F). Such a character in a
// file name would make a name no one can type and, as CR or LF, forge lines in a log.
bool HasControlCharacter(const std::string& text);

// The path with symbolic links, "." and ".." resolved as far as it exists (the rest kept as it
// is), so that two names of one file compare equal; the path itself when that fails.
std::string ResolvedPath(const std::string& path);

// The text with each control character written as $hh (and "$" as "$$"), as profiles write it:
// fit to show in a message or a log line.
std::string ShowControlCharacters(const std::string& text);

// True when `path` names an existing folder; false for an empty path.
bool FolderExists(const std::string& path);

}  // namespace tarvelo::util
