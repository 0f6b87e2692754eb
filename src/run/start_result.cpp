// StartResult: what a front end shows next after the check that stopped a run.
#include "run/start_result.h"

#include "profile/profile_options.h"

namespace tarvelo::run {

// Turns the check that stopped a run into the screen to show next. The format matters for one
// result only: a WinZip run whose program is not found still leads to the Preferences. Results
// without a case, StopRequested for example, give None, and so does a newly added one until it
// gets its own.
StartFollowUp FollowUpFor(StartResult result, int archiveFormat) {
    switch (result) {
        case StartResult::LogMailNeedsAddress:
            return StartFollowUp::LogMailAddress;
        case StartResult::ArchiveMailNeedsAddress:
            return StartFollowUp::ArchiveMailAddress;
        case StartResult::NoFolders:
            return StartFollowUp::FolderSelection;
        case StartResult::ArchiverNotConfigured:
            return archiveFormat == kFormatWinZip ? StartFollowUp::None
                                                  : StartFollowUp::Preferences;
        case StartResult::ArchiverNotFound:
            return StartFollowUp::Preferences;
        default:
            return StartFollowUp::None;
    }
}

}  // namespace tarvelo::run
