// FtpClient over libcurl: one easy handle keeps the control connection between operations.
#include "delivery/curl_ftp_client.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "delivery/curl_helpers.h"
#include "platform/platform.h"

namespace tarvelo::delivery {

namespace {

bool HasLineBreak(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string Upper(std::string text) {
    for (auto& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

}  // namespace

// The handle is made when connecting: libcurl is loaded only when a transfer needs it.
CurlFtpClient::CurlFtpClient() : trace_(std::getenv("TARVELO_CURL_TRACE") != nullptr) {}

CurlFtpClient::~CurlFtpClient() {
    if (curl_ != nullptr) {
        curl_easy_cleanup(curl_);
    }
}

void CurlFtpClient::Status(const std::string& text) {
    if (events_.status) {
        events_.status(filter_.Filter(text));
    }
}

void CurlFtpClient::ResetHandle() {
    // Cleaning up the handle closes its cached control connection, saying QUIT when it is alive.
    if (curl_ != nullptr) {
        curl_easy_cleanup(curl_);
    }
    EnsureCurlInitialised();
    curl_ = curl_easy_init();
    connected_ = false;
}

int CurlFtpClient::DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto* client = static_cast<CurlFtpClient*>(self);
    std::string text(data, size);
    if (client->trace_ &&
        (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT)) {
        const char* tag = type == CURLINFO_TEXT ? "* " : type == CURLINFO_HEADER_IN ? "< " : "> ";
        std::fprintf(stderr, "%s%s", tag, client->filter_.Filter(text).c_str());
    }
    if (type == CURLINFO_HEADER_IN) {
        client->OnIncomingLine(text);
    } else if (type == CURLINFO_HEADER_OUT) {
        client->OnOutgoingLine(StripLineEnd(text));
    }
    return 0;
}

void CurlFtpClient::OnOutgoingLine(const std::string& line) {
    // Only the command word is kept: arguments of USER/PASS never leave this function.
    std::string command = Upper(line.substr(0, line.find(' ')));
    lastCommand_ = command;
    lastCommandReply_ = 0;
    if (command == "USER") {
        phase_ = Phase::AfterUser;
    } else if (command == "PASS") {
        phase_ = Phase::AfterPass;
    } else {
        phase_ = Phase::Other;
    }
    // Anything sent ends the greeting, which therefore may only be reported once.
}

void CurlFtpClient::OnIncomingLine(const std::string& line) {
    if (!reply_.Add(line)) {
        return;
    }
    const std::string text = filter_.Filter(reply_.Text());
    const int code = reply_.Code();
    lastCommandReply_ = code;
    lastReplyText_ = text;
    if (lastCommand_ == "CWD") {
        cwdReply_ = code;
        cwdReplyText_ = text;
    } else if (lastCommand_ == "PWD" && code == 257) {
        pwdReplyText_ = text;
    }
    if (phase_ == Phase::Greeting && lastCommand_.empty()) {
        if (events_.bannerBeforeLogin) {
            events_.bannerBeforeLogin(text);
        }
    } else if (phase_ == Phase::AfterPass || (phase_ == Phase::AfterUser && code != 331)) {
        // The reply that settles the login: 230 when accepted, 530 and friends when refused.
        if (events_.bannerAfterLogin) {
            events_.bannerAfterLogin(text);
        }
        phase_ = Phase::Other;
    }
}

int CurlFtpClient::ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t,
                                    curl_off_t ulNow) {
    auto* client = static_cast<CurlFtpClient*>(self);
    if (client->abort_ && !client->cleaningUp_) {
        return 1;  // makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK
    }
    if (client->upload_ != nullptr && ulNow != client->lastWork_) {
        client->lastWork_ = ulNow;
        if (client->events_.work) {
            client->events_.work(ulNow);
        }
    }
    return 0;
}

size_t CurlFtpClient::ReadCallback(char* buffer, size_t size, size_t count, void* self) {
    auto* client = static_cast<CurlFtpClient*>(self);
    size_t n = std::fread(buffer, 1, size * count, client->upload_);
    if (n == 0 && std::ferror(client->upload_)) {
        return CURL_READFUNC_ABORT;
    }
    return n;
}

bool CurlFtpClient::Perform(const std::string& fileName, std::string& error) {
    if (curl_ == nullptr) {
        const std::string why = CurlUnavailableReason();
        error = why.empty() ? "libcurl could not be initialised" : why;
        return false;
    }
    CurlUrl url(curl_url());
    std::string portText = std::to_string(login_.port);
    // Building the URL from parts lets libcurl validate the host and encode the file name, so
    // neither can smuggle a different server, user or path into the request.
    if (curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, login_.host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, ("/" + fileName).c_str(), CURLU_URLENCODE) !=
            CURLUE_OK) {
        error = "Invalid FTP server name or port: \"" + login_.host + "\" port " + portText;
        return false;
    }
    curl_easy_setopt(curl_, CURLOPT_CURLU, url.get());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl_, CURLOPT_USERNAME, login_.user.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, login_.password.c_str());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TRANSFERTEXT, 0L);
    // Names are relative to the folder chosen by ChangeDir; libcurl must not CWD on its own.
    curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // Use TLS when the server offers it, plain FTP otherwise.
    curl_easy_setopt(curl_, CURLOPT_USE_SSL,
                     static_cast<long>(tls_ ? CURLUSESSL_TRY : CURLUSESSL_NONE));
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, timeouts_.connectSeconds);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeouts_.responseSeconds);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, timeouts_.stallSeconds);
    curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &CurlFtpClient::DebugCallback);
    curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlFtpClient::ProgressCallback);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    errorBuffer_[0] = '\0';
    reply_.Clear();
    lastCommandReply_ = 0;
    lastReplyText_.clear();

    CURLcode rc = curl_easy_perform(curl_);
    lastResult_ = rc;
    curl_easy_setopt(curl_, CURLOPT_CURLU, nullptr);
    if (rc == CURLE_OK) {
        return true;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        error = "Transfer aborted";
    } else {
        error = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(rc);
        while (!error.empty() && error.back() == '\n') {
            error.pop_back();
        }
    }
    error = filter_.Filter(error);
    // After a failure libcurl keeps the control connection only when it is still usable.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
        socket == CURL_SOCKET_BAD) {
        connected_ = false;
    }
    return false;
}

bool CurlFtpClient::Connect(const FtpLogin& login, std::string& error) {
    if (abort_) {
        error = "Transfer aborted";
        return false;
    }
    if (connected_) {
        Disconnect();
    }
    ResetHandle();
    login_ = login;
    remoteDir_.clear();
    filter_ = SecretFilter();
    filter_.AddSecret(login.password);
    phase_ = Phase::Greeting;
    lastCommand_.clear();
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    tls_ = login.useTls;
    bool ok = Perform("", error);
    const bool tlsRefused = !ok && tls_ && IsTlsFailure(lastResult_);
    if (tlsRefused) {
        // Falling back to plain text here would hand the password to whoever broke the
        // certificate; plain FTP is the user's explicit choice.
        error = "TLS with " + login.host + " failed (" + error +
                "): the server's certificate cannot be trusted, nothing was sent. For plain "
                "FTP (password in clear) set FTPUseTLS=False in the settings";
    }
    if (!ok) {
        connected_ = false;
        Status(tlsRefused ? "[Error] " + error : "Connection failed: " + error);
        return false;
    }
    connected_ = true;
    Status("Connected.");
    return true;
}

namespace {

// The folder of a 257 reply: the text between the first double quote and the next single one
// ("" stands for a quote inside the name). Empty when the reply holds none.
std::string FolderOfPwdReply(const std::string& reply) {
    size_t start = reply.find('"');
    if (start == std::string::npos) {
        return "";
    }
    std::string folder;
    for (size_t i = start + 1; i < reply.size(); ++i) {
        if (reply[i] == '"') {
            if (i + 1 < reply.size() && reply[i + 1] == '"') {
                folder += '"';
                ++i;
                continue;
            }
            return folder;
        }
        folder += reply[i];
    }
    return "";
}

}  // namespace

bool CurlFtpClient::ChangeDir(const std::string& folder, std::string& error) {
    if (!connected_) {
        error = "Not connected";
        return false;
    }
    if (HasLineBreak(folder)) {
        // A line break would let the folder text add commands of its own.
        error = "The remote folder holds a line break";
        Status("CWD refused: " + error);
        return false;
    }
    // PWD after the CWD tells the folder's full path: files are then stored by full path, so
    // they land in this folder even when libcurl has to open a new connection on its own.
    CurlSlist quote;
    AppendLine(quote, "CWD " + folder);
    AppendLine(quote, "*PWD");
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, quote.get());
    cwdReply_ = 0;
    cwdReplyText_.clear();
    pwdReplyText_.clear();
    bool performed = Perform("", error);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    if (cwdReply_ == 200 || cwdReply_ == 250) {
        remoteDir_ = FolderOfPwdReply(pwdReplyText_);
        if (!remoteDir_.empty() && remoteDir_.front() != '/') {
            remoteDir_.clear();  // not a path we can build on: stay with relative names
        }
        return true;
    }
    if (performed || cwdReply_ != 0) {
        error = cwdReplyText_.empty() ? "no reply to CWD" : cwdReplyText_;
    }
    Status("CWD failed: " + error);
    return false;
}

std::string CurlFtpClient::RemotePath(const std::string& name) const {
    if (remoteDir_.empty()) {
        return name;
    }
    return remoteDir_ + (remoteDir_.back() == '/' ? "" : "/") + name;
}

bool CurlFtpClient::Quote(const std::vector<std::string>& commands, std::string& error) {
    CurlSlist quote;
    for (const std::string& command : commands) {
        if (!AppendLine(quote, command)) {
            error = "out of memory";
            return false;
        }
    }
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, quote.get());
    const bool ok = Perform("", error);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    return ok;
}

bool CurlFtpClient::Put(const std::string& localPath, const std::string& remoteName,
                        std::string& error) {
    if (!connected_) {
        error = "Not connected";
        return false;
    }
    if (HasLineBreak(remoteName)) {
        // The name goes on RNFR/RNTO lines as it stands.
        error = "The file name holds a line break";
        return false;
    }
    upload_ = std::fopen(localPath.c_str(), "rb");
    if (upload_ == nullptr) {
        error = "Cannot open " + localPath;
        return false;
    }
    // Only a regular file has a size to announce; -1 lets libcurl read until the end.
    const std::optional<platform::FileInfo> info = platform::GetFileInfo(localPath);
    const int64_t size =
        info && !info->IsDirectory() && !info->IsSpecial() ? static_cast<int64_t>(info->size) : -1;
    lastWork_ = -1;
    if (events_.workBegin) {
        events_.workBegin(size);
    }
    // The file is stored under a temporary name and renamed once it is complete, so a transfer
    // cut off half-way never leaves a partial archive under the name of a good one (nor
    // destroys the good one an earlier run left there).
    const std::string partPath = RemotePath(PartialName(remoteName));
    const std::string finalPath = RemotePath(remoteName);
    CurlSlist rename;
    AppendLine(rename, "RNFR " + partPath);
    AppendLine(rename, "RNTO " + finalPath);
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, rename.get());
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_APPEND, 0L);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlFtpClient::ReadCallback);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    bool ok = Perform(partPath, error);
    // The rename commands come only after a complete STOR.
    const bool stored = ok || lastCommand_ == "RNFR" || lastCommand_ == "RNTO";
    const bool renameRefused = !ok && lastCommand_ == "RNTO";
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, nullptr);
    std::fclose(upload_);
    upload_ = nullptr;
    partialKept_ = false;
    if (stored && !ok) {
        // The whole file is on the server under its partial name: it stays there (it may be
        // the only copy of this archive on the server) unless it can take its final name.
        const std::string refusal = lastReplyText_.empty() ? error : lastReplyText_;
        std::string outcome = "the complete new file stays as " + PartialName(remoteName) + ", " +
                              remoteName + " is left as it was";
        ok = renameRefused && !abort_ && RenameOntoExisting(remoteName, outcome);
        if (!ok) {
            partialKept_ = true;
            error = "stored as " + PartialName(remoteName) + " but not renamed to " + remoteName +
                    " (" + refusal + "): " + outcome;
        }
    }
    if (!ok) {
        Status("Transfer of " + remoteName + " failed: " + error);
        if (!stored && connected_ && !abort_) {
            RemovePartial(remoteName);
        } else if (!stored && abort_ && lastCommand_ == "STOR") {
            RemovePartialAfterStop(remoteName);
        }
        // Whatever broke, the next attempt starts with a fresh, logged-in connection.
        ResetHandle();
    }
    return ok;
}

bool CurlFtpClient::RenameOntoExisting(const std::string& remoteName, std::string& error) {
    // Some servers will not rename onto an existing file. The old file is moved aside, the new
    // one takes its name, and only then the old one goes: at every moment one complete copy
    // stands on the server, and the final name never holds anything but a whole archive.
    const std::string partial = PartialName(remoteName);
    const std::string aside = AsideName(remoteName);
    const std::string partPath = RemotePath(partial);
    const std::string finalPath = RemotePath(remoteName);
    const std::string asidePath = RemotePath(aside);
    std::string why;
    if (!Quote({"RNFR " + finalPath, "RNTO " + asidePath}, why)) {
        error =
            "the complete new file stays as " + partial + ", " + remoteName + " is left as it was";
        return false;
    }
    if (Quote({"RNFR " + partPath, "RNTO " + finalPath}, why)) {
        if (!Quote({"DELE " + asidePath}, why)) {
            Status("Could not remove the previous " + remoteName + ", kept as " + aside + ": " +
                   why);
        }
        return true;
    }
    // A refused command may cost the control connection; Quote logs in again on its own.
    if (Quote({"RNFR " + asidePath, "RNTO " + finalPath}, why)) {
        error =
            "the complete new file stays as " + partial + ", " + remoteName + " is left as it was";
    } else {
        error = "the complete new file stays as " + partial + ", the previous " + remoteName +
                " as " + aside;
    }
    return false;
}

void CurlFtpClient::RemovePartial(const std::string& remoteName) {
    if (!connected_ || HasLineBreak(remoteName)) {
        return;
    }
    // A server that does not allow deleting keeps the partial file; it never carries the
    // final name, so nothing mistakes it for a complete archive.
    std::string error;
    if (!Quote({"DELE " + RemotePath(PartialName(remoteName))}, error)) {
        Status("Could not remove the partial " + PartialName(remoteName) + ": " + error);
    }
}

void CurlFtpClient::RemovePartialAfterStop(const std::string& remoteName) {
    if (HasLineBreak(remoteName)) {
        return;
    }
    ResetHandle();
    cleaningUp_ = true;
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 2000L);
    std::string error;
    if (!Quote({"DELE " + RemotePath(PartialName(remoteName))}, error)) {
        Status("Could not remove the partial " + PartialName(remoteName) + ": " + error);
    }
    cleaningUp_ = false;
    ResetHandle();
}

std::string PartialName(const std::string& remoteName) {
    return remoteName + ".part";
}

std::string AsideName(const std::string& remoteName) {
    return remoteName + ".previous";
}

void CurlFtpClient::Disconnect() {
    if (connected_) {
        ResetHandle();
        Status("Disconnected.");
    }
    connected_ = false;
}

}  // namespace tarvelo::delivery
