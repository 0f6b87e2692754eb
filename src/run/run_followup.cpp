// RunDriver, after archiving: verification, e-mail and FTP.
#include <exception>

#include "run/run_driver.h"
#include "run/run_texts.h"
#include "util/path_utils.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::run {

// Carries the archives in state_.CreatedArchives through testing, mailing and uploading.
// VerifyArchives notes those that pass in verifiedArchives_, on which emptying the source folders
// relies, so it has to run before that phase. MailArchives and UploadArchives return at once when
// AbortRequested is set or the list is empty, and otherwise work through the delivery service. The
// upload uses up the list, so a phase that needs it must come earlier. VerifyArchive turns a
// standard exception from the zip code into a failed test.
bool RunDriver::VerifyArchive(const std::string& path) {
    try {
        zip_->SetZipName(path);
        return zip_->TestArchive();
    } catch (const std::exception&) {
        return false;
    }
}

void RunDriver::VerifyArchives() {
    const bool wanted = profile_.Options.VerifyArchives &&
                        profile_.Options.ArchiveFormat == kFormatBuiltInZip &&
                        !state_.AbortRequested;
    if (wanted) {
        log_.Plain();
        log_.LogBanner("VERIFYING ARCHIVES");
        state_.Verifying = true;
        state_.ItemTotal = static_cast<int>(state_.CreatedArchives.size());
        state_.ItemNumber = 0;
        // The archives were encrypted with the run's password, and are tested with it.
        zip_->Password = encryption_.password;
        for (const std::string& path : state_.CreatedArchives) {
            if (state_.AbortRequested) {
                log_.LogLine("[Warning] Skipping verification of " + path);
                continue;
            }
            ++state_.ItemNumber;
            log_.LogLine("Verifying " + std::to_string(state_.ItemNumber) + " of " +
                         std::to_string(state_.ItemTotal) + " [" + path + "]");
            int entries = 0;
            bool loaded = true;
            try {
                zip_->SetZipName(path);
                zip_->LoadDirectory();
                entries = zip_->EntryCount();
            } catch (const std::exception&) {
                loaded = false;  // an unreadable archive fails its test below
            }
            if (entries > 0 || !loaded) {
                if (!loaded || !VerifyArchive(path)) {
                    log_.LogLine("[Error] Verification failed on " + path);
                    failedVerifications_.insert(path);
                    ++state_.VerifyErrorCount;
                    ++state_.ErrorCount;
                } else {
                    verifiedArchives_.insert(path);
                }
            } else {
                log_.LogLine("[Warning] Archive " + path + " contains no files");
            }
            progress_.Flush();
            PollStop();
        }
    }
    state_.Verifying = false;
}

DeliveryRun RunDriver::MakeDeliveryRun() {
    return DeliveryRun{log_, host_, state_, profile_, settings_};
}

void RunDriver::MailArchives() {
    if (!profile_.Options.MailArchives || state_.AbortRequested || state_.CreatedArchives.empty()) {
        return;
    }
    mailArchivesResult_ = "failed";
    if (env_.delivery == nullptr) {
        log_.Plain();
        log_.LogLine("[Error] E-mail is not available in this build, archives were not e-mailed");
        ++state_.ErrorCount;
        return;
    }
    if (SMTPPasswordUnusable()) {
        log_.Plain();
        log_.LogLine(std::string("[Error] ") + kSMTPPasswordNotStoredMessage +
                     ", archives were not e-mailed");
        ++state_.ErrorCount;
        return;
    }
    DeliveryRun run = MakeDeliveryRun();
    const int errorsBefore = state_.ErrorCount;
    transferInProgress_ = Transfer::Mail;
    env_.delivery->EMailArchives(run);
    transferInProgress_ = Transfer::None;
    state_.Mailing = false;
    mailArchivesResult_ = state_.ErrorCount == errorsBefore ? "sent" : "failed";
}

void RunDriver::UploadArchives() {
    if (!profile_.Options.UploadToFTP || state_.AbortRequested || state_.CreatedArchives.empty()) {
        return;
    }
    log_.Plain();
    state_.FtpErrorCount = 0;
    uploadAttempted_ = true;
    log_.LogBanner("FTP");
    if (env_.delivery == nullptr) {
        log_.LogLine("[Error] FTP is not available in this build, archives were not uploaded");
        ++state_.ErrorCount;
        ++state_.FtpErrorCount;
        return;
    }
    if (profile_.Options.FTPPassNotStored) {
        // Logging in with an empty password instead would only fail later, less clearly.
        log_.LogLine(std::string("[Error] ") + kFTPPasswordNotStoredMessage +
                     ", archives were not uploaded");
        ++state_.ErrorCount;
        ++state_.FtpErrorCount;
        return;
    }
    DeliveryService& delivery = *env_.delivery;
    DeliveryRun run = MakeDeliveryRun();
    state_.Uploading = true;
    transferInProgress_ = Transfer::Upload;
    struct TransferDone {
        std::atomic<Transfer>& flag;
        ~TransferDone() { flag = Transfer::None; }
    } done{transferInProgress_};
    log_.LogLine("Uploading " + std::to_string(state_.CreatedArchives.size()) + " file(s)");
    if (state_.AbortRequested) {
        return;  // stopped while the line above was logged
    }
    if (!delivery.ConnectToFTPServer(run)) {
        if (state_.AbortRequested) {
            return;  // the Stop command counted the abort
        }
        ++state_.ErrorCount;
        ++state_.FtpErrorCount;
        log_.LogLine("Error establishing connection with server");
        return;
    }
    if (!delivery.ChangeFTPDirectory(run)) {
        ++state_.ErrorCount;
        ++state_.FtpErrorCount;
        log_.LogLine("Error changing directory (CWD) on server");
        return;
    }
    while (!state_.CreatedArchives.empty() && !state_.AbortRequested) {
        const size_t before = state_.CreatedArchives.size();
        delivery.UploadNextFile(run);
        if (state_.CreatedArchives.size() == before) {
            state_.CreatedArchives.erase(state_.CreatedArchives.begin());  // never loop for ever
        }
        PollStop();
    }
}

}  // namespace tarvelo::run
