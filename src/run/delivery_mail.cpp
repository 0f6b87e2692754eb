// DeliveryService: e-mailing the archives and the log.
#include <ctime>

#include "run/delivery_progress.h"
#include "run/delivery_service.h"
#include "run/run_texts.h"

namespace tarvelo::run {

// Sends the run's archives and its log as e-mail and turns mail errors into log text.
// EMailArchives and MailLog both clear the abort state, build the message and hand it to SendMail,
// which runs the send on the worker thread through OnWorker. Meanwhile the sender's events are
// posted back to the waiting run, where they reach the log, the progress bar and the title.
// AbortMail sets the mailAborted_ flag that these steps share, and a failed message is counted in
// ErrorCount.
std::string MailErrorText(delivery::MailError error) {
    using delivery::MailError;
    switch (error) {
        case MailError::None:
            return "";
        case MailError::CantAttach:
            return "[Error] Can't attach";
        case MailError::ConnLost:
            return "[Error] Connection lost";
        case MailError::HostUnreachable:
            return "[Error] Host unreachable";
        case MailError::SmtpError:
            return "[Error] An SMTP error occured";
        case MailError::AnyError:
            return "[Error] Unknown error";
        case MailError::Aborted:
            return "[Warning] User aborted";
    }
    return "[Error] Unknown error";
}

delivery::SmtpServer DeliveryService::MailServer(const DeliveryRun& run) const {
    const auto& s = run.settings;
    // The values are matched to SmtpServer by position, so their order must follow its members.
    return delivery::SmtpServer{s.SMTPServer, s.SMTPPort,     s.SMTPAuthenticate,
                                s.SMTPUser,   s.SMTPPassword, s.SMTPUseTLS};
}

delivery::MailError DeliveryService::SendMail(DeliveryRun& run,
                                              const delivery::MailContent& content) {
    const delivery::SmtpServer server = MailServer(run);
    delivery::MailSenderEvents events;
    events.response = [this](const std::string& reply) {
        // The reply is captured by value because the posted task runs later, after this callback
        // has returned. current_ is null when no step is waiting, so a late event is dropped.
        transfer_.Post([this, reply] {
            if (current_ != nullptr) {
                LogMultiLine(*current_, "<< " + reply);
            }
        });
    };
    events.warning = [this](const std::string& text) {
        transfer_.Post([this, text] {
            if (current_ != nullptr) {
                current_->log.LogLine(text);
            }
        });
    };
    events.progress = [this](int64_t total, int64_t sent, int percent) {
        transfer_.Post([this, total, sent, percent] {
            // After an abort the progress display stays as it is, while server replies and
            // warnings are still logged.
            if (current_ == nullptr || mailAborted_) {
                return;
            }
            ProgressDisplay display = MailProgress(total, sent, percent, current_->state.ItemNumber,
                                                   current_->state.ItemTotal);
            // MailProgress sets the label in every case, so it is read without a test; the title
            // is optional.
            current_->host.ShowSideProgress(display.bar, *display.label);
            if (display.title) {
                current_->host.SetTitle(*display.title);
            }
        });
    };
    // OnWorker skips the send when an abort is already pending, and this initial value is then
    // what the caller gets.
    delivery::MailError result = delivery::MailError::Aborted;
    OnWorker(
        run,
        [&] {
            result = mail_->Send(server, content, events);
            return result == delivery::MailError::None;
        },
        mailAborted_);
    return result;
}

void DeliveryService::EMailArchives(DeliveryRun& run) {
    // A copy, so the loop and the total stay fixed even if the state's list changes while a send
    // is waiting.
    const std::vector<std::string> archives = run.state.CreatedArchives;
    if (archives.empty()) {
        return;
    }
    // Cleared before the first log line, because logging can run the Stop command; clearing it
    // later would lose that Stop.
    mailAborted_ = false;
    mail_->ResetAbort();
    run.log.Plain();
    run.log.LogBanner("E-MAILING ARCHIVES");
    run.state.ItemNumber = 0;
    run.state.ItemTotal = static_cast<int>(archives.size());
    run.state.Mailing = true;
    const std::string& to = run.profile.Options.MailArchivesTo;
    for (const auto& path : archives) {
        ++run.state.ItemNumber;
        if (run.state.AbortRequested || mailAborted_) {
            break;
        }
        delivery::MailContent content;
        content.from = run.settings.SMTPEMail;
        content.to = to;
        content.subject = "Tarvelo e-mailing file " + std::to_string(run.state.ItemNumber) +
                          " of " + std::to_string(run.state.ItemTotal) + " [" + path + "]";
        content.date = std::time(nullptr);
        content.attachmentPath = path;
        run.log.LogLine("E-mailing file " + path + " to " + to);
        const delivery::MailError error = SendMail(run, content);
        // An aborted message comes through here too: it is counted as an error and logged as
        // "[Warning] User aborted".
        if (error != delivery::MailError::None) {
            ++run.state.ErrorCount;
            // The server's own words say what to change ("552 message size exceeds ...").
            const std::string refusal = mail_->LastRefusal();
            run.log.LogLine(MailErrorText(error) + (refusal.empty() ? "" : " (" + refusal + ")") +
                            " while e-mailing file " + path);
        }
    }
}

bool DeliveryService::MailLog(DeliveryRun& run, const std::string& /*logText*/) {
    mailAborted_ = false;
    mail_->ResetAbort();
    run.log.Plain();
    run.log.LogBanner("E-MAILING LOG");
    delivery::MailContent content;
    content.from = run.settings.SMTPEMail;
    content.to = run.profile.Options.EMailAddress;
    const std::time_t now = std::time(nullptr);
    content.subject = std::string(run.state.ErrorCount > 0 ? "Tarvelo task failed "
                                                           : "Tarvelo task successful ") +
                      DefaultDateTimeText(now);
    content.date = now;
    const bool stopped = run.state.AbortRequested;
    if (stopped) {
        // The user wants the run to end: a server that does not answer must not hold it for
        // the full time-outs.
        run.log.LogLine("The task was stopped: the log e-mail is given " +
                        std::to_string(kStoppedMailSeconds) + " seconds at most");
        delivery::TransferTimeouts bounded;
        bounded.connectSeconds = kStoppedMailSeconds;
        bounded.responseSeconds = kStoppedMailSeconds;
        bounded.stallSeconds = kStoppedMailSeconds;
        bounded.totalSeconds = kStoppedMailSeconds;
        mail_->SetTimeouts(bounded);
    }
    // Taken after the banner, so the banner is the last thing in the message.
    content.body = run.log.Text();
    const delivery::MailError error = SendMail(run, content);
    if (stopped) {
        mail_->SetTimeouts(timeouts_);
    }
    if (error != delivery::MailError::None) {
        ++run.state.ErrorCount;
        return false;
    }
    return true;
}

void DeliveryService::AbortMail() {
    // The flag goes first, so that EMailArchives already sees it when the running send ends and
    // does not start the next message.
    mailAborted_ = true;
    mail_->Abort();
}

}  // namespace tarvelo::run
