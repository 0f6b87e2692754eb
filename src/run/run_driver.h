// RunDriver: one run of a profile, from validation to completion, split by phase.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "profile/file_name_rules.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "run/delivery_service.h"
#include "run/progress_figures.h"
#include "run/run_host.h"
#include "run/run_log.h"
#include "run/run_state.h"
#include "system/service_manager.h"

namespace tarvelo::zip {
class TZipWriter;
}

namespace tarvelo::run {

// What a run works on and talks to. `services` and `delivery` may be null: the run then says
// that service control, e-mail and FTP are not available instead of doing them.
struct RunEnvironment {
    Profile* profile = nullptr;
    const Settings* settings = nullptr;
    RunHost* host = nullptr;
    system::ServiceManager* services = nullptr;
    DeliveryService* delivery = nullptr;
    std::string programVersion;
    std::string runMode;               // "", "x" (profile) or "addtree"
    std::function<std::time_t()> now;  // the clock; empty: the system clock
};

class RunDriver {
  public:
    explicit RunDriver(RunEnvironment environment);
    ~RunDriver();
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // Starts a run: validates the profile (a failed check shows its box and returns false with
    // nothing run), then runs every phase through to the completion and returns true.
    bool Start();
    // The Stop command. Safe to call from any thread; the run acts on it at its next step.
    void RequestStop();

    const RunState& State() const { return state_; }
    const RunLog& Log() const { return log_; }
    // The log file written by the completion (empty when none was written).
    const std::string& LogFilePath() const { return logFilePath_; }

  private:
    // run_validation.cpp
    bool Validate();
    bool CheckMailOption(bool enabled, const std::string& address, const char* serverMessage,
                         const char* addressMessage);
    bool CheckExternalArchiver();

    // run_phases.cpp
    void BeginRun();
    void ArchiveEntries();
    void FinishArchiving();
    std::string ArchiveFileName(const FolderEntry& entry);
    std::string ArchiveExtension() const;

    // compress_one_folder.cpp
    void CompressOneFolder(FolderEntry& entry, const std::string& archivePath);
    void WriteFolderHeader(const FolderEntry& entry, const std::string& archivePath,
                           const std::string& attributes);
    void CompressExternal(FolderEntry& entry, const std::string& archivePath);
    // The archive of the current entry was created: it joins CreatedArchives.
    void NoteArchiveCreated(const std::string& archivePath);
    void RemoveUnfinishedArchive(const std::string& archivePath, bool existedBefore, bool written);

    // builtin_zip.cpp
    void CompressBuiltIn(FolderEntry& entry, const std::string& archivePath);
    void ConnectZipEvents();
    bool TakeFile(const std::string& fileName);
    void ClearArchiveAttributes(const std::vector<std::string>& files);
    void SaveFoldersAfterArchive();

    // run_followup.cpp
    void VerifyArchives();
    bool VerifyArchive(const std::string& path);

    // source_emptying.cpp
    void EmptySourceFolders();
    // Empty when the entry's folder may be emptied, else why not.
    std::string WhyNotEmptied(size_t row) const;
    void MailArchives();
    void UploadArchives();
    DeliveryRun MakeDeliveryRun();
    // The settings log in to the mail server with a password that was written in clear.
    bool SMTPPasswordUnusable() const {
        return settings_.SMTPAuthenticate && settings_.SMTPPasswordNotStored;
    }

    // complete_run.cpp
    void CompleteRun();
    void MailLog();
    void SaveLogFile();
    void StartProgramAfterRun();

    // Where the original pumped window messages: gives the host its turn and acts on a
    // pending Stop request, on the run's own thread.
    void PollStop();
    void StopNow();

    std::time_t Now() const;
    std::string DateStamp() const;
    std::string Delimiter() const;
    std::string ExpandDestination(const std::string& destination) const;

    RunEnvironment env_;
    system::ServiceManager* services_ = nullptr;
    Profile& profile_;
    const Settings& settings_;
    RunHost& host_;
    FileNameRules nameRules_;
    RunLog log_;
    RunState state_;
    StatusThrottle statusClock_;
    std::unique_ptr<zip::TZipWriter> zip_;
    std::atomic<bool> stopPending_{false};
    // The delivery transfer in progress, so that a Stop from another thread (or a signal
    // handler) aborts it at once: 0 none, 1 e-mail, 2 upload.
    std::atomic<int> transferInProgress_{0};
    std::string logFilePath_;
    // Log lines about the checks before the run, written once the run's log has begun.
    std::vector<std::string> validationNotes_;

    // Per archive of the built-in writer.
    int zipErrorCount_ = 0;
    int offeredFiles_ = 0;
    uint64_t bytesDone_ = 0;
    int shownOverall_ = -1;  // the overall percentage last put in the title
    bool incremental_ = false;
    std::string attributeFilter_;
    std::vector<std::string> archivedFiles_;
    std::string currentRoot_;
    int incrementalCount_ = 0;
    bool attributeWarningGiven_ = false;

    // Per entry, what emptying the source folders relies on: the archive created for each row
    // with none of its files left out (empty when there is none), and the archives that passed
    // their test.
    std::vector<std::string> entryArchives_;
    std::set<std::string> verifiedArchives_;
    bool archiveCreated_ = false;     // the current entry's archive was created
    bool archiveIncomplete_ = false;  // ... but a file or folder of the entry was left out
    bool inStop_ = false;
};

}  // namespace tarvelo::run
