// MailSender over libcurl's SMTP support; messages are built as MIME by libcurl.
#include "delivery/curl_mail_sender.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "delivery/curl_helpers.h"
#include "delivery/mail_headers.h"
#include "platform/platform.h"

namespace tarvelo::delivery {

namespace {

// Text bodies travel with CR LF line ends, as SMTP wants them.
std::string WithCrLf(const std::string& text) {
    // A CR goes in only before an LF that lacks one, so "a\nb" becomes "a\r\nb" while "a\r\nb"
    // passes through unchanged. A CR with no LF after it is copied as it stands.
    std::string out;
    out.reserve(text.size() + text.size() / 40);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

bool CanRead(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    std::fclose(f);
    return true;
}

// Order decides here. CURLE_OK wins even if a reply along the way had an error code. Next come the
// failures before any server line, then refusals, then lost connections. The same curl code can
// therefore mean different things: a timeout is HostUnreachable before the greeting, SmtpError
// once a 451 has arrived, and ConnLost when the last reply was a 250 and nothing was refused.
MailError Classify(CURLcode rc, bool greeted, int lastCode, bool refused) {
    switch (rc) {
        case CURLE_OK:
            return MailError::None;
        case CURLE_ABORTED_BY_CALLBACK:
            return MailError::Aborted;
        // Reading the message data failed during the transfer, for example because the attachment
        // became unreadable after CanRead had passed it.
        case CURLE_READ_ERROR:
            return MailError::CantAttach;
        default:
            break;
    }
    if (!greeted && (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT ||
                     rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_URL_MALFORMAT ||
                     rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR)) {
        return MailError::HostUnreachable;
    }
    // Both tests are needed: `refused` stays true after a later reply has brought lastCode back
    // below 400.
    if (refused || lastCode >= 400 || rc == CURLE_LOGIN_DENIED || rc == CURLE_WEIRD_SERVER_REPLY ||
        rc == CURLE_USE_SSL_FAILED) {
        return MailError::SmtpError;
    }
    if (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING ||
        rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_PARTIAL_FILE) {
        return MailError::ConnLost;
    }
    return MailError::AnyError;
}

}  // namespace

// libcurl's global set-up has to be done before Send calls curl_easy_init.
CurlMailSender::CurlMailSender() {
    EnsureCurlInitialised();
}

// libcurl passes its protocol trace here, and this is how Send learns the server's replies.
// Incoming lines go into the session's collector, and nothing is reported until a reply is
// complete: "250-SIZE" waits for the closing "250 ..." line. The data has no terminating zero, so
// `size` must be used.
int CurlMailSender::DebugCallback(CURL*, curl_infotype type, char* data, size_t size,
                                  void* sessionPtr) {
    auto* session = static_cast<Session*>(sessionPtr);
    if (type != CURLINFO_HEADER_IN) {
        return 0;  // what we send (AUTH, the message) is never reported
    }
    // Any incoming line counts as a greeting, even an error reply. From then on Classify no longer
    // returns HostUnreachable.
    session->greeted = true;
    if (session->reply.Add(std::string(data, size))) {
        session->lastCode = session->reply.Code();
        if (session->lastCode >= 400) {
            // One line for the log, whatever the number of lines of the reply.
            std::string text = session->filter->Filter(session->reply.Text());
            // Each CR LF pair shrinks to one blank, so "552-Too\r\n552 big" is kept as "552-Too
            // 552 big".
            for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n")) {
                text.replace(at, 2, 1, ' ');
            }
            session->refusal = text;
        }
        if (session->events->response) {
            session->events->response(session->filter->Filter(session->reply.Text()));
        }
    }
    return 0;
}

// Runs repeatedly during the transfer, which is how an Abort from another thread takes effect. A
// non-zero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which Classify turns
// into Aborted.
int CurlMailSender::ProgressCallback(void* sessionPtr, curl_off_t, curl_off_t, curl_off_t ulTotal,
                                     curl_off_t ulNow) {
    auto* session = static_cast<Session*>(sessionPtr);
    if (*session->abort) {
        return 1;
    }
    // Repeated calls with an unchanged count are dropped, and a total of zero is kept out of the
    // division. Since lastSent starts at -1, a count of 0 is still reported once. With 500 of 2000
    // bytes sent, percent is 25.
    if (ulNow != session->lastSent && ulTotal > 0) {
        session->lastSent = ulNow;
        if (session->events->progress) {
            int percent = static_cast<int>(ulNow * 100 / ulTotal);
            session->events->progress(ulTotal, ulNow, percent);
        }
    }
    return 0;
}

MailError CurlMailSender::Send(const SmtpServer& server, const MailContent& content,
                               const MailSenderEvents& events) {
    refusal_.clear();
    if (abort_) {
        return MailError::Aborted;
    }
    if (!content.attachmentPath.empty() && !CanRead(content.attachmentPath)) {
        return MailError::CantAttach;
    }
    std::vector<std::string> recipients;
    std::string bad;
    std::vector<std::string> senders;
    // An address that cannot go on the MAIL/RCPT line as it is never reaches the server.
    if (!ParseRecipients(content.to, recipients, bad)) {
        if (events.warning) {
            events.warning("[Warning] The recipient \"" + content.to +
                           "\" holds an unusable e-mail address: \"" + bad + "\"");
        }
        return MailError::SmtpError;
    }
    if (!ParseRecipients(content.from, senders, bad) || senders.size() != 1) {
        if (events.warning) {
            events.warning("[Warning] The sender address \"" + content.from +
                           "\" (SMTPEMail) is not one usable e-mail address");
        }
        return MailError::SmtpError;
    }

    CurlEasy curl(curl_easy_init());
    if (!curl) {
        const std::string why = CurlUnavailableReason();
        if (!why.empty() && events.warning)
            events.warning("[Warning] " + why);
        return MailError::AnyError;
    }
    CurlUrl url(curl_url());
    std::string port = std::to_string(server.port);
    if (curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, server.host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK) {
        return MailError::HostUnreachable;
    }

    SecretFilter filter;
    Session session;
    session.events = &events;
    session.filter = &filter;
    session.abort = &abort_;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     static_cast<long>(server.useTls ? CURLUSESSL_TRY : CURLUSESSL_NONE));
    if (server.authenticate) {
        filter.AddSecret(server.password);
        curl_easy_setopt(h, CURLOPT_USERNAME, server.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, server.password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeouts_.responseSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeouts_.stallSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeouts_.totalSeconds);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &CurlMailSender::DebugCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlMailSender::ProgressCallback);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &session);

    curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + senders.front() + ">").c_str());
    CurlSlist rcpt;
    for (const auto& address : recipients) {
        AppendLine(rcpt, "<" + address + ">");
    }
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());

    CurlSlist headers;
    AppendLine(headers, "Date: " + MailDateHeader(content.date));
    AppendLine(headers, "From: " + EncodeHeaderValue(content.from));
    AppendLine(headers, "To: " + EncodeHeaderValue(content.to));
    AppendLine(headers, "Subject: " + EncodeHeaderValue(content.subject));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    CurlMime mime(curl_mime_init(h));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const std::string body = WithCrLf(content.body);
    curl_mime_data(text, body.data(), body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    if (!content.attachmentPath.empty()) {
        curl_mimepart* file = curl_mime_addpart(mime.get());
        // filedata names the part after the file (without its folder) and streams it from disk.
        curl_mime_filedata(file, content.attachmentPath.c_str());
        curl_mime_type(file, "application/octet-stream");
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());

    CURLcode rc = curl_easy_perform(h);
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (rc != CURLE_OK && curl_easy_getinfo(h, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
        socket != CURL_SOCKET_BAD) {
        // libcurl keeps a connection whose reply never came (a time-out, a Stop) and says QUIT
        // on it when the handle goes, waiting two minutes for an answer that will not come.
        platform::ShutDownConnection(static_cast<int64_t>(socket));
    }
    if (server.useTls && IsTlsFailure(rc)) {
        // STARTTLS offered but not trustworthy: no plain-text fallback, which would hand the
        // password and the message to whoever broke the certificate.
        if (events.warning) {
            events.warning("[Error] TLS with " + server.host + " failed (" +
                           curl_easy_strerror(rc) +
                           "): the server's certificate cannot be trusted, nothing was sent. "
                           "For plain SMTP set SMTPUseTLS=False in the settings");
        }
        return MailError::SmtpError;
    }
    curl_off_t sent = 0;
    if (rc == CURLE_OK && curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK &&
        sent != session.lastSent && events.progress) {
        events.progress(sent, sent, 100);  // a small message may end before the first report
    }
    refusal_ = session.refusal;
    return Classify(rc, session.greeted, session.lastCode, !session.refusal.empty());
}

}  // namespace tarvelo::delivery
