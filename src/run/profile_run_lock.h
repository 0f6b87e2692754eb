// ProfileRunLock: one run of a profile at a time, whichever program starts it (tarvelo-run
// from a timer, the window, its command-line run): a lock file per profile that the system
// releases when the running process ends, so a crashed run never blocks the next.
#pragma once

#include <ctime>
#include <string>

#include "platform/file_lock.h"

namespace tarvelo::run {

class ProfileRunLock {
  public:
    enum class Outcome {
        Locked,     // this process runs the profile now
        Busy,       // another process runs it: the run must not start
        NotLocked,  // the lock file could not be made: the run goes on without it
    };

    // Takes the lock of the profile file `profilePath`, noting this process and `started`.
    // Busy sets `message` to "Profile X is being run by process N since HH:MM"; NotLocked to
    // why the lock could not be taken (naming the lock file).
    Outcome Acquire(const std::string& profilePath, std::time_t started, std::string& message);
    void Release() { lock_.Unlock(); }

  private:
    platform::FileLock lock_;
};

// Where the lock files are: $XDG_RUNTIME_DIR/tarvelo/, else the state folder (that of the
// logs by default).
std::string ProfileLockFolder();
// The lock file of a profile: one per file, however the path names it (links resolved).
std::string ProfileLockPath(const std::string& profilePath);

}  // namespace tarvelo::run
