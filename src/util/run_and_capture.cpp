// Running a command line and collecting what it writes.
#include "util/run_and_capture.h"

#include "platform/platform.h"

namespace tarvelo::util {

std::string RunAndCapture(const std::string& commandLine) {
    platform::ProcessOptions options;
    options.commandLine = commandLine;
    options.captureOutput = true;
    options.inheritStdin = true;
    platform::ProcessResult result = platform::RunProcess(options);
    if (!result.started) {
        throw ECommandLineError();
    }
    return result.output;
}

}  // namespace tarvelo::util
