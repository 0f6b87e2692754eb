// MailSender over libcurl's SMTP support; messages are built as MIME by libcurl.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>

#include "delivery/mail_sender.h"
#include "delivery/reply_collector.h"
#include "delivery/secret_filter.h"

namespace tarvelo::delivery {

class CurlMailSender : public MailSender {
  public:
    CurlMailSender();

    void SetTimeouts(const TransferTimeouts& timeouts) override { timeouts_ = timeouts; }
    MailError Send(const SmtpServer& server, const MailContent& content,
                   const MailSenderEvents& events) override;
    void Abort() override { abort_ = true; }
    void ResetAbort() override { abort_ = false; }
    std::string LastRefusal() const override { return refusal_; }

  private:
    // State of one Send, shared with the libcurl callbacks.
    struct Session {
        const MailSenderEvents* events = nullptr;
        const SecretFilter* filter = nullptr;
        std::atomic<bool>* abort = nullptr;
        ReplyCollector reply;
        bool greeted = false;
        int lastCode = 0;
        std::string refusal;  // the last reply with an error code
        int64_t lastSent = -1;
    };

    static int DebugCallback(CURL* handle, curl_infotype type, char* data, size_t size,
                             void* session);
    static int ProgressCallback(void* session, curl_off_t dlTotal, curl_off_t dlNow,
                                curl_off_t ulTotal, curl_off_t ulNow);

    TransferTimeouts timeouts_;
    std::atomic<bool> abort_{false};
    std::string refusal_;
};

}  // namespace tarvelo::delivery
