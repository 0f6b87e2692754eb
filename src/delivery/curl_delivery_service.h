// The run's e-mail and FTP steps, done with an FtpClient and a MailSender off the run's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "delivery/background_transfer.h"
#include "delivery/ftp_client.h"
#include "delivery/mail_sender.h"
#include "run/delivery_service.h"

namespace tarvelo::delivery {

// Each transfer runs on a worker thread; its events (server replies, status texts, progress)
// are handled on the run's thread while it waits, so they reach the run log in order and the
// run's Stop handling stays alive. AbortFTPTransfer and AbortMail only store flags and may be
// called from any thread, a signal handler included.
//
// Beyond the plain steps: a failed file is tried again (after reconnecting when the connection
// was lost) up to kUploadAttempts times, then logged as an "[Error] " line, counted in
// FtpErrorCount and ErrorCount and dropped, so the upload always ends.
class CurlDeliveryService : public run::DeliveryService {
  public:
    static constexpr int kUploadAttempts = 3;

    // Real libcurl clients when none are given.
    explicit CurlDeliveryService(const TransferTimeouts& timeouts = TransferTimeouts(),
                                 std::unique_ptr<FtpClient> ftp = nullptr,
                                 std::unique_ptr<MailSender> mail = nullptr);
    ~CurlDeliveryService() override;

    void EMailArchives(run::DeliveryRun& run) override;
    bool MailLog(run::DeliveryRun& run, const std::string& logText) override;
    void AbortMail() override;

    bool ConnectToFTPServer(run::DeliveryRun& run) override;
    bool ChangeFTPDirectory(run::DeliveryRun& run) override;
    void UploadNextFile(run::DeliveryRun& run) override;
    bool FTPConnected() override;
    void DisconnectFTP() override;
    void AbortFTPTransfer() override;

  private:
    // Runs `work` on the worker thread, unless `aborted` is set; `run` receives its events
    // meanwhile.
    bool OnWorker(run::DeliveryRun& run, const std::function<bool()>& work,
                  const std::atomic<bool>& aborted);
    bool Connect(run::DeliveryRun& run);
    void RemovePartial(run::DeliveryRun& run, const std::string& name);
    bool PutWithRetries(run::DeliveryRun& run, const std::string& path, std::string& error);
    void ShowFtpProgress(run::DeliveryRun& run, bool force);
    MailError SendMail(run::DeliveryRun& run, const MailContent& content);
    SmtpServer MailServer(const run::DeliveryRun& run) const;
    void LogMultiLine(run::DeliveryRun& run, const std::string& text);

    std::unique_ptr<FtpClient> ftp_;
    std::unique_ptr<MailSender> mail_;
    BackgroundTransfer transfer_;
    run::DeliveryRun* current_ = nullptr;  // the run whose step is waiting, for the events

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

}  // namespace tarvelo::delivery
