// Starting an external archiver as a child process at a chosen priority and waiting for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::run {

struct ArchiverProcessResult {
    bool started = false;   // false: the program could not be started
    bool stopped = false;   // ended because `keepWaiting` said so
    int exitCode = 0;       // 0 until the child has ended
    std::string errorText;  // why it could not be started
};

// Runs the program (`arguments[0]`) with its arguments, each passed as it is, in
// `workingFolder` (the child's current folder) at `priority`, and waits for it. `keepWaiting` is
// called while the child runs; when it returns false (a Stop) the child and everything it
// started are ended: asked first, forced after a few seconds.
ArchiverProcessResult RunArchiverProcess(const std::vector<std::string>& arguments,
                                         const std::string& workingFolder,
                                         platform::PriorityClass priority,
                                         const std::function<bool()>& keepWaiting);

}  // namespace tarvelo::run
