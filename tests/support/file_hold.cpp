#include "support/file_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "support/test_support.h"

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
    // While an open by someone else waits, the lease reads as what it must be broken to.
    return fd_ >= 0 && WaitUntil([this] { return fcntl(fd_, F_GETLEASE) != F_WRLCK; }, seconds);
}

void FileHold::Release() {
    if (fd_ >= 0) {
        fcntl(fd_, F_SETLEASE, F_UNLCK);
        close(fd_);
        fd_ = -1;
    }
}

}  // namespace tarvelo::test
