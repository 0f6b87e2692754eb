// RunDriver: one run of a profile, from validation to completion, split by phase.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "profile/command_line.h"
#include "profile/file_name_rules.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "run/archive_generations.h"
#include "run/archive_password.h"
#include "run/archiver_command_line.h"
#include "run/delivery_service.h"
#include "run/progress_figures.h"
#include "run/progress_throttle.h"
#include "run/run_host.h"
#include "run/run_log.h"
#include "run/run_state.h"
#include "run/run_summary.h"
#include "run/source_emptying.h"
#include "run/start_result.h"
#include "system/service_manager.h"
#include "zip/format/archived_file.h"

namespace tarvelo::zip {
class TZipWriter;
}

namespace tarvelo::run {

// What a run works on and talks to. `services` and `delivery` may be null: the run then says
// that service control, e-mail and FTP are not available instead of doing them.
struct RunEnvironment {
    // Copied when the driver is made: the run works on its copy and reports what it changes
    // through the host (RunHost), so the owner's profile is never touched by the run.
    const Profile* profile = nullptr;
    const Settings* settings = nullptr;
    RunHost* host = nullptr;
    system::ServiceManager* services = nullptr;
    DeliveryService* delivery = nullptr;
    std::string programVersion;
    RunMode runMode = RunMode::Interactive;
    std::function<std::time_t()> now;  // the clock; empty: the system clock
};

class RunDriver {
  public:
    explicit RunDriver(RunEnvironment environment);
    ~RunDriver();
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // Starts a run: validates the profile (a failed check shows its box and returns the check,
    // with nothing run), then runs every phase through to the completion and returns Ran.
    // Called while a run is under way (the original's second press of Start) it is the Stop
    // command and returns StopRequested.
    StartResult Start();
    // The Stop command. Safe to call from any thread; the run acts on it at its next step.
    void RequestStop();
    // The priority slider: changes the priority of the thread doing the run (never the
    // caller's) and returns the priority now in force there. Safe to call from any thread;
    // returns Other when no run is under way.
    platform::PriorityClass SetWorkPriority(platform::PriorityClass priority);

    // The files a run started now would put into each active entry's archive, selected as the
    // run selects them (masks, archive marks of incremental entries), and the archive's path;
    // nothing is written, marked or saved and no question is asked (an incremental entry lists
    // its marked files, as a run that makes no baseline archive takes them).
    struct ListedEntry {
        size_t row = 0;
        std::string folder;
        std::string archivePath;
        std::vector<zip::TSelectedFile> files;
        uint64_t bytes = 0;
        std::string note;  // what the listing cannot tell, or why it is empty
    };
    std::vector<ListedEntry> ListFiles();
    // The older archives of each active entry that a good run started now would remove to keep
    // the profile's KeepGenerations: "entry folder: archive" pairs, for --check.
    std::vector<std::pair<std::string, std::string>> GenerationsToRemove();

    // Flags and counters, safe to read on any thread while the run goes.
    RunProgress Progress() const;
    // The run's own state: read it on the run's thread, or once Start has returned.
    const RunState& State() const { return state_; }
    const RunLog& Log() const { return log_; }
    // The run's copy of the profile (the run's thread, or once Start has returned).
    const Profile& RunProfile() const { return profile_; }
    // The log file written by the completion (empty when none was written).
    const std::string& LogFilePath() const { return logFilePath_; }
    // The run's summary written beside the log (empty when none was written).
    const std::string& SummaryFilePath() const { return summaryFilePath_; }
    // What that summary says (also when it could not be written); empty before the run ends.
    const RunSummary& Summary() const { return summary_; }

  private:
    // run_validation.cpp
    StartResult Validate();
    StartResult CheckMailOption(bool enabled, const std::string& address, bool archives);
    StartResult CheckExternalArchiver();
    // The boxes of the checks: shown, and kept as the reason a run did not start.
    void ShowCheckWarning(const std::string& message);
    void ShowCheckError(const std::string& message);

    // run_phases.cpp
    void BeginRun();
    void ArchiveEntries();
    void FinishArchiving();
    std::string ArchiveFileName(const FolderEntry& entry);
    std::string ArchivePathFor(const FolderEntry& entry);

    // run_generations.cpp
    ArchiveGenerations GenerationsOf(const FolderEntry& entry);
    // Why the older archives of `row` stay (empty: they may go).
    std::string WhyGenerationsKept(size_t row) const;
    void PruneGenerations();
    std::string ArchiveExtension() const;

    // compress_one_folder.cpp
    void CompressOneFolder(size_t row, const std::string& archivePath);
    void WriteFolderHeader(const FolderEntry& entry, const std::string& archivePath,
                           const std::string& attributes);
    void CompressExternal(FolderEntry& entry, const std::string& archivePath);
    // The archive of the current entry was created: it joins CreatedArchives.
    void NoteArchiveCreated(const std::string& archivePath);
    // The entry's files by our own selection, written to a list file for the archiver; empty
    // when the list could not be written (logged).
    std::string WriteArchiverList(const FolderEntry& entry, const std::string& archivePath,
                                  ArchiverCall& call, std::vector<ArchivedFile>& selected);
    // Keeps of `selected` the files the archive's own listing holds with their size.
    void ConfirmArchived(const ArchiverCall& call, std::vector<ArchivedFile>& selected);
    void RemoveUnfinishedArchive(const std::string& archivePath, bool existedBefore, bool written);

    // builtin_zip.cpp
    void CompressBuiltIn(size_t row, const std::string& archivePath);
    void ConnectZipEvents();
    bool TakeFile(const std::string& fileName);
    // The writer's file selection for the entry, for archiving it or only listing its files.
    void SetUpSelection(const FolderEntry& entry, const std::string& archivePath);
    void ClearArchiveAttributes(const std::vector<ArchivedFile>& files);
    void ReportEntryFinished(size_t row);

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
    // The log file's path for a run ending now, its folder made; the summary goes beside it.
    std::string LogPathNow();
    void SaveLogFile(const std::string& path);

    // run_summary_phase.cpp
    // An active entry has been through its archiver; `firstLine` is its first log line.
    void NoteEntrySummary(size_t row, const std::string& archivePath, size_t firstLine);
    void NoteEntryNotStarted(size_t row, const std::string& archivePath);
    RunSummary Summarize() const;
    // At the completion, beside the log at `logPath`.
    void WriteSummary(const std::string& logPath);
    // A run the lock or a check kept from starting: `why` is what the user was shown.
    void WriteNotStartedSummary(const std::string& why);
    void StartProgramAfterRun();

    // Where the original pumped window messages: gives the host its turn and acts on a
    // pending Stop request, on the run's own thread.
    void PollStop();
    void StopNow();
    // Copies the counters for Progress().
    void PublishProgress();

    std::time_t Now() const;
    std::string DateStamp() const;
    std::string DateStampAt(std::time_t when) const;
    // The stamp of the run's archive names and (made a valid name) of its "%date%" folders.
    void SetRunStamps(const std::string& stamp);
    std::string Delimiter() const;
    std::string ExpandDestination(const std::string& destination) const;

    RunEnvironment env_;
    system::ServiceManager* services_ = nullptr;
    Profile profile_;
    const Settings& settings_;
    RunHost& host_;
    FileNameRules nameRules_;
    RunLog log_;
    RunState state_;
    StatusThrottle statusClock_;
    ProgressThrottle progress_;
    std::unique_ptr<zip::TZipWriter> zip_;
    std::atomic<bool> stopPending_{false};
    // The delivery transfer in progress, so that a Stop from another thread (or a signal
    // handler) aborts it at once.
    enum class Transfer { None, Mail, Upload };
    std::atomic<Transfer> transferInProgress_{Transfer::None};
    std::string logFilePath_;
    std::string summaryFilePath_;
    RunSummary summary_;
    // What the summary says beyond the counters: each active entry as it ended, the archives
    // that failed their test, the delivery steps' outcomes, a Stop from the user.
    std::vector<EntrySummary> entrySummaries_;
    std::set<std::string> failedVerifications_;
    std::string mailLogResult_ = "off";
    std::string mailArchivesResult_ = "off";
    bool uploadAttempted_ = false;
    bool stopRequested_ = false;
    std::string lastCheckMessage_;
    mutable std::mutex progressMutex_;
    RunProgress published_;
    std::atomic<platform::ThreadId> workThread_{0};
    // Log lines about the checks before the run, written once the run's log has begun.
    std::vector<std::string> validationNotes_;

    // The built-in writer's encryption, read once per run: every archive of the run is
    // encrypted and verified with the same password, whatever happens to its file meanwhile.
    ArchivePassword encryption_;

    // Per archive of the built-in writer.
    int zipErrorCount_ = 0;
    int offeredFiles_ = 0;
    uint64_t bytesDone_ = 0;
    int shownOverall_ = -1;  // the overall percentage last put in the title
    bool incremental_ = false;
    std::string attributeFilter_;
    std::string currentRoot_;
    int incrementalCount_ = 0;
    bool attributeWarningGiven_ = false;

    // Per entry, what emptying the source folders relies on: the archive created for each row
    // with none of its files left out (empty when there is none), and the archives that passed
    // their test.
    std::vector<std::string> entryArchives_;
    std::set<std::string> verifiedArchives_;
    // The files the current entry's archive holds, as they were read; per row once its archive
    // counts (see entryArchives_): what emptying may delete.
    std::vector<ArchivedFile> archived_;
    std::vector<std::vector<ArchivedFile>> entryArchived_;
    bool archiveCreated_ = false;     // the current entry's archive was created
    bool archiveIncomplete_ = false;  // ... but a file or folder of the entry was left out
    bool inStop_ = false;
};

}  // namespace tarvelo::run
