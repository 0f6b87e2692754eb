// RunState: the flags, counters and lists of one run, shared by its phases.
#include "run/run_state.h"

#include <algorithm>

namespace tarvelo::run {

// Records the archives a run has created and copies its flags and counters for display.
// AddCreatedArchive searches the whole list first, which keeps creation order and counts a path
// once. Neither method takes a lock.
void RunState::AddCreatedArchive(const std::string& path) {
    if (std::find(CreatedArchives.begin(), CreatedArchives.end(), path) == CreatedArchives.end()) {
        CreatedArchives.push_back(path);
    }
}

// A field added to RunProgress must be copied here too, or readers see its default value.
RunProgress RunState::Progress() const {
    RunProgress p;
    p.Running = Running;
    p.AbortRequested = AbortRequested;
    p.Verifying = Verifying;
    p.Uploading = Uploading;
    p.Mailing = Mailing;
    p.CompletionDone = CompletionDone;
    p.ErrorCount = ErrorCount;
    p.FtpErrorCount = FtpErrorCount;
    p.VerifyErrorCount = VerifyErrorCount;
    p.ActiveCount = ActiveCount;
    p.InactiveCount = InactiveCount;
    p.FolderNumber = FolderNumber;
    p.ItemNumber = ItemNumber;
    p.ItemTotal = ItemTotal;
    // Only the number of paths is passed on, so the copy holds no strings.
    p.CreatedArchiveCount = static_cast<int>(CreatedArchives.size());
    return p;
}

}  // namespace tarvelo::run
