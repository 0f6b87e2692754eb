// RunDriver: one run of a profile, from validation to completion, split by phase.
#include "run/run_driver.h"

#include "run/profile_run_lock.h"
#include "run/run_texts.h"
#include "run/service_phases.h"
#include "util/date_time.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::run {

namespace {

// Stands in when the front end has no service control: every call reports "not available".
class NoServiceManager : public system::ServiceManager {
  public:
    bool Available() override { return false; }
    std::string ServiceNameFromDisplayName(const std::string&) override { return {}; }
    int ServiceState(const std::string&) override { return system::kServiceUnknown; }
    bool StartServiceAndWait(const std::string&) override { return false; }
    bool StopServiceAndWait(const std::string&) override { return false; }
    bool ServiceGetList(std::vector<std::string>&) override { return false; }
};

NoServiceManager noServices;

}  // namespace

RunDriver::RunDriver(RunEnvironment environment)
    : env_(std::move(environment)),
      profile_(*env_.profile),
      settings_(*env_.settings),
      host_(*env_.host),
      nameRules_(FileNameRules::FromSettings(settings_)),
      log_(host_, [this] { return Now(); }),
      progress_(host_),
      zip_(std::make_unique<zip::TZipWriter>()) {
    // The copy must not call back into the owner's front end (the caption of its window).
    profile_.CaptionChanged = nullptr;
    env_.profile = nullptr;
    services_ = env_.services != nullptr ? env_.services : &noServices;
    log_.SetPump([this] { PollStop(); });
    ConnectZipEvents();
}

RunDriver::~RunDriver() = default;

std::time_t RunDriver::Now() const {
    return env_.now ? env_.now() : std::time(nullptr);
}

std::string RunDriver::DateStamp() const {
    return DateStampAt(Now());
}

void RunDriver::SetRunStamps(const std::string& stamp) {
    state_.RunDateStamp = ValidateFileName(stamp, nameRules_.ReplaceInvalidCharacterWith);
    state_.NameDateStamp = stamp;
}

std::string RunDriver::DateStampAt(std::time_t when) const {
    const util::DateTime now = util::FromUnixTime(when);
    if (auto text = util::FormatDateTime(settings_.DateFormat, now)) {
        return *text;
    }
    return util::FormatDateTime("yyyy_mm_dd_hhnn", now).value_or("");
}

std::string RunDriver::ExpandDestination(const std::string& destination) const {
    return ReplaceDateToken(destination, state_.RunDateStamp);
}

void RunDriver::RequestStop() {
    stopPending_ = true;
    // A transfer can run for minutes without reaching a step where the run looks at the
    // request, so it is aborted here and now. The abort calls only set flags: safe from any
    // thread and from a signal handler. The run does the rest (log, counts) at its next step.
    if (env_.delivery != nullptr) {
        switch (transferInProgress_.load()) {
            case Transfer::Mail:
                env_.delivery->AbortMail();
                break;
            case Transfer::Upload:
                env_.delivery->AbortFTPTransfer();
                break;
            default:
                break;
        }
    }
}

platform::PriorityClass RunDriver::SetWorkPriority(platform::PriorityClass priority) {
    const platform::ThreadId thread = workThread_.load();
    if (thread == 0) {
        return platform::PriorityClass::Other;
    }
    platform::SetThreadPriority(thread, priority);  // a refused change is ignored
    return platform::GetThreadPriority(thread);
}

RunProgress RunDriver::Progress() const {
    std::lock_guard<std::mutex> lock(progressMutex_);
    return published_;
}

void RunDriver::PublishProgress() {
    const RunProgress now = state_.Progress();
    std::lock_guard<std::mutex> lock(progressMutex_);
    published_ = now;
}

void RunDriver::PollStop() {
    PublishProgress();
    host_.Pump();
    if (inStop_ || !stopPending_.exchange(false)) {
        return;
    }
    inStop_ = true;
    StopNow();
    inStop_ = false;
}

void RunDriver::StopNow() {
    if (state_.Running || state_.Uploading || state_.Mailing || state_.Verifying) {
        stopRequested_ = true;  // the user's Stop, told apart from a failure that ends the run
    }
    if (state_.Uploading) {
        host_.SetStopEnabled(false);
        state_.AbortRequested = true;
        ++state_.ErrorCount;
        ++state_.FtpErrorCount;
        if (env_.delivery != nullptr) {
            // Also before the session is open: a connect under way must not be waited for.
            const bool connected = env_.delivery->FTPConnected();
            env_.delivery->AbortFTPTransfer();
            if (connected) {
                log_.LogLine("User disconnected from FTP server " + profile_.Options.FTPServer);
            }
        }
        // The completion follows as soon as the aborted transfer has returned (the upload loop
        // ends on AbortRequested): running it from inside the transfer's wait would disconnect
        // the client under the transfer's feet.
    } else if (state_.Mailing) {
        host_.SetStopEnabled(false);
        state_.AbortRequested = true;
        ++state_.ErrorCount;
        if (env_.delivery != nullptr) {
            env_.delivery->AbortMail();
        }
    } else if (state_.Verifying) {
        host_.SetStopEnabled(false);
        log_.LogLine("[Warning] Verification aborted");
        zip_->CancelZip();
        state_.AbortRequested = true;
    } else if (state_.Running) {
        zip_->CancelZip();
        state_.AbortRequested = true;
        host_.SetStopEnabled(false);
    }
}

StartResult RunDriver::Start() {
    if (state_.Running) {
        RequestStop();
        PollStop();
        return StartResult::StopRequested;
    }
    state_.CompletionDone = false;
    state_.Verifying = false;
    state_.VerifyErrorCount = 0;
    // Before any check: a second run of the profile must change nothing, not even clean a
    // name or make a folder. Held until this run has completed.
    ProfileRunLock lock;
    std::string lockNote;
    if (!profile_.IsUntitled()) {
        switch (lock.Acquire(profile_.CurrentProfile, Now(), lockNote)) {
            case ProfileRunLock::Outcome::Busy:
                host_.ShowError(lockNote);
                WriteNotStartedSummary(lockNote);
                return StartResult::ProfileInUse;
            case ProfileRunLock::Outcome::NotLocked:
                lockNote = "[Warning] " + lockNote;
                break;
            case ProfileRunLock::Outcome::Locked:
                lockNote.clear();
                break;
        }
    }
    lastCheckMessage_.clear();
    const StartResult checked = Validate();
    if (checked != StartResult::Ran) {
        WriteNotStartedSummary(checked == StartResult::InactiveFoldersDeclined
                                   ? "Not all folders have been activated: the run was declined"
                                   : lastCheckMessage_);
        return checked;
    }
    if (!lockNote.empty()) {
        validationNotes_.insert(validationNotes_.begin(), lockNote);
    }
    workThread_ = platform::CurrentThreadId();
    BeginRun();
    StopServicesPhase(*services_, profile_.StopServices, log_, host_, state_.StoppedServices,
                      state_.ErrorCount);
    ArchiveEntries();
    FinishArchiving();
    VerifyArchives();
    PruneGenerations();
    EmptySourceFolders();
    MailArchives();
    UploadArchives();
    CompleteRun();
    workThread_ = 0;
    PublishProgress();
    return StartResult::Ran;
}

}  // namespace tarvelo::run
