// The option pages' enable rules and the copy of a saved FTP site into the profile.
#include "profile/option_page_rules.h"

namespace tarvelo {

OptionEnables EnablesFor(const ProfileOptions& o) {
    OptionEnables e;
    const bool builtIn = o.ArchiveFormat == kFormatBuiltInZip;
    const bool external = o.ArchiveFormat > kFormatBuiltInZip && o.ArchiveFormat <= kFormatWinZip;
    e.CompressionLevel = o.CompressionLevelEnabled();
    e.StoreEmptyFolders = builtIn;
    e.VerifyArchives = builtIn;
    e.MinimizeExternalArchiver = external;
    e.DeleteFolders = o.EmptyFolders;
    e.DeleteOnlyIfSuccessful = o.EmptyFolders;
    e.ExecuteDetails = !o.ExecuteAfterComplete.empty();
    e.EMailAddress = o.SendEMail;
    e.MailArchivesTo = o.MailArchives;
    e.FTPFields = o.UploadToFTP;
    return e;
}

void ApplyFtpSite(ProfileOptions& options, const FtpSite& site) {
    options.FTPServer = site.host;
    options.FTPPort = site.port;
    options.FTPUser = site.username;
    options.FTPPass = site.password;
    options.FTPPassNotStored = false;
    options.FTPFolder = site.remotedir;
}

}  // namespace tarvelo
