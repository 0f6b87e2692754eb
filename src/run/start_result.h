// StartResult: what became of a Start of the run driver, naming the check that stopped it, and
// what a front end shows next after that check.
#pragma once

namespace tarvelo::run {

enum class StartResult {
    Ran,            // every check passed and the run went through to its completion
    StopRequested,  // a run was already under way: the call was the Stop command
    // The checks made before a run, in the order they are made.
    ProfileInUse,            // another process is running the same profile file
    LogMailNeedsServer,      // log e-mail without SMTP server, port or sender
    LogMailNeedsAddress,     // log e-mail without an address
    ArchiveMailNeedsServer,  // archive e-mail without SMTP server, port or sender
    ArchiveMailNeedsAddress,
    NoFolders,               // the folder list is empty
    MissingArchiveName,      // an entry without archive name
    MissingDestination,      // an entry without destination folder
    NoArchiveFormat,         // no usable archiver selected
    ControlCharacterInName,  // an archive name or destination holds a control character
    DestinationNotCreated,
    NoActiveFolders,
    InactiveFoldersDeclined,  // "Not all folders have been activated..." answered No
    ArchiverNotConfigured,    // the external archiver's path setting is empty
    ArchiverNotFound,         // the external archiver's program does not exist
};

// Where a front end takes the user after a check stopped the run.
enum class StartFollowUp {
    None,
    LogMailAddress,      // the options view on the E-mail page, focus in the log address
    ArchiveMailAddress,  // the same, focus in the archive address
    FolderSelection,     // the folder selection view, focus in the explorer's folder tree
    Preferences,         // the Preferences dialog
};

// `archiveFormat` is the profile's archive format: a WinZip path that is not configured only
// shows its warning, every other archiver check opens the Preferences.
StartFollowUp FollowUpFor(StartResult result, int archiveFormat);

}  // namespace tarvelo::run
