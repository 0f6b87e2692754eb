#include "support/file_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace tarvelo::test {

FileHold::FileHold(const std::string& path) {
    // A broken lease signals its holder (SIGIO by default, which would end the test program);
    // the test looks at the lease's state instead.
    std::signal(SIGIO, SIG_IGN);
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_WRLCK) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

FileHold::~FileHold() {
    Release();
}

bool FileHold::WaitUntilOpened(int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (fd_ >= 0 && std::chrono::steady_clock::now() < until) {
        // While an open by someone else waits, the lease reads as what it must be broken to.
        if (fcntl(fd_, F_GETLEASE) != F_WRLCK) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void FileHold::Release() {
    if (fd_ >= 0) {
        fcntl(fd_, F_SETLEASE, F_UNLCK);
        close(fd_);
        fd_ = -1;
    }
}

}  // namespace tarvelo::test
