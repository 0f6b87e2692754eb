// The pre-flight check of a profile: every check a run makes before archiving, without
// creating or changing anything.
#include "run/preflight_check.h"

#include <ctime>

#include "platform/platform.h"
#include "profile/file_name_rules.h"
#include "run/archive_password.h"
#include "run/external_archiver_setting.h"
#include "run/run_texts.h"
#include "run/source_emptying.h"
#include "util/date_time.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

// A folder that exists and is writable, or whose nearest existing parent is writable.
bool CanWriteInto(const std::string& folder) {
    std::string path = util::RemoveTrailingBackslash(folder);
    // Climbs to the nearest folder that exists: for "/backup/a/b" with just "/backup" present, it
    // tries "/backup/a" and stops at "/backup".
    while (!path.empty() && !platform::FolderExists(path)) {
        if (platform::FileExists(path)) {
            return false;  // a file stands where a folder should be
        }
        const size_t slash = path.find_last_of('/');
        // A slash at position 0 leaves the root, so "/data" becomes "/" and not an empty path. A
        // name without a slash becomes empty, which ends the loop.
        path = slash == std::string::npos || slash == 0 ? (slash == 0 ? "/" : "")
                                                        : path.substr(0, slash);
    }
    return platform::CanWriteInFolder(path);
}

// The server and the address are tested independently, so one enabled option can add two problems.
void CheckMail(bool enabled, const std::string& address, const Settings& settings,
               const char* serverMessage, const char* addressMessage,
               std::vector<std::string>& problems) {
    if (!enabled) {
        return;
    }
    if (settings.SMTPServer.empty() || settings.SMTPPort == 0 || settings.SMTPEMail.empty()) {
        problems.push_back(serverMessage);
    }
    if (address.empty()) {
        problems.push_back(addressMessage);
    }
}

}  // namespace

std::vector<std::string> PreflightCheck(const Profile& profile, const Settings& settings,
                                        system::ServiceManager* services,
                                        std::vector<std::string>* warnings) {
    std::vector<std::string> problems;
    const ProfileOptions& options = profile.Options;
    CheckMail(options.SendEMail, options.EMailAddress, settings,
              "E-mailing of the log file requires an SMTP server. Update your SMTP server "
              "settings in File|Preferences.",
              "E-mailing of the log file option requires an e-mail address.", problems);
    CheckMail(options.MailArchives, options.MailArchivesTo, settings,
              "E-mailing of archives requires an SMTP server. Update your SMTP server settings in "
              "File|Preferences.",
              "E-mailing of archives option requires an e-mail address.", problems);
    if (profile.Entries.empty()) {
        problems.push_back(
            "No folders have been selected. Select at least one folder before starting.");
    }
    const FileNameRules rules = FileNameRules::FromSettings(settings);
    const std::string rawStamp =
        util::FormatDateTime(settings.DateFormat, util::Now()).value_or("");
    const std::string stamp = ValidateFileName(rawStamp, rules.ReplaceInvalidCharacterWith);
    int active = 0;
    for (const FolderEntry& entry : profile.Entries) {
        const std::string name = entry.Folder.empty() ? "(no folder)" : entry.Folder;
        if (entry.ArchiveName.empty()) {
            problems.push_back("Missing archive name property, check and retry. (" + name + ")");
        }
        const std::string nameProblem = ControlCharacterProblem(
            entry.Folder,
            entry.ArchiveName + (options.AppendDateTime ? " " + rawStamp : std::string()),
            ReplaceDateToken(entry.DestinationFolder, stamp));
        if (!nameProblem.empty()) {
            problems.push_back(nameProblem);
        }
        if (entry.DestinationFolder.empty()) {
            problems.push_back("Missing destination folder property, check and retry. (" + name +
                               ")");
        } else if (nameProblem.empty()) {
            const std::string destination = ReplaceDateToken(entry.DestinationFolder, stamp);
            if (!CanWriteInto(destination)) {
                problems.push_back("Unable to create or write to folder \"" + destination + "\"");
            }
        }
        if (entry.Active) {
            ++active;
            if (!platform::FolderExists(entry.Folder)) {
                problems.push_back("Source folder does not exist: \"" + entry.Folder + "\"");
            } else if (!platform::CanReadFolder(entry.Folder)) {
                problems.push_back("Source folder cannot be read: \"" + entry.Folder + "\"");
            }
        }
    }
    if (options.EmptyFolders && warnings != nullptr) {
        for (const FolderEntry& source : profile.Entries) {
            if (!source.Active || !platform::FolderExists(source.Folder)) {
                continue;
            }
            for (const FolderEntry& entry : profile.Entries) {
                const std::string destination = ReplaceDateToken(entry.DestinationFolder, stamp);
                if (!destination.empty() && IsSameOrBelow(destination, source.Folder)) {
                    warnings->push_back("Destination \"" + destination +
                                        "\" is inside the source folder \"" + source.Folder +
                                        "\": emptying the source folders keeps it, with all it "
                                        "holds");
                }
            }
        }
    }
    if (!profile.Entries.empty() && active == 0) {
        problems.push_back("No folders have been activated, nothing to do.");
    }
    if (options.ArchiveFormat < kFormatBuiltInZip || options.ArchiveFormat > kFormatWinZip) {
        problems.push_back(kNoArchiverMessage);
    }
    const ExternalArchiverSetting archiver = ExternalArchiverFor(options, settings);
    if (archiver.external) {
        if (archiver.path.empty()) {
            problems.push_back(archiver.notConfiguredMessage);
        } else if (!platform::FileExists(archiver.path)) {
            problems.push_back(std::string(archiver.notFoundMessage) + " (" + archiver.path + ")");
        }
    }
    if (const std::string encryption = ResolveArchivePassword(options).problem;
        !encryption.empty()) {
        problems.push_back(encryption);
    }
    if (EncryptionNotApplied(options) && warnings != nullptr) {
        warnings->push_back(kEncryptionNotAppliedMessage);
    }
    if (options.UploadToFTP) {
        if (options.FTPServer.empty()) {
            problems.push_back("FTP upload requires an FTP server (FTPServer).");
        }
        if (options.FTPPort <= 0 || options.FTPPort > 65535) {
            problems.push_back("FTP upload requires a port from 1 to 65535 (FTPPort).");
        }
        if (options.FTPPassNotStored) {
            problems.push_back(kFTPPasswordNotStoredMessage);
        }
    }
    if ((options.SendEMail || options.MailArchives) && settings.SMTPAuthenticate &&
        settings.SMTPPasswordNotStored) {
        problems.push_back(kSMTPPasswordNotStoredMessage);
    }
    if (services != nullptr && !profile.StopServices.empty()) {
        if (!services->Available()) {
            const std::string reason = services->UnavailableReason();
            problems.push_back("Service control is not available here, services cannot be stopped" +
                               (reason.empty() ? std::string() : ": " + reason));
        } else {
            for (const std::string& name : profile.StopServices) {
                if (services->ServiceNameFromDisplayName(name).empty()) {
                    problems.push_back("Service not found: \"" + name + "\"");
                }
            }
        }
    }
    const std::string logFolder = settings.SaveLogs ? settings.LogFolder : DefaultLogFolder();
    if (!CanWriteInto(logFolder)) {
        problems.push_back("Unable to write log files into \"" + logFolder + "\"");
    }
    return problems;
}

}  // namespace tarvelo::run
