// Running a command line and collecting what it writes.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvelo::util {

// Raised by RunAndCapture when the command cannot be started.
class ECommandLineError : public std::runtime_error {
  public:
    ECommandLineError() : std::runtime_error("Could not execute command line!") {}
};

// Runs `commandLine` (split like a shell line: blanks, "double quotes") in the current folder
// with the caller's standard input, waits for it without limit and returns what it wrote to
// standard output and standard error, in the order received. The exit code is not checked.
// Throws ECommandLineError ("Could not execute command line!") when it cannot be started.
std::string RunAndCapture(const std::string& commandLine);

}  // namespace tarvelo::util
