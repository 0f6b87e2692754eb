// What the option pages compute from the profile-wide options: which controls can be used, and
// the fields a saved FTP site puts into a profile.
#pragma once

#include "profile/ftp_site_table.h"
#include "profile/profile_options.h"

namespace tarvelo {

// Whether each control that depends on another option is usable. A control that is not usable
// keeps its value: it only has no effect until the option it depends on is set again.
struct OptionEnables {
    bool CompressionLevel = false;          // the built-in ZIP writer only
    bool StoreEmptyFolders = false;         // the built-in ZIP writer only
    bool VerifyArchives = false;            // the built-in ZIP writer only
    bool MinimizeExternalArchiver = false;  // an external archiver only
    bool DeleteFolders = false;             // together with emptying the folders
    bool DeleteOnlyIfSuccessful = false;    // together with emptying the folders
    bool ExecuteDetails = false;  // parameters and "only if successful": a program is named
    bool EMailAddress = false;    // the log is e-mailed
    bool MailArchivesTo = false;  // the archives are e-mailed
    bool FTPFields = false;       // the archives are uploaded

    bool operator==(const OptionEnables&) const = default;
};

OptionEnables EnablesFor(const ProfileOptions& options);

// Copies the server, port, user, password and remote folder of `site` into `options`, an empty
// folder included; the upload switch is left as it is.
void ApplyFtpSite(ProfileOptions& options, const FtpSite& site);

}  // namespace tarvelo
