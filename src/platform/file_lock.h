// FileLock: an exclusive lock on a file that the system drops when its holder's process ends,
// however it ends (a crash or kill -9 included), so a lock is never left behind. The file
// exists only while it is held (or its holder was killed): Unlock removes it.
#pragma once

#include <string>

namespace tarvelo::platform {

class FileLock {
  public:
    enum class Outcome {
        Locked,         // this object holds the lock now
        HeldElsewhere,  // another open of the file (another process) holds it
        Failed,         // the file could not be created or locked (errno set)
    };

    FileLock() = default;
    ~FileLock() { Unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens `path` (created owner-only when missing, never through a symbolic link) and takes
    // the lock without waiting. The descriptor is not inherited by programs the holder starts:
    // an archiver or the program run after a backup must not keep the lock alive. A file that
    // its holder removed between our open and our lock is let go and the path opened again.
    Outcome TryLock(const std::string& path);
    bool Held() const { return fd_ >= 0; }
    // Replaces the file's contents with `text` (the holder's note to whoever finds it locked);
    // false (errno set) when it cannot.
    bool WriteNote(const std::string& text);
    // Removes the file, then lets go of the lock.
    void Unlock();

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace tarvelo::platform
