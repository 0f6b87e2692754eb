// RunDriver, the completion: summary, sound, log e-mail, log file, program start.
#include "platform/platform.h"
#include "run/run_driver.h"
#include "run/run_texts.h"
#include "util/date_time.h"
#include "util/path_utils.h"
#include "util/text_format.h"

namespace tarvelo::run {

void RunDriver::CompleteRun() {
    if (state_.CompletionDone) {
        return;
    }
    if (env_.delivery != nullptr && env_.delivery->FTPConnected()) {
        env_.delivery->DisconnectFTP();
    }
    state_.CompletionDone = true;
    if (state_.FtpErrorCount > 0) {
        log_.Plain();
        log_.LogLine("FTP upload completed with errors, check log for details");
    }
    if (state_.VerifyErrorCount > 0) {
        log_.Plain();
        log_.LogLine("Verification completed with errors, check log for details");
    }
    log_.Plain();
    log_.LogLine(state_.ErrorCount == 0 ? "Task completed successfully"
                                        : "Task completed with errors, check log for details");
    log_.Plain();
    log_.LogLine("Time to complete task is " +
                 util::SecondsToHMS(static_cast<int64_t>(Now() - state_.RunStartTime)));

    const std::string& sound =
        state_.ErrorCount == 0 ? settings_.SuccessSound : settings_.FailSound;
    if (!sound.empty() && platform::FileExists(sound)) {
        host_.PlaySound(sound);
    }
    host_.SetTitle("Tarvelo");
    if (profile_.Options.SendEMail) {
        MailLog();
    }
    const std::string logPath = LogPathNow();
    SaveLogFile(logPath);
    WriteSummary(logPath);
    state_.Running = false;
    state_.Uploading = false;
    state_.Mailing = false;
    StartProgramAfterRun();
    progress_.ArchiveProgress(100, 100, true);
    progress_.SideProgress(0, kVerificationLabel, true);
    PublishProgress();
    host_.SetTitle("Tarvelo");
    host_.RunCompleted();
}

void RunDriver::MailLog() {
    const std::string& to = profile_.Options.EMailAddress;
    bool sent = false;
    if (env_.delivery == nullptr) {
        log_.Plain();
        log_.LogLine("[Error] E-mail is not available in this build, the log was not e-mailed");
        ++state_.ErrorCount;
    } else if (SMTPPasswordUnusable()) {
        log_.Plain();
        log_.LogLine(std::string("[Error] ") + kSMTPPasswordNotStoredMessage);
        ++state_.ErrorCount;
    } else {
        DeliveryRun run = MakeDeliveryRun();
        transferInProgress_ = Transfer::Mail;
        sent = env_.delivery->MailLog(run, log_.Text());
        transferInProgress_ = Transfer::None;
    }
    log_.Plain();
    const std::string when = DefaultDateTimeText(Now());
    log_.LogLine(sent ? "Log successfully e-mailed to " + to + " on " + when
                      : "E-mailed log to " + to + " failed on " + when);
    mailLogResult_ = sent ? "sent" : "failed";
}

std::string RunDriver::LogPathNow() {
    std::string path;
    if (settings_.SaveLogs) {
        const std::string stamp =
            util::FormatDateTime(settings_.DateFormat, util::FromUnixTime(Now()))
                .value_or(settings_.DateFormat);
        path = util::AddTrailingBackslash(settings_.LogFolder) + "tarvelo " + stamp + ".txt";
        // A log folder that does not exist yet is made, as destination folders are (only the
        // folder of the setting: a stamp holding a delimiter must not make folders).
        if (!settings_.LogFolder.empty()) {
            platform::ForceDirectories(settings_.LogFolder);
        }
    } else {
        const std::string folder = DefaultLogFolder();
        platform::ForceDirectories(folder);
        path = folder + "tarvelo.txt";
    }
    return path;
}

void RunDriver::SaveLogFile(const std::string& path) {
    std::string error;
    if (log_.SaveToFile(path, error)) {
        logFilePath_ = path;
        return;
    }
    // The completion goes on; the line shows where the log could not go.
    log_.LogLine("[Error] " + error);
    ++state_.ErrorCount;
}

void RunDriver::StartProgramAfterRun() {
    const std::string& program = profile_.Options.ExecuteAfterComplete;
    if (program.empty() || (profile_.Options.ExecuteOnlyIfSuccess && state_.ErrorCount > 0)) {
        return;
    }
    // "Open" the file: a program is started, any other file is handed to the desktop's opener.
    // The run neither waits for it nor checks its result.
    const platform::ProcessResult result =
        platform::OpenDetached(program, profile_.Options.ExecuteAfterCompleteParameters);
    if (!result.started) {
        log_.LogLine("[Warning] Unable to start " + program + " (" + result.errorText + ")");
    }
}

}  // namespace tarvelo::run
