// RunDriver, validation: the checks made before a run starts, each with its message box.
#include <set>

#include "platform/platform.h"
#include "run/archiver_command_line.h"
#include "run/external_archiver_setting.h"
#include "run/run_driver.h"
#include "run/run_questions.h"
#include "run/run_texts.h"

namespace tarvelo::run {

void RunDriver::ShowCheckWarning(const std::string& message) {
    lastCheckMessage_ = message;
    host_.ShowWarning(message);
}

void RunDriver::ShowCheckError(const std::string& message) {
    lastCheckMessage_ = message;
    host_.ShowError(message);
}

StartResult RunDriver::CheckMailOption(bool enabled, const std::string& address, bool archives) {
    if (!enabled) {
        return StartResult::Ran;
    }
    if (settings_.SMTPServer.empty() || settings_.SMTPPort == 0 || settings_.SMTPEMail.empty()) {
        ShowCheckWarning(archives ? "E-mailing of archives requires an SMTP server. Update your "
                                    "SMTP server settings in File|Preferences."
                                  : "E-mailing of the log file requires an SMTP server. Update "
                                    "your SMTP server settings in File|Preferences.");
        return archives ? StartResult::ArchiveMailNeedsServer : StartResult::LogMailNeedsServer;
    }
    if (address.empty()) {
        ShowCheckWarning(archives ? "E-mailing of archives option requires an e-mail address."
                                  : "E-mailing of the log file option requires an e-mail address.");
        return archives ? StartResult::ArchiveMailNeedsAddress : StartResult::LogMailNeedsAddress;
    }
    return StartResult::Ran;
}

StartResult RunDriver::CheckExternalArchiver() {
    const ExternalArchiverSetting archiver = ExternalArchiverFor(profile_.Options, settings_);
    if (!archiver.external) {
        return StartResult::Ran;
    }
    if (archiver.path.empty()) {
        ShowCheckWarning(archiver.notConfiguredMessage);
        return StartResult::ArchiverNotConfigured;
    }
    if (!platform::FileExists(archiver.path)) {
        ShowCheckWarning(archiver.notFoundMessage);
        return StartResult::ArchiverNotFound;
    }
    return StartResult::Ran;
}

StartResult RunDriver::Validate() {
    validationNotes_.clear();
    const ProfileOptions& options = profile_.Options;
    StartResult mail = CheckMailOption(options.SendEMail, options.EMailAddress, false);
    if (mail == StartResult::Ran) {
        mail = CheckMailOption(options.MailArchives, options.MailArchivesTo, true);
    }
    if (mail != StartResult::Ran) {
        return mail;
    }
    std::vector<FolderEntry>& entries = profile_.Entries;
    if (entries.empty()) {
        ShowCheckWarning(
            "No folders have been selected. Select at least one folder before starting.");
        return StartResult::NoFolders;
    }
    for (const FolderEntry& entry : entries) {
        if (entry.ArchiveName.empty()) {
            ShowCheckWarning("Missing archive name property, check and retry.");
            return StartResult::MissingArchiveName;
        }
    }
    for (const FolderEntry& entry : entries) {
        if (entry.DestinationFolder.empty()) {
            ShowCheckWarning("Missing destination folder property, check and retry.");
            return StartResult::MissingDestination;
        }
    }
    // A profile without a usable archiver would run and archive nothing.
    if (options.ArchiveFormat < kFormatBuiltInZip || options.ArchiveFormat > kFormatWinZip) {
        ShowCheckWarning(kNoArchiverMessage);
        return StartResult::NoArchiveFormat;
    }

    // One stamp for the whole run: an archive's folder ("%date%") and its name never differ,
    // however long a question waits before the first archive.
    const std::string stamp = DateStamp();
    SetRunStamps(stamp);
    // Checked before any folder is made: such a name must not reach the disk or the log.
    for (const FolderEntry& entry : entries) {
        const std::string name =
            entry.ArchiveName + (options.AppendDateTime ? " " + stamp : std::string());
        const std::string problem =
            ControlCharacterProblem(entry.Folder, name, ExpandDestination(entry.DestinationFolder));
        if (!problem.empty()) {
            ShowCheckWarning(problem);
            return StartResult::ControlCharacterInName;
        }
    }
    for (const FolderEntry& entry : entries) {
        const std::string folder = ExpandDestination(entry.DestinationFolder);
        if (!platform::FolderExists(folder) && !platform::ForceDirectories(folder)) {
            ShowCheckError("Unable to create folder \"" + folder + "\"");
            return StartResult::DestinationNotCreated;
        }
    }
    incrementalCount_ = 0;
    for (size_t row = 0; row < entries.size(); ++row) {
        FolderEntry& entry = entries[row];
        std::string cleaned = ConvertFileName(entry.ArchiveName, nameRules_);
        if (cleaned != entry.ArchiveName) {
            entry.ArchiveName = std::move(cleaned);
            host_.ArchiveNameCleaned(row, entry.ArchiveName);
        }
        if (entry.Attributes == kIncrementalAttributes) {
            ++incrementalCount_;
        }
    }
    std::set<std::string> names;
    bool duplicate = false;
    for (const FolderEntry& entry : entries) {
        duplicate = duplicate || !names.insert(entry.ArchiveName).second;
    }
    if (duplicate && !profile_.Options.AlwaysSaveAbsolutePath) {
        ShowCheckWarning("Duplicate archive names found. Absolute paths option activated.");
        profile_.Options.AlwaysSaveAbsolutePath = true;
        host_.OptionAdjusted(AdjustedOption::AlwaysSaveAbsolutePath, true);
    }

    state_.ActiveCount = 0;
    state_.InactiveCount = 0;
    for (const FolderEntry& entry : entries) {
        ++(entry.Active ? state_.ActiveCount : state_.InactiveCount);
    }
    if (state_.ActiveCount == 0) {
        ShowCheckWarning("No folders have been activated, nothing to do.");
        return StartResult::NoActiveFolders;
    }
    if (state_.InactiveCount > 0) {
        const char* question =
            "Not all folders have been activated, are you sure you want to continue?";
        const bool answer = host_.AskYesNo(question, true);
        if (host_.AnswersByDefault()) {
            validationNotes_.push_back(DefaultAnswerNote(question, answer));
        }
        if (!answer) {
            return StartResult::InactiveFoldersDeclined;
        }
    }
    return CheckExternalArchiver();
}

}  // namespace tarvelo::run
