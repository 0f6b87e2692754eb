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
    // 7-Zip and WinRAR: the file (UTF-8, one path a line, relative to the working folder) that
    // names every file to archive, as our own selection chose them. The archiver then gets
    // "@listFile" instead of the masks, and no recursion switch of the parameters, which would
    // match each listed name again in every sub-folder.
    std::string listFile;
};

struct ArchiverCommand {
    // The program, then each argument exactly as the archiver gets it: no shell sees them.
    std::vector<std::string> arguments;
    // The same for the log: passwords masked, quoted so it can be pasted into a POSIX shell.
    std::string logLine;
    std::string workingFolder;  // the child's current folder
};

// What an archiver's exit code says. 7-Zip and WinRAR: 0 done, 1 done with warnings (such as a
// file it could not read), 2 and more failed (255: it was stopped). WinZip: anything but 0 failed.
enum class ArchiverExit { Success, Warnings, Failure };
ArchiverExit ClassifyExitCode(ArchiverKind kind, int exitCode);

// True for the archivers that read the files to archive from a list file.
bool ReadsListFile(ArchiverKind kind);

// The line of the list file for `path`, a file below `call.folder`: relative to the folder the
// archiver starts in, so that it stores the name it would store for a mask.
std::string ListFileLine(const ArchiverCall& call, const std::string& path, char delimiter = '/');

// Builds the arguments and the folder the archiver starts in. Paths and masks are one argument
// each; only the parameter setting is split (SplitParameters). `delimiter` is the path
// delimiter of the paths given ('/' natively, '\\' for Windows paths).
ArchiverCommand BuildArchiverCommand(const ArchiverCall& call, char delimiter = '/');

// Splits the user's parameter setting at blanks and tabs; "double" or 'single' quotes group
// (and are removed), so a value with blanks stays one argument.
std::vector<std::string> SplitParameters(const std::string& parameters);

// The argument with a password it carries replaced by "***": 7-Zip "-p…", WinRAR "-p…" and
// "-hp…", WinZip "-s…". Other arguments come back unchanged.
std::string MaskPassword(ArchiverKind kind, const std::string& argument);

// One argument as a POSIX shell reads it back: unchanged when it holds only safe characters,
// otherwise in single quotes.
std::string ShellQuoted(const std::string& argument);

// 7-Zip's absolute form: the folder below its drive root ("C:\Data\Docs\" gives "Data\Docs\",
// "/data/docs" gives "data/docs").
std::string FolderBelowDriveRoot(const std::string& folder, char delimiter = '/');

// WinZip's parameters with absolute paths on: " -rp" becomes " -rP", and " -rP" is added when no
// " -rp" (any case) is left.
std::string WinZipFullPathParameters(const std::string& parameters);

}  // namespace tarvelo::run
