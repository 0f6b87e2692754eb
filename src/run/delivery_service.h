// DeliveryService: e-mail and FTP as the run calls them; implemented by the delivery layer.
#pragma once

#include <string>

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

// Every call runs on the run's thread and returns when its transfer has ended. The Abort calls
// come from any thread (the Stop command) and make the transfer in progress end soon.
class DeliveryService {
  public:
    virtual ~DeliveryService() = default;

    // E-mails each archive of state.CreatedArchives, one message each, to the profile's
    // MailArchivesTo address; sets state.Mailing while it works.
    virtual void EMailArchives(DeliveryRun& run) = 0;
    // E-mails the run log (`logText`) to the profile's EMailAddress. True when it was sent.
    virtual bool MailLog(DeliveryRun& run, const std::string& logText) = 0;
    virtual void AbortMail() = 0;

    // Connects and logs in with the profile's FTP options. True on success.
    virtual bool ConnectToFTPServer(DeliveryRun& run) = 0;
    // Changes to the profile's remote folder. True on success.
    virtual bool ChangeFTPDirectory(DeliveryRun& run) = 0;
    // Uploads the first path of state.CreatedArchives and removes it from the list.
    virtual void UploadNextFile(DeliveryRun& run) = 0;
    virtual bool FTPConnected() = 0;
    virtual void DisconnectFTP() = 0;
    virtual void AbortFTPTransfer() = 0;
};

}  // namespace tarvelo::run
