// The terminal on POSIX: isatty, termios, poll on standard input, sigaction.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelo::platform {

bool IsTerminal(std::FILE* stream) {
    return stream != nullptr && isatty(fileno(stream)) != 0;
}

struct HiddenInput::Saved {
    termios settings{};
};

HiddenInput::HiddenInput() {
    auto saved = std::make_unique<Saved>();
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved->settings) == 0) {
        termios quiet = saved->settings;
        // Only ECHO is cleared; line editing and Ctrl-C stay as they were set before.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0) {
            // Kept only after the change succeeded, so a null saved_ means there is nothing to
            // restore.
            saved_ = std::move(saved);
        }
    }
}

HiddenInput::~HiddenInput() {
    if (saved_) {
        // TCSAFLUSH also discards typed input not yet read.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_->settings);
    }
}

InputWait WaitForStandardInput(int milliseconds) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&fd, 1, milliseconds);
    if (ready < 0 && errno == EINTR) {
        return InputWait::Interrupted;
    }
    // End of input makes poll return 1 too, so it counts as Ready and the read then gives 0; a
    // poll error other than EINTR comes out as TimedOut.
    return ready > 0 ? InputWait::Ready : InputWait::TimedOut;
}

int64_t ReadStandardInput(char* buffer, size_t size) {
    return read(STDIN_FILENO, buffer, size);
}

void HandleStopSignals(StopSignalHandler handler) {
    // Zeroed flags leave out SA_RESTART, so a blocked read fails with EINTR once the handler
    // returns.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Started with hang-ups ignored (nohup, a scheduler), the program goes on ignoring them.
    struct sigaction inherited {};
    if (sigaction(SIGHUP, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
}

void FailWritesPastFileSizeLimit() {
    // Ignoring survives exec; RunProcess sets its children's signals back to default.
    signal(SIGXFSZ, SIG_IGN);
}

void WriteErrorOutputNow(const char* text, size_t size) {
    // Unlike stdio, write may be called in a signal handler.
    const ssize_t ignored = write(STDERR_FILENO, text, size);
    (void)ignored;  // nothing left to tell a failure to
}

void ExitNow(int exitCode) {
    _exit(exitCode);
}

}  // namespace tarvelo::platform
