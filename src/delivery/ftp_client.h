// The FTP client the upload talks to: connect with login, change folder, store, abort.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "delivery/transfer_timeouts.h"

namespace tarvelo::delivery {

struct FtpLogin {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    // TLS when the server offers it (a certificate that cannot be trusted fails the connect);
    // false: plain FTP.
    bool useTls = true;
};

// Events fire on the thread that runs the operation. Texts never hold a password.
struct FtpClientEvents {
    std::function<void(const std::string&)> status;             // connection states, failures
    std::function<void(const std::string&)> bannerBeforeLogin;  // the server's greeting
    std::function<void(const std::string&)> bannerAfterLogin;   // the reply to the login
    std::function<void(int64_t)> workBegin;                     // size of the file being stored
    std::function<void(int64_t)> work;                          // bytes stored so far
};

// The temporary name a file is stored under until its transfer is complete.
std::string PartialName(const std::string& remoteName);
// The name an existing file is moved to while a new one takes its place (for servers that will
// not rename onto an existing file).
std::string AsideName(const std::string& remoteName);

class FtpClient {
  public:
    virtual ~FtpClient() = default;

    virtual void SetEvents(FtpClientEvents events) = 0;
    virtual void SetTimeouts(const TransferTimeouts& timeouts) = 0;

    // Opens the control connection and logs in; every transfer is binary. On failure returns
    // false and says why in `error`.
    virtual bool Connect(const FtpLogin& login, std::string& error) = 0;
    // True while the control connection is open.
    virtual bool Connected() const = 0;
    // Sends "CWD " and the folder as it stands; only replies 200 and 250 count as success.
    virtual bool ChangeDir(const std::string& folder, std::string& error) = 0;
    // Stores a local file under `remoteName` in the current folder, replacing (not appending).
    // The data goes to PartialName(remoteName) first and is renamed when complete, so a file
    // under `remoteName` is always whole; after a failure the partial file is removed while the
    // connection allows it.
    virtual bool Put(const std::string& localPath, const std::string& remoteName,
                     std::string& error) = 0;
    // After a failed Put: the file arrived whole but the server would not give it its final
    // name, so it stays under PartialName (the file it was to replace is kept as it was).
    // Sending it again would not help, and removing it would lose the new copy.
    virtual bool PartialKept() const = 0;
    // Removes the partial file a failed Put of `remoteName` left behind (errors only reported
    // through the status event).
    virtual void RemovePartial(const std::string& remoteName) = 0;
    // Ends a transfer in progress from any thread: the Put (or Connect) under way fails soon
    // after. The abort holds for every later operation until ResetAbort, so a Stop that comes
    // just before an operation begins is not lost.
    virtual void Abort() = 0;
    virtual void ResetAbort() = 0;
    // Closes the control connection (logging out when it is still open).
    virtual void Disconnect() = 0;
};

}  // namespace tarvelo::delivery
