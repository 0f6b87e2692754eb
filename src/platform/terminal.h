// The terminal a command-line program talks through: whether a stream is one, input without
// echo, waiting for an answer, and the signals that ask the program to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tarvelo::platform {

// True when `stream` is connected to a terminal.
bool IsTerminal(std::FILE* stream);

// Turns off the echo of what is typed at standard input while it lives, when standard input is
// a terminal (a password being typed).
class HiddenInput {
  public:
    HiddenInput();
    ~HiddenInput();
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
    // False when standard input is no terminal or its echo could not be turned off.
    bool Active() const { return saved_ != nullptr; }

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

enum class InputWait { Ready, TimedOut, Interrupted };

// Waits up to `milliseconds` until standard input has something to read (or has ended).
// Interrupted: a signal arrived first.
InputWait WaitForStandardInput(int milliseconds);

// Reads what standard input holds, up to `size` bytes: the count, 0 at its end, -1 on an error.
int64_t ReadStandardInput(char* buffer, size_t size);

// Calls `handler` whenever the program is asked from outside to stop: Ctrl-C, a termination
// request, the terminal closing (SIGINT, SIGTERM, SIGHUP; a hang-up only when the program was not
// started with it ignored, as nohup does). It runs as a signal handler, so it may only do what is
// safe there, such as the two functions below.
using StopSignalHandler = void (*)(int);
void HandleStopSignals(StopSignalHandler handler);

// A write past the file size limit (ulimit -f) fails (EFBIG) like a write to a full disk,
// instead of ending the program at once with SIGXFSZ. Call it first thing in main.
void FailWritesPastFileSizeLimit();

// Writes to the standard error output at once, without buffering.
void WriteErrorOutputNow(const char* text, size_t size);

// Ends the program at once with `exitCode`, without running clean-up of any kind.
[[noreturn]] void ExitNow(int exitCode);

}  // namespace tarvelo::platform
