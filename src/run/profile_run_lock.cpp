// ProfileRunLock: one run of a profile at a time, through a lock file per profile.
#include "run/profile_run_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/system_places.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

// FNV-1a: a stable name for a path, the same in every build of both programs.
uint64_t PathHash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string HourMinute(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

struct HolderNote {
    long long pid = 0;
    long long started = 0;
};

// The holder writes its note just after taking the lock: a file found empty is read again
// for a moment before the message does without it.
bool ReadHolderNote(const std::string& path, HolderNote& note) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line)) {
            std::istringstream fields(line);
            if (fields >> note.pid >> note.started && note.pid > 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

std::string ProfileLockFolder() {
    const std::string runtime = platform::ApplicationRuntimeFolder("tarvelo");
    return runtime.empty() ? platform::ApplicationStateFolder("tarvelo") : runtime;
}

std::string ProfileLockPath(const std::string& profilePath) {
    const std::string resolved = util::ResolvedPath(profilePath);
    // The profile's own name keeps the folder readable; the hash tells apart profiles of one
    // name in different folders.
    std::string name = std::filesystem::path(resolved).filename().string().substr(0, 100);
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(PathHash(resolved)));
    return ProfileLockFolder() + name + "-" + hash + ".lock";
}

ProfileRunLock::Outcome ProfileRunLock::Acquire(const std::string& profilePath, std::time_t started,
                                                std::string& message) {
    const std::string folder = ProfileLockFolder();
    const std::string path = ProfileLockPath(profilePath);
    auto notLocked = [&] {
        message = "Unable to lock profile " + profilePath + " against a second run at once (" +
                  path + ": " + std::strerror(errno) + ")";
        return Outcome::NotLocked;
    };
    if (!platform::FolderExists(folder) && !platform::ForceDirectories(folder)) {
        return notLocked();
    }
    switch (lock_.TryLock(path)) {
        case platform::FileLock::Outcome::Locked:
            break;
        case platform::FileLock::Outcome::HeldElsewhere: {
            HolderNote note;
            message = ReadHolderNote(path, note)
                          ? "Profile " + profilePath + " is being run by process " +
                                std::to_string(note.pid) + " since " +
                                HourMinute(static_cast<std::time_t>(note.started))
                          : "Profile " + profilePath + " is being run by another process";
            return Outcome::Busy;
        }
        case platform::FileLock::Outcome::Failed:
            return notLocked();
    }
    const std::string note = std::to_string(platform::CurrentProcessId()) + " " +
                             std::to_string(static_cast<long long>(started)) + "\n";
    if (!lock_.WriteNote(note)) {
        // The lock holds all the same; only the message of a second run lacks the details.
        message.clear();
    }
    return Outcome::Locked;
}

}  // namespace tarvelo::run
