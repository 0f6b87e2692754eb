// The SMTP sender the e-mail steps talk to: one message per call, log or archive.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "delivery/transfer_timeouts.h"

namespace tarvelo::delivery {

struct SmtpServer {
    std::string host;
    int port = 25;
    bool authenticate = false;
    std::string user;
    std::string password;
    // STARTTLS when the server offers it (a certificate that cannot be trusted fails the
    // sending); false: plain SMTP.
    bool useTls = true;
};

struct MailContent {
    std::string from;  // sender address
    std::string to;    // one address, or several separated by "," or ";"
    std::string subject;
    std::time_t date = 0;        // the message date
    std::string body;            // plain text (messages with an attachment leave it empty)
    std::string attachmentPath;  // empty: no attachment
};

// How a sending ended; every value but None is one of the sender's error events.
enum class MailError { None, CantAttach, ConnLost, HostUnreachable, SmtpError, AnyError, Aborted };

// Events fire on the thread that calls Send. Texts never hold a password.
struct MailSenderEvents {
    std::function<void(int64_t total, int64_t sent, int percent)> progress;
    std::function<void(const std::string& reply)> response;  // one server reply, all its lines
    std::function<void(const std::string& text)> warning;    // a "[Warning] " line for the log
};

class MailSender {
  public:
    virtual ~MailSender() = default;
    virtual void SetTimeouts(const TransferTimeouts& timeouts) = 0;
    // Delivers one message and returns when it has been accepted or has failed.
    virtual MailError Send(const SmtpServer& server, const MailContent& content,
                           const MailSenderEvents& events) = 0;
    // Ends a sending in progress from any thread; Send then returns MailError::Aborted. The
    // abort holds for every later Send until ResetAbort, so a Stop that comes just before a
    // sending begins is not lost.
    virtual void Abort() = 0;
    virtual void ResetAbort() = 0;
    // The server's reply that refused the last message ("552 ..."), empty when none did.
    virtual std::string LastRefusal() const = 0;
};

}  // namespace tarvelo::delivery
