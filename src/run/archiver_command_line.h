// Command lines of the external archivers (WinRAR, 7-Zip, WinZip's command-line tool).
#pragma once

#include <string>
#include <vector>

namespace tarvelo::run {

// The archiver chosen for a profile, by its index in the archiver selector.
enum class ArchiverKind { BuiltInZip = 0, WinRar = 1, SevenZip = 2, WinZip = 3 };

// Text of the archiver as the run log names it.
std::string ArchiverDisplayName(ArchiverKind kind);

struct ArchiverCall {
    ArchiverKind kind = ArchiverKind::WinRar;
    std::string program;     // the archiver's path, not quoted
    std::string parameters;  // the archiver's parameter setting
    bool alwaysFullPath = false;
    std::string folder;       // the entry's source folder
    std::string archivePath;  // full path of the archive to create
    std::vector<std::string> includeMasks;
    std::vector<std::string> excludeMasks;
};

struct ArchiverCommand {
    std::string commandLine;
    std::string workingFolder;  // the child's current folder
};

// Builds the command line and the folder the archiver starts in. `delimiter` is the path
// delimiter of the paths given ('/' natively, '\\' for Windows paths).
ArchiverCommand BuildArchiverCommand(const ArchiverCall& call, char delimiter = '/');

// 7-Zip's absolute form: the folder below its drive root ("C:\Data\Docs\" gives "Data\Docs\",
// "/data/docs" gives "data/docs").
std::string FolderBelowDriveRoot(const std::string& folder, char delimiter = '/');

// WinZip's parameters with absolute paths on: " -rp" becomes " -rP", and " -rP" is added when no
// " -rp" (any case) is left.
std::string WinZipFullPathParameters(const std::string& parameters);

}  // namespace tarvelo::run
