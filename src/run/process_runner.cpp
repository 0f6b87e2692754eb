// Starting an external archiver as a child process at a chosen priority and waiting for it.
#include "run/process_runner.h"

namespace tarvelo::run {

// Hands the caller's keepWaiting to platform::RunProcess as its wait callback and gathers the
// outcome, with an exit code of 0 when the child never started.
ArchiverProcessResult RunArchiverProcess(const std::vector<std::string>& arguments,
                                         const std::string& workingFolder,
                                         platform::PriorityClass priority,
                                         const std::function<bool()>& keepWaiting) {
    platform::ProcessOptions options;
    options.arguments = arguments;
    options.workingFolder = workingFolder;
    options.priority = priority;
    ArchiverProcessResult result;
    const platform::ProcessResult child = platform::RunProcess(options, [&] {
        // An empty keepWaiting never ends the child. Once it has returned false, stopped stays
        // true and later calls answer false too.
        if (keepWaiting && !keepWaiting()) {
            result.stopped = true;
        }
        return !result.stopped;
    });
    result.started = child.started;
    result.exitCode = child.started ? child.exitCode : 0;
    result.errorText = child.errorText;
    return result;
}

}  // namespace tarvelo::run
