// DeliveryService: the waiting for transfers, and the FTP upload steps.
#include "run/delivery_service.h"

#include <filesystem>

#include "platform/platform.h"
#include "run/delivery_progress.h"

namespace tarvelo::run {

namespace {

using Clock = std::chrono::steady_clock;

void PopIfHead(std::vector<std::string>& list, const std::string& path) {
    if (!list.empty() && list.front() == path) {
        list.erase(list.begin());
    }
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

DeliveryService::DeliveryService(std::unique_ptr<delivery::FtpClient> ftp,
                                 std::unique_ptr<delivery::MailSender> mail,
                                 const delivery::TransferTimeouts& timeouts)
    : ftp_(std::move(ftp)), mail_(std::move(mail)), timeouts_(timeouts) {
    ftp_->SetTimeouts(timeouts);
    mail_->SetTimeouts(timeouts);
    // The client's events arrive on the worker thread and are handed to the waiting run.
    delivery::FtpClientEvents events;
    events.status = [this](const std::string& text) {
        transfer_.Post([this, text] {
            if (current_ != nullptr && !ftpAborted_) {
                LogMultiLine(*current_, text);
            }
        });
    };
    auto banner = [this](const std::string& text) {
        transfer_.Post([this, text] {
            if (current_ != nullptr) {
                LogMultiLine(*current_, "<< " + text);
            }
        });
    };
    events.bannerBeforeLogin = banner;
    events.bannerAfterLogin = banner;
    // Sizes are 64-bit all the way, so archives above 2 GiB show sensible progress.
    events.workBegin = [this](int64_t total) {
        transfer_.Post([this, total] { bytesTotal_ = total; });
    };
    events.work = [this](int64_t sent) {
        transfer_.Post([this, sent] {
            bytesSent_ = sent;
            if (current_ != nullptr) {
                ShowFtpProgress(*current_, false);
            }
        });
    };
    ftp_->SetEvents(std::move(events));
}

DeliveryService::~DeliveryService() {
    ftp_->Abort();
    mail_->Abort();
    transfer_.JoinWorker();
}

void DeliveryService::LogMultiLine(DeliveryRun& run, const std::string& text) {
    for (const auto& line : SplitMultiLine(text)) {
        run.log.LogLine(line);
    }
}

bool DeliveryService::OnWorker(DeliveryRun& run, const std::function<bool()>& work,
                               const std::atomic<bool>& aborted) {
    // Any log line may have run the Stop command (the run acts on Stop where it logs), so a
    // transfer only begins while no abort is pending.
    if (aborted) {
        return false;
    }
    bool result = false;
    DeliveryRun* outer = current_;
    current_ = &run;
    transfer_.Run([&result, &work] { result = work(); }, [&run] { run.host.Pump(); });
    current_ = outer;
    return result;
}

// ---------------------------------------------------------------------------------------------
// FTP

bool DeliveryService::Connect(DeliveryRun& run) {
    const auto& options = run.profile.Options;
    delivery::FtpLogin login{options.FTPServer, options.FTPPort, options.FTPUser, options.FTPPass,
                             run.settings.FTPUseTLS};
    std::string error;
    const bool ok = OnWorker(
        run, [this, &login, &error] { return ftp_->Connect(login, error); }, ftpAborted_);
    if (!ftpAborted_) {
        sessionOpen_ = ok;  // an aborted attempt leaves the session as the Stop found it
    }
    return ok;
}

bool DeliveryService::ConnectToFTPServer(DeliveryRun& run) {
    ftpAborted_ = false;
    ftp_->ResetAbort();
    inUpload_ = false;
    const auto& options = run.profile.Options;
    run.log.LogLine("Connecting to " + options.FTPServer + " on port " +
                    std::to_string(options.FTPPort));
    return Connect(run);
}

bool DeliveryService::ChangeFTPDirectory(DeliveryRun& run) {
    if (!ftp_->Connected()) {
        return false;
    }
    const std::string folder = run.profile.Options.FTPFolder;
    std::string error;
    if (!OnWorker(
            run, [this, &folder, &error] { return ftp_->ChangeDir(folder, error); }, ftpAborted_)) {
        return false;
    }
    // The transfers begin now: the file counter runs over what is queued at this moment.
    if (!inUpload_) {
        run.state.ItemTotal = static_cast<int>(run.state.CreatedArchives.size());
        run.state.ItemNumber = 0;
    }
    return true;
}

bool DeliveryService::FTPConnected() {
    // After a user abort libcurl has already dropped the connection; the session still counts
    // as open until it is disconnected, so the Stop command reports whom it disconnected from.
    return sessionOpen_ && (ftp_->Connected() || ftpAborted_);
}

void DeliveryService::DisconnectFTP() {
    // May arrive from inside a transfer (Stop during the upload): let the worker end first.
    ftp_->Abort();
    transfer_.JoinWorker();
    ftp_->Disconnect();
    sessionOpen_ = false;
}

void DeliveryService::AbortFTPTransfer() {
    ftpAborted_ = true;
    ftp_->Abort();
}

void DeliveryService::ShowFtpProgress(DeliveryRun& run, bool force) {
    const auto now = Clock::now();
    if (ftpAborted_ || (!force && now - lastDisplay_ < std::chrono::seconds(1))) {
        return;  // status texts change at most once a second
    }
    lastDisplay_ = now;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - fileUploadStart_).count();
    ProgressDisplay display =
        FtpProgress(bytesTotal_, bytesSent_, elapsed, run.state.ItemNumber, run.state.ItemTotal);
    if (display.label) {
        run.host.ShowSideProgress(display.bar, *display.label);
    }
    if (display.title) {
        run.host.SetTitle(*display.title);
    }
}

bool DeliveryService::PutWithRetries(DeliveryRun& run, const std::string& path,
                                     std::string& error) {
    const std::string name = FileNameOf(path);
    for (int attempt = 1;; ++attempt) {
        bytesSent_ = 0;
        bytesTotal_ = 0;
        fileUploadStart_ = Clock::now();
        lastDisplay_ = Clock::time_point();
        if (OnWorker(
                run, [this, &path, &name, &error] { return ftp_->Put(path, name, error); },
                ftpAborted_)) {
            bytesSent_ = bytesTotal_;  // a small file may end before its first progress report
            return true;
        }
        if (ftpAborted_ || ftp_->PartialKept()) {
            return false;  // a refused rename would be refused again; its file stays
        }
        if (attempt >= kUploadAttempts) {
            RemovePartial(run, name);
            return false;
        }
        run.log.LogLine("[Warning] Upload of " + path + " failed (" + error + "), trying again (" +
                        std::to_string(attempt + 1) + " of " + std::to_string(kUploadAttempts) +
                        ")");
        if (!ftp_->Connected()) {
            if (!Connect(run) || !ChangeFTPDirectory(run)) {
                error = "the connection to the server could not be opened again";
                return false;
            }
        }
    }
}

void DeliveryService::RemovePartial(DeliveryRun& run, const std::string& name) {
    // A dropped connection took the partial file's last chance with it: one more login to
    // remove it, so the server's folder keeps only complete archives.
    if (!ftp_->Connected() && !(Connect(run) && ChangeFTPDirectory(run))) {
        return;
    }
    OnWorker(
        run,
        [this, &name] {
            ftp_->RemovePartial(name);
            return true;
        },
        ftpAborted_);
}

void DeliveryService::UploadNextFile(DeliveryRun& run) {
    auto& list = run.state.CreatedArchives;
    if (list.empty()) {
        return;
    }
    ++run.state.ItemNumber;
    const std::string path = list.front();
    if (ftpAborted_) {
        PopIfHead(list, path);
        return;
    }
    if (!platform::FileExists(path)) {
        // The archive was made but never reaches the server: the run did not do its job.
        run.log.LogLine("[Error] File " + path + " not found, unable to upload");
        PopIfHead(list, path);
        ++run.state.ErrorCount;
        ++run.state.FtpErrorCount;
        return;
    }
    run.log.Plain();
    run.log.LogLine("Uploading file " + std::to_string(run.state.ItemNumber) + " of " +
                    std::to_string(run.state.ItemTotal) + " [" + path + "]");
    if (ftpAborted_) {
        PopIfHead(list, path);  // the Stop command ran while that line was logged
        return;
    }
    std::string error;
    inUpload_ = true;  // reconnecting from here on must not restart the file counter
    bool ok = ftp_->Connected() || (Connect(run) && ChangeFTPDirectory(run));
    if (!ok) {
        error = "no connection to the server";
    } else {
        ok = PutWithRetries(run, path, error);
    }
    PopIfHead(list, path);
    if (ftpAborted_) {
        return;  // the Stop command logs and counts the abort itself
    }
    if (ok) {
        ShowFtpProgress(run, true);
        return;
    }
    run.log.LogLine("[Error] Unable to upload " + path + ": " + error);
    ++run.state.ErrorCount;
    ++run.state.FtpErrorCount;
}

}  // namespace tarvelo::run
