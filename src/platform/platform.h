// The operating-system seam: everything Tarvelo needs from the OS that is not plain C++.
// The POSIX implementation lives in posix/; a Win32 one can be added beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::platform {

// ---------------------------------------------------------------------------------------------
// File attributes, with the Windows bit values so ZIP records and masks can use them as they are.
// R = the owner cannot write; H = the name begins with "."; S = never set on POSIX;
// A = the emulated archive attribute (see ClearArchiveAttribute).
enum FileAttribute : uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faNormal = 0x80,  // only ever passed to SetFileAttributes: "no attribute at all"
};

constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// Attributes of a file or folder, or kInvalidAttributes when it does not exist / cannot be read.
uint32_t GetFileAttributes(const std::string& path);

// Applies R (owner write permission) and A (the archive record); H and S cannot be changed on
// POSIX and are ignored. faNormal clears R and A. Returns false on failure.
bool SetFileAttributes(const std::string& path, uint32_t attributes);

// The archive attribute: clearing it records the file's current size and modification time in
// the extended attribute "user.tarvelo.archived"; it reads as set whenever that record is missing
// or no longer matches the file. Returns false when the record could not be written.
bool ClearArchiveAttribute(const std::string& path);
bool SetArchiveAttribute(const std::string& path);  // removes the record
bool IsArchiveAttributeSet(const std::string& path);

// A file as it was archived: only a file still in that state may lose its archive attribute or
// be deleted as archived.
struct ArchivedState {
    uint64_t size = 0;
    int64_t mtime = 0;  // seconds since the Unix epoch (UTC)
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    bool operator==(const ArchivedState&) const = default;
};
// The state of the regular file `path` (not following a final link) now; nullopt when it is
// gone or anything but a regular file.
std::optional<ArchivedState> CurrentArchivedState(const std::string& path);
// Clears the archive attribute of `path` by recording `archived`, and only when the file is
// still in that state; false (the attribute stays set) when it changed since.
bool ClearArchiveAttribute(const std::string& path, const ArchivedState& archived);

// True when the file system holding `path` keeps user extended attributes (so the archive
// attribute can be cleared). Without them the attribute always reads as set.
bool ArchiveAttributeSupported(const std::string& path);

// ---------------------------------------------------------------------------------------------
// File information and directory search.

struct FileInfo {
    std::string name;         // name without folder
    uint32_t attributes = 0;  // FileAttribute bits (faDirectory for folders)
    uint64_t size = 0;
    int64_t mtime = 0;    // modification time, seconds since the Unix epoch (UTC)
    int64_t mtimeNs = 0;  // ... and its nanoseconds
    uint32_t mode = 0;    // st_mode (file type and permission bits); 0 where the system has none
    uint64_t inode = 0;   // which file this is on its device (0 where unknown)
    uint64_t device = 0;
    bool symlink = false;  // reached through a symbolic link (listings only)
    // A symbolic link whose target does not exist (or is a loop of links); it reads as an empty
    // plain file. Set by GetFileInfo and ListDirectory.
    bool danglingLink = false;
    bool IsDirectory() const { return (attributes & faDirectory) != 0; }
    // Neither a regular file nor a folder: a named pipe, socket or device. Reading one may block
    // for ever or never end, so it is never archived.
    bool IsSpecial() const;
};

// What kind of special item `mode` describes ("named pipe", "socket", "character device",
// "block device"), or "special file".
std::string SpecialKindName(uint32_t mode);

std::optional<FileInfo> GetFileInfo(const std::string& path);

class FileHandle;
// What GetFileInfo(path) gives, for a file already open for reading at `path`, from the look
// Open took (no system call). The archive record is not read: faArchive reads as set.
FileInfo GetOpenFileInfo(const FileHandle& file, const std::string& path);
// Whether the archive attribute of an open file is set, read through the handle: what
// GetFileInfo's faArchive would say, without a look-up by path.
bool OpenFileArchiveBit(const FileHandle& file);

// The same for `path` itself, not following a final symbolic link (a link gives `symlink`
// true). The archive record is not read: faArchive always reads as set.
std::optional<FileInfo> GetLinkInfo(const std::string& path);

// Lists the items of `folder` (without "." and ".."), in the order the file system returns them.
// `attributeMask` filters as a Windows directory search does: an item that has one of the hidden,
// system, volume or folder attributes is left out while the mask lacks that bit; the read-only and
// archive bits filter nothing. Symbolic links are followed for their attributes; a dangling link
// is listed as a plain file of size 0 with `danglingLink` set. Returns false (errno set) when the
// folder cannot be opened.
bool ListDirectory(const std::string& folder, uint32_t attributeMask, std::vector<FileInfo>& items);

// The same without reading the archive records: faArchive then always reads as set. It saves one
// system call per item (a third of the cost of a listing), for callers that do not need A.
bool ListDirectory(const std::string& folder, uint32_t attributeMask, std::vector<FileInfo>& items,
                   bool readArchiveBit);

// Sets the modification time (seconds since the epoch, UTC, and nanoseconds within that second).
// Returns false on failure.
bool SetFileTime(const std::string& path, int64_t mtime, int32_t nanoseconds = 0);

// What tells one state of a file from another: a file written, replaced or created after an
// earlier look compares unequal to it. `exists` is false for a missing path (or a folder).
struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity GetFileIdentity(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Files and folders.

bool FileExists(const std::string& path);    // a file (not a folder)
bool FolderExists(const std::string& path);  // a folder
// A folder whose entries this process may list and open (it exists and can be read).
bool FolderReadable(const std::string& path);

// Creates the folder with all missing parents. True when the folder exists afterwards.
bool ForceDirectories(const std::string& path);

// Creates one folder whose parent exists. Returns false (errno set) on failure, EEXIST when
// something is there already.
bool CreateFolder(const std::string& path);

// Sets a file's permission bits (read, write, execute for owner, group and others, as a UNIX
// archive entry keeps them). Where the system has no such bits, the owner's write bit becomes R.
bool SetPermissionBits(const std::string& path, uint32_t bits);

// What the program may do with a folder: list and enter it; create files in it and enter it.
bool CanReadFolder(const std::string& path);
bool CanWriteInFolder(const std::string& path);
// True when this user may open the file at `path` for reading (its permissions allow it).
bool CanReadFile(const std::string& path);
// True when `path` is a file that this user may run as a program.
bool IsExecutableFile(const std::string& path);

// Creates a new, empty, unique file in `folder` (the system temporary folder when empty) whose
// name begins with `prefix`, and returns its full path; empty on failure. Like mkstemp, the file
// is readable and writable by its owner only (mode 0600), and it keeps that mode when renamed.
std::string CreateTempFile(const std::string& folder, const std::string& prefix);

// The temporary files this program leaves while it writes into a destination carry its process
// id: ".tarvelo-<pid>-<letters and digits>.tmp". CreateProcessTempFile makes a new one in
// `folder`; ProcessTempFileName names one with `unique` as its last part (the caller creates
// it, failing when it exists).
std::string CreateProcessTempFile(const std::string& folder);
std::string ProcessTempFileName(const std::string& folder, unsigned unique);
// Deletes the files of that pattern in `folder` that this user owns and whose process no longer
// exists (left by a program killed while writing); returns their paths.
std::vector<std::string> RemoveDeadProcessTempFiles(const std::string& folder);

// Temporary files being written, remembered so that a program ending at once (a second Ctrl-C,
// SIGTERM or SIGHUP) leaves none behind: RemoveTrackedTempFiles deletes every tracked file and
// is safe to call from a signal handler. Up to 16 files are tracked at a time.
void TrackTempFile(const std::string& path);
void UntrackTempFile(const std::string& path);
void RemoveTrackedTempFiles() noexcept;

// The system temporary folder, with a trailing delimiter.
std::string TempFolder();

// Renames `from` to `to`, replacing `to` atomically when both are on one file system.
// Returns false (errno set) otherwise, e.g. EXDEV across file systems.
bool RenameReplace(const std::string& from, const std::string& to);

// The file a path names once every symbolic link in it is followed, as a full path; `path`
// itself when it names nothing yet (or a link that leads nowhere). Saving through a link writes
// the file the link names, so the link stays a link.
std::string FollowLinks(const std::string& path);

// Gives `to` the owner, group and permission bits of `from`. The owner changes only for a
// program allowed to give files away (root); false when the bits could not be set.
bool CopyOwnerAndMode(const std::string& from, const std::string& to);

// Copies a file's bytes (not its attributes) and flushes the copy to disk.
bool CopyFileContents(const std::string& from, const std::string& to);

// Flushes a file's data to disk.
bool SyncFile(const std::string& path);

// Makes the entries of a folder durable: after a rename into it, the new name survives a crash
// or power cut (not only the file's data). False when the folder cannot be opened or synced.
bool SyncFolder(const std::string& folder);

// True when both paths are on the same file system (so a rename between them is atomic).
bool SameFileSystem(const std::string& a, const std::string& b);

// Gives a file the permissions of a newly created one (0666 less the umask). Temporary files are
// created owner-only; a file that becomes a user's document is given the usual mode this way.
bool SetNewFilePermissions(const std::string& path);

// The folder that holds the running program, with a trailing delimiter.
std::string ProgramFolder();

// Deletes a file (or a symbolic link). As on Windows, a read-only file (R) is not deleted.
// Returns false (errno set) on failure.
bool DeleteFile(const std::string& path);

// Deletes one of the program's own temporary files, whatever its attributes (it may have been
// given the read-only attribute of the file it is to become). Returns false (errno set).
bool DeleteTempFile(const std::string& path);

// Removes an empty folder. Returns false (errno set) on failure.
bool RemoveFolder(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Processes and priority.

enum class PriorityClass { Idle = 0, Normal = 1, High = 2, RealTime = 3, Other = 4 };

// Changes the priority of the own process; a refused change is ignored (returns false).
bool SetOwnPriority(PriorityClass priority);
PriorityClass GetOwnPriority();

// One thread of the own process. The priority of a run's work is that of the threads doing it,
// so a window's thread keeps its own (a thread started later takes the priority of the thread
// that starts it).
using ThreadId = int64_t;
ThreadId CurrentThreadId();
// Changes the priority of one thread, from any thread; a refused change returns false.
bool SetThreadPriority(ThreadId thread, PriorityClass priority);
PriorityClass GetThreadPriority(ThreadId thread);
// The calling thread's scheduling policy and nice value, to hand on to the threads it starts
// (Linux keeps both per thread).
struct ThreadScheduling {
    int policy = 0;
    int niceValue = 0;
};
ThreadScheduling GetThreadScheduling();
// Gives the calling thread that scheduling; a refused change is ignored.
void SetThreadScheduling(const ThreadScheduling& scheduling);

struct ProcessOptions {
    std::string commandLine;  // split like a shell command line: blanks, "double quotes"
    // The program and its arguments, each handed over exactly as it is; when not empty,
    // `commandLine` is not used.
    std::vector<std::string> arguments;
    std::string workingFolder;  // empty: inherit the current folder
    PriorityClass priority = PriorityClass::Normal;
    bool captureOutput = false;  // collect stdout and stderr (merged) into `output`
    bool inheritStdin = false;   // false: the child reads an empty standard input (/dev/null)
};

struct ProcessResult {
    bool started = false;  // false: the program could not be started (errorText says why)
    int exitCode = -1;     // exit status; 128 + signal number when killed by a signal
    std::string output;
    std::string errorText;
};

// Splits a command line into arguments: blanks separate, double quotes group, a backslash before
// a double quote escapes it.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts the program and waits for it to end. `keepWaiting` is called about every 50 ms while it
// runs; when it returns false the child is sent SIGTERM (then SIGKILL after 5 s). A child that
// does not inherit standard input runs in a process group of its own, and the signals go to that
// whole group, so programs it started end with it.
ProcessResult RunProcess(const ProcessOptions& options,
                         const std::function<bool()>& keepWaiting = nullptr);

// "Opens" `target` as a desktop does, without waiting: a program is started with `parameters`
// (split like a command line), any other file or URL is handed to the desktop's opener
// (xdg-open). What is started runs detached from this process and outlives it. `started` is
// false (with errorText) when nothing could be started.
ProcessResult OpenDetached(const std::string& target, const std::string& parameters);

// The identifier of the own process (to make names no other process uses at the same time).
int64_t CurrentProcessId();

// ---------------------------------------------------------------------------------------------
// Text and time.

// CP437 (the OEM code page of ZIP names) to UTF-8 and back. Characters without a CP437 form
// become '_' on the way to CP437.
std::string Cp437ToUtf8(const std::string& cp437);
std::string Utf8ToCp437(const std::string& utf8, bool* lossless = nullptr);

// Fills `data` with `size` bytes from the system's cryptographic random source; false when the
// source fails (the bytes are then not to be used).
bool SystemRandomBytes(void* data, size_t size);

// A steady millisecond clock (wraps like a 32-bit timer).
uint32_t MillisecondClock();

// The local time of `when` (safe in any thread); false when the system cannot express it.
bool ToLocalTime(std::time_t when, std::tm& local);
// How far the local time `local` (from ToLocalTime) is ahead of UTC, in minutes.
long UtcOffsetMinutes(const std::tm& local);

// The NT-family question of the original system: true where services can be controlled.
bool IsWindowsNT();

// Ends both directions of a connected socket at once, so that nothing more waits on a peer
// that stopped answering; the descriptor itself stays open for its owner to close.
void ShutDownConnection(int64_t socket);

}  // namespace tarvelo::platform
