// RunDriver, archiving one folder with the built-in ZIP writer: its settings, its events, the
// file filter and the clearing of archive attributes.
#include <exception>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/progress_figures.h"
#include "run/run_driver.h"
#include "run/run_texts.h"
#include "run/zip_comment.h"
#include "util/path_utils.h"
#include "zip/format/zip_exceptions.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::run {

namespace {

// Without a slash the whole text is returned, and a path ending in a slash gives an empty name:
// "/data/out/a.zip" gives "a.zip", "/data/out/" gives "".
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The handlers capture this driver, so it must outlive any call the writer makes to them. They
// serve archiving and verification alike, with state_.Verifying telling the two apart, and they
// add to counters that CompressBuiltIn resets before each entry.
void RunDriver::ConnectZipEvents() {
    zip::TZipWriter& z = *zip_;
    z.OnTotalPercentDone = [this](zip::TZipReader&, int percent) {
        if (state_.AbortRequested) {
            zip_->CancelZip();
            ++state_.ErrorCount;
            return;
        }
        if (state_.Verifying) {
            const int overall =
                VerifyingOverallPercent(state_.ItemNumber, state_.ItemTotal, percent);
            progress_.SideProgress(percent, kVerificationLabel);
            host_.SetTitle("Verifying " + std::to_string(overall) + "%");
        } else {
            const int overall =
                ArchivingOverallPercent(state_.FolderNumber, state_.ActiveCount, percent);
            progress_.ArchiveProgress(percent, overall > 0 ? overall : -1);
            // shownOverall_ holds the percentage last put in the title, so the title is set again
            // only when the whole number changes, however often the event fires.
            if (overall > 0 && overall != shownOverall_) {
                shownOverall_ = overall;
                host_.SetTitle("Tarvelo " + std::to_string(overall) + "%");
            }
        }
        PollStop();
    };
    z.OnRecursingFile = [this](zip::TZipWriter&, const std::string& name) {
        if (statusClock_.Due()) {
            host_.ShowStatus("Scanning " + name);
        }
        PollStop();
    };
    z.OnStartZip = [this](zip::TZipWriter&, const std::string& name, zip::TZipHeaderInfo&,
                          bool& skip) {
        // Counted before TakeFile decides, so the number in the status line is files looked at,
        // including those the filter then turns down.
        ++offeredFiles_;
        skip = !TakeFile(name);
        progress_.CurrentFile(name);
        if (statusClock_.Due()) {
            host_.ShowStatus("Archiving " + name + " (" + std::to_string(offeredFiles_) +
                             " files processed)");
        }
        PollStop();
    };
    z.OnEndZip = [this](zip::TZipWriter&, const std::string&, uint32_t uncompressed, uint32_t,
                        uint32_t) {
        bytesDone_ += uncompressed;
        progress_.BytesDone(bytesDone_);
    };
    // What the archive holds, as it was read: emptying and the archive attributes go by this
    // list alone. A file taken but then left out (it could not be opened) is not on it.
    z.OnFileArchived = [this](zip::TZipWriter&, const std::string& name,
                              const zip::TArchivedIdentity& identity) {
        archived_.push_back({name, identity});
    };
    z.OnHandleMessage = [this](zip::TZipReader&, int id, const std::string& msg1,
                               const std::string& msg2, int, int&) {
        ++state_.ErrorCount;
        // Two counts with different reach: ErrorCount is for the whole run, zipErrorCount_ for
        // this entry alone. The second makes CompressBuiltIn record "Error" even when Zip()
        // returned normally and the archive file exists.
        ++zipErrorCount_;
        if (id == zip::kMsgFileShrank) {
            // The file, then what became of it.
            log_.LogLine("[Error] " + msg2 + " " + msg1);
            archiveIncomplete_ = true;
            return;
        }
        log_.LogLine(EngineMessageLine(id, msg1, msg2));
    };
    z.OnBadCRC = [this](zip::TZipReader&, uint32_t, uint32_t, int) {
        log_.LogLine("[Error] Verification failed");
    };
    // A failed entry of a verification is named with why it failed.
    z.OnEntryError = [this](zip::TZipReader& r, int index, const std::string& reason) {
        if (state_.Verifying)
            log_.LogLine("[Error] " + r.EntryName(index) + ": " + reason);
    };
    z.OnSourceSkipped = [this](zip::TZipWriter&, const std::string& name,
                               const std::string& reason) {
        log_.LogLine("[Warning] Passed over " + name + ": " + reason);
    };
    z.OnSkippingFile = [this](zip::TZipReader&, zip::TSkipReason reason, const std::string& name,
                              int, bool& retry) {
        retry = false;
        if (reason == zip::TSkipReason::srBadPassword && state_.Verifying) {
            log_.LogLine("[Error] " + name + ": wrong password");
        } else if (reason == zip::TSkipReason::srFileOpenError) {
            // A folder the walk could not list arrives with its trailing delimiter. A file whose
            // permissions forbid reading is said to be so: waiting would not help.
            if (!name.empty() && name.back() == '/') {
                log_.LogLine("[Error] Unable to read folder " + name);
            } else if (platform::FileExists(name) && !platform::CanReadFile(name)) {
                log_.LogLine("[Error] Skipped file without read permission " + name);
            } else {
                log_.LogLine("[Error] Skipped file in use " + name);
            }
            // zipErrorCount_ is left alone here: a file that could not be opened makes the run end
            // with errors, yet by itself it does not stop the entry from being recorded as
            // created. archiveIncomplete_ carries the fact that something is absent.
            ++state_.ErrorCount;
            archiveIncomplete_ = true;
        }
    };
    z.OnNoSuchFile = [this](zip::TZipWriter&, const std::string& name) {
        log_.LogLine("[Warning] " + name + " vanished before it was read");
        archiveIncomplete_ = true;  // gone between listing and reading
    };
}

// Decides for OnStartZip whether a file goes into the archive. The archive attribute and the
// attribute filter are never applied together, because CompressBuiltIn leaves attributeFilter_
// empty for an incremental entry. With neither in force the file is accepted without its
// attributes being read.
bool RunDriver::TakeFile(const std::string& fileName) {
    // Folder entries carry no data and no archive attribute of their own: always kept.
    if (!fileName.empty() && fileName.back() == '/') {
        return true;
    }
    if (!incremental_ && attributeFilter_.empty()) {
        return true;  // the list of taken files only serves incremental entries
    }
    const uint32_t attributes = platform::GetFileAttributes(fileName);
    if (incremental_) {
        // A baseline run takes files whatever their archive attribute. In any other incremental
        // run a file with the attribute clear counts as unchanged and is left out.
        if (!state_.BaselineRun && (attributes & platform::faArchive) == 0) {
            return false;
        }
    } else if (!attributeFilter_.empty() && !AttributeFilterAccepts(attributeFilter_, attributes)) {
        return false;
    }
    return true;
}

// Works from the list filled by OnFileArchived, so files that were filtered out or could not be
// read keep their attribute. The loop does not look at AbortRequested: once begun, it goes through
// the whole list.
void RunDriver::ClearArchiveAttributes(const std::vector<ArchivedFile>& files) {
    const size_t n = files.size();
    for (size_t i = 0; i < n; ++i) {
        // A single file is reported as 100 because n - 1 would be a division by zero. With 5 files
        // the steps are 0, 25, 50, 75 and 100. An empty list never reaches this line.
        progress_.SideProgress(n == 1 ? 100 : static_cast<int>(i * 100 / (n - 1)),
                               kResettingAttributesLabel);
        const std::string& file = files[i].path;
        if (!attributeWarningGiven_ && !platform::ArchiveAttributeSupported(file)) {
            // Set on the first file concerned, so the warning is not repeated for each file.
            // Clearing is still tried for this file and those after it.
            attributeWarningGiven_ = true;
            log_.LogLine("[Warning] The file system of " + file +
                         " keeps no archive attribute, incremental archives will take every file");
        }
        // Only the state that was archived is marked: a file changed since stays marked as
        // changed, and the next incremental archive takes it.
        if (platform::IsArchiveAttributeSet(file) &&
            !platform::ClearArchiveAttribute(file, files[i].state) &&
            platform::CurrentArchivedState(file) != files[i].state) {
            // Reached only if the attribute was set, clearing it failed, and the file's present
            // state differs from the archived one.
            log_.LogLine("[Warning] " + file +
                         " changed while it was archived: the next incremental archive takes it");
        }
        host_.Pump();
    }
    progress_.SideProgress(0, kVerificationLabel, true);
}

// Shared with WriteArchiverList, which uses it to choose the files for an external archiver. A
// change to the selection here therefore affects both kinds of archive.
void RunDriver::SetUpSelection(const FolderEntry& entry, const std::string& archivePath) {
    zip::TZipWriter& z = *zip_;
    const std::string root = util::AddTrailingBackslash(entry.Folder);
    z.SetIncludeHiddenFiles(true);
    z.SetIncludeSysFiles(true);
    z.SetZipName(archivePath);
    z.SetRootDir(root);
    z.ExcludeList = FileMaskToSL(entry.ExcludeMask);
    z.FilesList = FileMaskToSL(entry.FileMask);
    // With absolute paths the stored names keep the whole path below the root.
    z.RelativePathList = {profile_.Options.AlwaysSaveAbsolutePath ? std::string("/") : root};
    // On in both cases, since only the base path differs. For the folder /data/docs, the file
    // /data/docs/a/b.txt is stored as a/b.txt, or as data/docs/a/b.txt when the base is "/".
    z.SetRelativePaths(true);
}

// Passes on entry.LastSuccess as it stands, so the caller must set it first. A problem the host
// returns is logged as a warning and does not raise the run's error count.
void RunDriver::ReportEntryFinished(size_t row) {
    const FolderEntry& entry = profile_.Entries[row];
    const std::string error = host_.EntryFinished({row, entry.ArchiveName, entry.LastSuccess});
    if (!error.empty()) {
        log_.LogLine("[Warning] " + error);
    }
}

// Every way out through the branches and catch blocks sets LastSuccess and then calls
// ReportEntryFinished. A failure reported as a std::exception by the writer ends this entry only
// and is not passed on to the caller.
void RunDriver::CompressBuiltIn(size_t row, const std::string& archivePath) {
    FolderEntry& entry = profile_.Entries[row];
    zipErrorCount_ = 0;
    offeredFiles_ = 0;
    bytesDone_ = 0;
    // Files left over from an earlier entry would otherwise have their attributes cleared along
    // with this entry's.
    archived_.clear();
    incremental_ = entry.Attributes == kIncrementalAttributes;
    attributeFilter_ = incremental_ ? std::string() : entry.Attributes;
    WriteFolderHeader(entry, archivePath, entry.Attributes);

    platform::SetThreadPriority(workThread_, profile_.Options.Priority());
    host_.ShowPriority(platform::GetThreadPriority(workThread_));
    host_.ShowFolder(entry.Folder, archivePath);
    // Raised before Zip() because OnTotalPercentDone works out the overall percentage from it, and
    // before the password check so that a refused entry counts as handled too.
    ++state_.FolderNumber;
    host_.ShowCounter(std::to_string(state_.FolderNumber) + " of " +
                      std::to_string(state_.ActiveCount));

    zip::TZipWriter& z = *zip_;
    const ArchivePassword& encryption = encryption_;
    if (!encryption.problem.empty()) {
        // Better no archive than one without the protection asked for.
        progress_.Flush();
        log_.LogLine("[Error] Archive not created: " + encryption.problem);
        entry.LastSuccess = "Error";
        ++state_.ErrorCount;
        ReportEntryFinished(row);
        return;
    }
    try {
        z.Password = encryption.password;
        z.Encryption =
            encryption.aes ? zip::TZipEncryption::zeAes256 : zip::TZipEncryption::zeTraditional;
        z.PackLevel = profile_.Options.PackLevel();
        z.CompressionThreads = env_.settings != nullptr ? env_.settings->CompressionThreads : 0;
        z.AddDirEntriesOnRecurse = profile_.Options.StoreEmptyFolders;
        SetUpSelection(entry, archivePath);
        z.SetArchiveComment(BuildZipComment(env_.programVersion, Now(), BaseName(archivePath)));
        // The connected handlers fire during this call and fill archived_, bytesDone_ and
        // zipErrorCount_, so the selection and the per-entry resets must be complete by now.
        z.Zip();
    } catch (const zip::EUserCanceled&) {
        progress_.Flush();
        log_.LogLine("[Error] Archive creation aborted");
        // This catch stands ahead of the general one so that a stop is recorded as "Aborted" and
        // not as "Error".
        entry.LastSuccess = "Aborted";
        ++state_.ErrorCount;
        ReportEntryFinished(row);
        return;
    } catch (const std::exception& e) {
        progress_.Flush();
        log_.LogLine("[Error] Archive creation failed");
        log_.LogLine(e.what());
        entry.LastSuccess = "Error";
        ++state_.ErrorCount;
        ReportEntryFinished(row);
        return;
    }
    progress_.Flush();
    // OnHandleMessage has already added these errors to state_.ErrorCount, so this branch does not
    // raise it again, unlike the one for a missing archive.
    if (zipErrorCount_ > 0) {
        log_.LogLine("[Error] Errors occured during ZIP operation");
        entry.LastSuccess = "Error";
    } else if (!platform::FileExists(archivePath)) {
        log_.LogLine("[Error] Archive does not exist");
        entry.LastSuccess = "Error";
        ++state_.ErrorCount;
    } else {
        entry.LastSuccess = DefaultDateTimeText(Now());
        log_.LogLine("Archive successfully created");
        NoteArchiveCreated(archivePath);
        // Attributes are cleared only once the archive is known to exist without reported errors.
        // Clearing them after a failure would make the next incremental run pass over files that
        // no archive holds. A baseline run clears them too, which gives later runs their starting
        // point.
        if (incremental_) {
            ClearArchiveAttributes(archived_);
        }
    }
    ReportEntryFinished(row);
}

}  // namespace tarvelo::run
