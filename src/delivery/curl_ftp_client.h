// FtpClient over libcurl: one easy handle keeps the control connection between operations.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "delivery/ftp_client.h"
#include "delivery/reply_collector.h"
#include "delivery/secret_filter.h"

namespace tarvelo::delivery {

class CurlFtpClient : public FtpClient {
  public:
    CurlFtpClient();
    ~CurlFtpClient() override;
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    void SetEvents(FtpClientEvents events) override { events_ = std::move(events); }
    void SetTimeouts(const TransferTimeouts& timeouts) override { timeouts_ = timeouts; }
    bool Connect(const FtpLogin& login, std::string& error) override;
    bool Connected() const override { return connected_; }
    bool ChangeDir(const std::string& folder, std::string& error) override;
    bool Put(const std::string& localPath, const std::string& remoteName,
             std::string& error) override;
    void RemovePartial(const std::string& remoteName) override;
    bool PartialKept() const override { return partialKept_; }
    void Abort() override { abort_ = true; }
    void ResetAbort() override { abort_ = false; }
    void Disconnect() override;

  private:
    // What the debug callback is watching for during the current operation.
    enum class Phase { Greeting, AfterUser, AfterPass, Other };

    static int DebugCallback(CURL* handle, curl_infotype type, char* data, size_t size, void* self);
    static int ProgressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow,
                                curl_off_t ulTotal, curl_off_t ulNow);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);

    void OnIncomingLine(const std::string& line);
    void OnOutgoingLine(const std::string& line);
    void Status(const std::string& text);
    // Common options, the URL (root folder or a file in it) and the run of one operation.
    bool Perform(const std::string& fileName, std::string& error);
    void ResetHandle();
    // `name` in the folder chosen by ChangeDir (a full path when the server told it).
    std::string RemotePath(const std::string& name) const;
    // The server refused to rename the complete upload onto `remoteName`: moves the old file
    // aside, renames, then removes the old file; moves it back when the rename still fails.
    bool RenameOntoExisting(const std::string& remoteName, std::string& error);
    // Sends raw commands on the control connection, in order (a leading "*" ignores a failure).
    bool Quote(const std::vector<std::string>& commands, std::string& error);
    // After a Stop cut off a transfer (and the control connection with it): removes the
    // partial file over a new connection that the Stop lets through, within two seconds.
    void RemovePartialAfterStop(const std::string& remoteName);

    CURL* curl_ = nullptr;
    FtpLogin login_;
    FtpClientEvents events_;
    TransferTimeouts timeouts_;
    SecretFilter filter_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> abort_{false};
    std::atomic<bool> cleaningUp_{false};  // the one operation a Stop does not end

    Phase phase_ = Phase::Other;
    ReplyCollector reply_;
    std::string lastCommand_;
    int lastCommandReply_ = 0;
    std::string lastReplyText_;
    int cwdReply_ = 0;
    std::string cwdReplyText_;
    std::string pwdReplyText_;
    std::string remoteDir_;  // full path of the folder chosen by ChangeDir, when known
    std::FILE* upload_ = nullptr;
    int64_t lastWork_ = -1;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    bool trace_ = false;
    bool partialKept_ = false;  // the last Put stored the whole file but could not rename it
    bool tls_ = true;           // TLS when offered; off for a session whose server's TLS failed
    CURLcode lastResult_ =
        CURLE_OK;  // TARVELO_CURL_TRACE set: the protocol dialogue goes to stderr
};

}  // namespace tarvelo::delivery
