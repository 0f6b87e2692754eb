// DeliveryService: the run's e-mail and FTP steps, done with the delivery layer's clients off
// the run's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "delivery/background_transfer.h"
#include "delivery/ftp_client.h"
#include "delivery/mail_sender.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "run/run_host.h"
#include "run/run_log.h"
#include "run/run_state.h"

namespace tarvelo::run {

// What a delivery step sees of the run: it logs through `log`, reports through `host`, and
// counts into `state` (ErrorCount, FtpErrorCount, ItemNumber/ItemTotal, Mailing).
struct DeliveryRun {
    RunLog& log;
    RunHost& host;
    RunState& state;
    const Profile& profile;
    const Settings& settings;
};

// The run-log text of a mail error ("[Error] Host unreachable", "[Warning] User aborted").
std::string MailErrorText(delivery::MailError error);

// Every call runs on the run's thread and returns when its transfer has ended. Each transfer
// runs on a worker thread; its events (server replies, status texts, progress) are handled on
// the run's thread while it waits, so they reach the run log in order and the run's Stop
// handling stays alive. AbortFTPTransfer and AbortMail only store flags and may be called from
// any thread, a signal handler included; the transfer in progress then ends soon.
//
// Beyond the plain steps: a failed file is tried again (after reconnecting when the connection
// was lost) up to kUploadAttempts times, then logged as an "[Error] " line, counted in
// FtpErrorCount and ErrorCount and dropped, so the upload always ends.
class DeliveryService {
  public:
    static constexpr int kUploadAttempts = 3;
    // After a Stop the log is still e-mailed, but the whole sending gets this long at most.
    static constexpr long kStoppedMailSeconds = 5;

    DeliveryService(std::unique_ptr<delivery::FtpClient> ftp,
                    std::unique_ptr<delivery::MailSender> mail,
                    const delivery::TransferTimeouts& timeouts = delivery::TransferTimeouts());
    ~DeliveryService();
    DeliveryService(const DeliveryService&) = delete;
    DeliveryService& operator=(const DeliveryService&) = delete;

    // E-mails each archive of state.CreatedArchives, one message each, to the profile's
    // MailArchivesTo address; sets state.Mailing while it works.
    void EMailArchives(DeliveryRun& run);
    // E-mails the run log (`logText`) to the profile's EMailAddress. True when it was sent.
    // After a Stop (state.AbortRequested) the sending is bounded by kStoppedMailSeconds.
    bool MailLog(DeliveryRun& run, const std::string& logText);
    void AbortMail();

    // Connects and logs in with the profile's FTP options. True on success.
    bool ConnectToFTPServer(DeliveryRun& run);
    // Changes to the profile's remote folder. True on success.
    bool ChangeFTPDirectory(DeliveryRun& run);
    // Uploads the first path of state.CreatedArchives and removes it from the list.
    void UploadNextFile(DeliveryRun& run);
    bool FTPConnected();
    void DisconnectFTP();
    void AbortFTPTransfer();

  private:
    // Runs `work` on the worker thread, unless `aborted` is set; `run` receives its events
    // meanwhile.
    bool OnWorker(DeliveryRun& run, const std::function<bool()>& work,
                  const std::atomic<bool>& aborted);
    bool Connect(DeliveryRun& run);
    void RemovePartial(DeliveryRun& run, const std::string& name);
    bool PutWithRetries(DeliveryRun& run, const std::string& path, std::string& error);
    void ShowFtpProgress(DeliveryRun& run, bool force);
    delivery::MailError SendMail(DeliveryRun& run, const delivery::MailContent& content);
    delivery::SmtpServer MailServer(const DeliveryRun& run) const;
    void LogMultiLine(DeliveryRun& run, const std::string& text);

    std::unique_ptr<delivery::FtpClient> ftp_;
    std::unique_ptr<delivery::MailSender> mail_;
    delivery::TransferTimeouts timeouts_;
    delivery::BackgroundTransfer transfer_;
    DeliveryRun* current_ = nullptr;  // the run whose step is waiting, for the events

    std::atomic<bool> ftpAborted_{false};
    std::atomic<bool> mailAborted_{false};
    bool sessionOpen_ = false;  // logged in since the last ConnectToFTPServer
    bool inUpload_ = false;     // the first file has begun

    // Upload progress of the current file, updated from the work events.
    int64_t bytesTotal_ = 0;
    int64_t bytesSent_ = 0;
    std::chrono::steady_clock::time_point fileUploadStart_;
    std::chrono::steady_clock::time_point lastDisplay_;
};

}  // namespace tarvelo::run
