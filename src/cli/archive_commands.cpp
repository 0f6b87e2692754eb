// tarvelo-run --list / --test / --extract: listing, testing and restoring ZIP archives.
#include "cli/archive_commands.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>

#include "cli/progress_bar.h"
#include "platform/platform.h"
#include "run/exit_codes.h"
#include "zip/format/dos_time.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/zip_reader.h"

namespace tarvelo::cli {

namespace {

using zip::TSkipReason;
using zip::TZipReader;

// The numbers themselves come from run/exit_codes.h, while ArchiveCommandUsage spells them out as
// 0, 1 and 2 in its text, so the two must change together.
constexpr int kExitOk = run::kExitSuccess;
constexpr int kExitFailed = run::kExitRunErrors;
constexpr int kExitUsage = run::kExitNotStarted;

// Filled once by Parse and passed on as const. An empty string or list means the argument was not
// given: no masks selects every entry, and no passwordFile sends ReadPassword to the environment.
struct ArchiveOptions {
    std::string mode;
    std::vector<std::string> archives;  // --list/--extract: exactly one
    std::string destination;
    std::vector<std::string> masks;
    bool overwrite = false;
    std::string passwordFile;
};

// Needs at least one argument, because the mode is taken from front(), and an empty error, because
// the result is read from it at the end. Options and names may come in any order after the mode.
bool Parse(const std::vector<std::string>& arguments, ArchiveOptions& options, std::string& error) {
    options.mode = arguments.front();
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // The next argument is taken as the value whatever it looks like, and ++i steps over it so
        // that it is not parsed again as a name or option.
        if (a == "--to" || a == "--password-file") {
            if (i + 1 >= arguments.size()) {
                error = a + " needs a value";
                return false;
            }
            (a == "--to" ? options.destination : options.passwordFile) = arguments[++i];
        } else if (a == "--overwrite") {
            options.overwrite = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" is too short for this branch and is taken as a name below.
            error = "unknown option " + a;
            return false;
        } else if (options.mode == "--extract" && !options.archives.empty()) {
            options.masks.push_back(a);
        } else {
            options.archives.push_back(a);
        }
    }
    // The checks form one chain, so only the first problem is reported. With no archive at all, a
    // missing --to goes unmentioned.
    if (options.archives.empty()) {
        error = options.mode + " needs an archive";
    } else if (options.mode == "--list" && options.archives.size() > 1) {
        error = "--list takes one archive";
    } else if (options.mode == "--extract" && options.destination.empty()) {
        error = "--extract needs --to FOLDER";
    } else if (options.mode != "--extract" && (options.overwrite || !options.destination.empty())) {
        error = "--to and --overwrite belong to --extract";
    }
    // Success is the absence of a message, so a new check only has to set error to make parsing
    // fail.
    return error.empty();
}

// The password for encrypted entries: the first line of --password-file, else the environment
// variable TARVELO_ZIP_PASSWORD (never an argument, which other users could read).
bool ReadPassword(const ArchiveOptions& options, std::string& password, std::string& error) {
    // A named file wins outright: even when its first line is empty, the environment variable is
    // not consulted.
    if (!options.passwordFile.empty()) {
        std::ifstream in(options.passwordFile);
        if (!in) {
            error = "cannot read the password file " + options.passwordFile;
            return false;
        }
        std::getline(in, password);
        // getline removes the "\n" but not the "\r" of a file with Windows line ends; left in
        // place, it would become part of the password.
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        return true;
    }
    if (const char* value = std::getenv("TARVELO_ZIP_PASSWORD"))
        password = value;
    // An unset variable is no error. The password stays empty, which is enough for archives
    // without encrypted entries.
    return true;
}

// Names the ZIP method numbers for the listing. Methods 2 to 5 are the four Reduce factors, hence
// the minus one: method 5 reads "Reduced4". An unlisted number stays visible, so 12 reads
// "Method12".
std::string MethodName(uint16_t method) {
    switch (method) {
        case 0:
            return "Stored";
        case 1:
            return "Shrunk";
        case 2:
        case 3:
        case 4:
        case 5:
            return "Reduced" + std::to_string(method - 1);
        case 6:
            return "Imploded";
        case 8:
            return "Deflated";
        default:
            return "Method" + std::to_string(method);
    }
}

// Goes from DOS time through Unix time to local time. The result, such as "2024-03-09 14:05", is
// 16 characters, the width of the Date column in List.
std::string FormatTime(uint32_t dosDateTime) {
    std::time_t t = static_cast<std::time_t>(zip::DosDateTimeToUnix(dosDateTime));
    std::tm local{};
    platform::ToLocalTime(t, local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// A name as a terminal shows it harmlessly: control characters (which could move the cursor or
// rewrite earlier lines) as \xhh.
std::string Printable(const std::string& name) {
    // The loop variable has to be unsigned: as signed char, the bytes of a UTF-8 name from 0x80 up
    // would be negative, pass the "< 0x20" test and be escaped. As written they go through
    // unchanged, while an escape character (0x1B) becomes the four characters \x1b.
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Accepts an index outside the directory, such as the -1 used for trouble that belongs to no
// entry, and returns an empty label for it. Fail then leaves out the label and its colon.
std::string EntryLabel(TZipReader& reader, int index) {
    if (index < 0 || index >= reader.EntryCount())
        return "";
    return Printable(reader.EntryName(index));
}

// Reports per-entry trouble as "ARCHIVE: ENTRY: what" lines on stdout.
class EntryReporter {
  public:
    // Installs handlers that capture this, so the reporter must stay alive and in place for as
    // long as the reader may call them. Test and Extract declare it after the reader and run the
    // operation while both exist.
    EntryReporter(TZipReader& reader, const std::string& archive, ProgressBar* progress)
        : reader_(reader), archive_(archive) {
        // Only remembers the entry being started, so that Abort can name it when an exception
        // carries no index.
        reader.OnStartUnZip = [this](TZipReader&, int index, std::string&, bool&) {
            current_ = index;
        };
        // Looks for a reason the entry could not be decoded at all before blaming the data, since
        // a checksum mismatch would then mislead. The order matters: encryption is checked first,
        // then the method, and the two CRC values are printed only when neither explains the
        // failure.
        reader.OnBadCRC = [this](TZipReader& r, uint32_t calc, uint32_t stored, int index) {
            const zip::TZipHeaderInfo& entry = r.Entry(index);
            char text[96];
            const uint16_t method = entry.DataMethod();
            // The key length follows from the strength code: 1 gives 64 + 64 = 128 bits and 2
            // gives 192.
            if (entry.IsAes() && entry.AesStrength != zip::kAesStrength256) {
                std::snprintf(text, sizeof text, "unsupported encryption (AES with %d-bit keys)",
                              64 + 64 * entry.AesStrength);
            } else if ((entry.Flags & 0x40) != 0 || !(method <= 6 || method == 8)) {
                // Flag bit 0x40 marks strong encryption and leads here even for a known method, so
                // the text can read "unsupported compression method 8 (strong encryption)".
                // Without the flag, 7 and everything above 8 arrive here.
                std::snprintf(text, sizeof text, "unsupported compression method %u%s", method,
                              (entry.Flags & 0x40) != 0 ? " (strong encryption)" : "");
            } else {
                std::snprintf(text, sizeof text, "bad CRC %08x (should be %08x)", calc, stored);
            }
            Fail(index, text);
        };
        reader.OnEntryError = [this](TZipReader&, int index, const std::string& reason) {
            Fail(index, reason);
        };
        // Each skipped entry counts as a failure, so a file kept for want of --overwrite also
        // makes Extract return the failure code.
        reader.OnSkippingFile = [this](TZipReader&, TSkipReason reason, const std::string& name,
                                       int index, bool&) {
            switch (reason) {
                case TSkipReason::srBadPassword:
                    Fail(index,
                         "wrong or missing password (set TARVELO_ZIP_PASSWORD or use "
                         "--password-file)");
                    break;
                case TSkipReason::srNoOverwrite:
                    Fail(index, "not replaced, " + name + " exists (use --overwrite)");
                    break;
                default:
                    Fail(index, "not written: unsafe name, or " + name +
                                    " cannot be created (a folder, link or read-only file in "
                                    "the way?)");
                    break;
            }
        };
        // Without a progress bar the handler stays unset, so the pointer is never followed when
        // null.
        if (progress != nullptr) {
            reader.OnTotalPercentDone = [progress](TZipReader&, int percent) {
                progress->Show(percent);
            };
        }
    }

    // Every reported problem passes through here, which keeps the count in step with the lines
    // printed. A line reads "a.zip: docs/x.txt: reason", or "a.zip: reason" when the index names
    // no entry.
    void Fail(int index, const std::string& what) {
        ++failures_;
        std::string entry = EntryLabel(reader_, index);
        std::printf("%s: %s%s%s\n", archive_.c_str(), entry.c_str(), entry.empty() ? "" : ": ",
                    what.c_str());
    }
    // An exception ends the operation: name the entry it happened in.
    void Abort(const std::exception& e) {
        // Decompression errors get a prefix that says the data is at fault; other exceptions are
        // printed in their own words. If no entry had started, current_ is still -1 and the line
        // names the archive alone.
        if (dynamic_cast<const zip::EZCompressionError*>(&e) != nullptr) {
            Fail(current_, std::string("invalid compressed data (") + e.what() + ")");
        } else {
            Fail(current_, e.what());
        }
    }
    // Said once the directory is loaded: how it was found, when not the usual way.
    void DirectoryNotes() {
        // A damaged directory counts as a failure, so Extract reports one even when every entry
        // found was restored. Shifted offsets are only a remark and leave the count alone.
        if (reader_.DirectoryDamaged()) {
            std::printf(
                "%s: central directory damaged: %d entries found from their local "
                "headers, others may be missing\n",
                archive_.c_str(), reader_.EntryCount());
            ++failures_;
        } else if (reader_.OffsetShift() != 0) {
            std::printf("%s: %lld bytes before the archive (offsets adjusted)\n", archive_.c_str(),
                        static_cast<long long>(reader_.OffsetShift()));
        }
    }
    int failures() const { return failures_; }

  private:
    TZipReader& reader_;
    // Held by reference, so the archive name must outlive the reporter; the callers pass an
    // element of options.archives.
    const std::string& archive_;
    int current_ = -1;
    int failures_ = 0;
};

// Reads the directory only and decodes no entry, so it takes no password. Nothing reaches stdout
// until the directory has loaded; a failure goes to stderr.
int List(const ArchiveOptions& options) {
    const std::string& archive = options.archives.front();
    TZipReader reader;
    reader.SetZipName(archive);
    try {
        reader.IncompleteZipMode = zip::TIncompleteZipMode::izAssumeNotAZip;
        reader.LoadDirectory();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo-run: %s: %s\n", archive.c_str(), e.what());
        return kExitFailed;
    }
    // The column widths repeat those of the row format below and have to be changed with them.
    // Nine characters for the method leave room for "Deflated" and its asterisk.
    std::printf("%12s %12s  %-9s %-16s  %s\n", "Size", "Packed", "Method", "Date", "Name");
    uint64_t size = 0, packed = 0;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const zip::TZipHeaderInfo& e = reader.Entry(i);
        std::string method = MethodName(e.DataMethod()) + (e.IsEncrypted() ? "*" : "");
        std::printf("%12llu %12llu  %-9s %-16s  %s\n",
                    static_cast<unsigned long long>(e.UncompressedSize()),
                    static_cast<unsigned long long>(e.CompressedSize()), method.c_str(),
                    FormatTime(e.ModDateTime).c_str(), Printable(e.FullName()).c_str());
        size += e.UncompressedSize();
        packed += e.CompressedSize();
    }
    std::printf("%12llu %12llu  %d entries%s\n", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(packed), reader.EntryCount(),
                reader.ArchiveComment().empty() ? "" : "; archive comment follows");
    if (!reader.ArchiveComment().empty())
        std::printf("%s\n", reader.ArchiveComment().c_str());
    return kExitOk;
}

// Every archive gets its own reader and reporter, and an exception is caught per archive, so one
// bad file does not keep the rest from being tested.
int Test(const ArchiveOptions& options, const std::string& password) {
    int failed = 0;
    ProgressBar progress;
    for (const std::string& archive : options.archives) {
        TZipReader reader;
        reader.SetZipName(archive);
        reader.Password = password;
        EntryReporter report(reader, archive, progress.enabled() ? &progress : nullptr);
        bool passed = false;
        // -1 means OnUnZipComplete never ran, which differs from a finished test in which 0
        // entries passed.
        int passedEntries = -1;
        reader.OnUnZipComplete = [&](TZipReader&, int count) { passedEntries = count; };
        try {
            passed = reader.TestArchive();
            if (!passed && reader.EntryCount() == 0)
                report.Fail(-1, "no entries");
        } catch (const std::exception& e) {
            report.Abort(e);
        }
        progress.Clear();
        report.DirectoryNotes();
        if (passed) {
            // The verdict has three forms: all passed, a count such as "3 of 5" when the test ran
            // to its end, and a bare FAILED when it was cut short or there were no entries to
            // count.
            std::printf("%s: OK, %d entries\n", archive.c_str(), reader.EntryCount());
        } else if (passedEntries >= 0 && reader.EntryCount() > 0) {
            std::printf("%s: FAILED, %d of %d entries passed\n", archive.c_str(), passedEntries,
                        reader.EntryCount());
            ++failed;
        } else {
            std::printf("%s: FAILED\n", archive.c_str());
            ++failed;
        }
    }
    std::printf("%zu archive%s tested, %d failed\n", options.archives.size(),
                options.archives.size() == 1 ? "" : "s", failed);
    return failed == 0 ? kExitOk : kExitFailed;
}

// Restores what the masks select and judges the result by comparing the entries selected with
// those extracted.
int Extract(const ArchiveOptions& options, const std::string& password) {
    const std::string& archive = options.archives.front();
    TZipReader reader;
    reader.SetZipName(archive);
    reader.Password = password;
    reader.SetDestDir(options.destination);
    reader.RecreateDirs = true;
    reader.RetainAttributes = true;
    reader.OverwriteMode =
        options.overwrite ? zip::TUZOverwriteMode::Always : zip::TUZOverwriteMode::Never;
    // Either everything or the masks: without masks DoAll is set and FilesList stays empty.
    reader.DoAll = options.masks.empty();
    reader.FilesList = options.masks;
    ProgressBar progress;
    EntryReporter report(reader, archive, progress.enabled() ? &progress : nullptr);
    int selected = 0;
    reader.OnStartUnZipInfo = [&](TZipReader&, int files, uint64_t, bool&) { selected = files; };
    // The bar is cleared first so that this message does not end up on the same line.
    reader.OnLeftoverRemoved = [&](TZipReader&, const std::string& path) {
        progress.Clear();
        std::printf("Removed leftover temporary file %s of an earlier extraction\n", path.c_str());
    };
    // Stays 0 if UnZip throws, because the assignment is then never made; Abort has already
    // counted a failure by that time.
    int extracted = 0;
    try {
        extracted = reader.UnZip();
    } catch (const std::exception& e) {
        report.Abort(e);
    }
    progress.Clear();
    report.DirectoryNotes();
    std::printf("%s: %d of %d entries restored to %s\n", archive.c_str(), extracted, selected,
                options.destination.c_str());
    // Needs its own check, since 0 extracted of 0 selected would otherwise pass as success.
    if (!options.masks.empty() && selected == 0) {
        std::printf("%s: no entry matches the masks given\n", archive.c_str());
        return kExitFailed;
    }
    // Both conditions are needed: failures() also covers a damaged directory, which does not show
    // in the counts.
    return report.failures() == 0 && extracted == selected ? kExitOk : kExitFailed;
}

}  // namespace

// Only the first argument decides. ArchiveCommandMain relies on this having returned true: Parse
// calls front() on the list, and a mode other than --list or --test is run as an extraction.
bool IsArchiveCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return false;
    const std::string& first = arguments.front();
    return first == "--list" || first == "--test" || first == "--extract";
}

std::string ArchiveCommandUsage() {
    return "Archive modes (restoring from a backup):\n"
           "  tarvelo-run --list ARCHIVE\n"
           "      entries with size, packed size, method (* = encrypted), date and name\n"
           "  tarvelo-run --test ARCHIVE...\n"
           "      tests every entry of each archive; one line per failed entry, a summary\n"
           "  tarvelo-run --extract ARCHIVE --to FOLDER [--overwrite] [MASK...]\n"
           "      restores the entries (all, or those matching a mask such as \"docs/*.txt\")\n"
           "      below FOLDER with their folders, times and attributes. Existing files are\n"
           "      kept unless --overwrite is given. Names that would leave FOLDER and paths\n"
           "      through symbolic links are refused.\n"
           "  Encrypted entries (traditional or AES): --password-file FILE (first line), or\n"
           "  TARVELO_ZIP_PASSWORD.\n"
           "  Exit codes: 0 all passed / restored, 1 something failed, 2 bad usage.\n";
}

int ArchiveCommandMain(const std::vector<std::string>& arguments) {
    ArchiveOptions options;
    std::string error;
    std::string password;
    // The password is read only after the arguments parse, and for every mode, so an unreadable
    // --password-file stops even --list, with the usage text and kExitUsage.
    if (!Parse(arguments, options, error) || !ReadPassword(options, password, error)) {
        std::fprintf(stderr, "tarvelo-run: %s\n\n%s", error.c_str(), ArchiveCommandUsage().c_str());
        return kExitUsage;
    }
    if (options.mode == "--list")
        return List(options);
    if (options.mode == "--test")
        return Test(options, password);
    return Extract(options, password);
}

}  // namespace tarvelo::cli
