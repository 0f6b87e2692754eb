// Starting an external archiver as a child process at a chosen priority and waiting for it.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace tarvelo::run {

struct ArchiverProcessResult {
    bool started = false;   // false: the program could not be started
    int exitCode = 0;       // 0 until the child has ended
    std::string errorText;  // why it could not be started
};

// The program is the command line's first blank-separated word, or, when the program path holds
// blanks and is not quoted, the longest run of leading words that names an existing file. Returns
// the command line with that program path quoted, so it splits the same way on every platform.
std::string QuoteProgramPath(const std::string& commandLine);

// Runs the command line in `workingFolder` (the child's current folder) at `priority` and waits
// for it. `keepWaiting` is called while the child runs; the child is never ended by it (a Stop
// during an external archiver lets it finish), it only gives the front end its turn.
ArchiverProcessResult RunArchiverProcess(const std::string& commandLine,
                                         const std::string& workingFolder,
                                         platform::PriorityClass priority,
                                         const std::function<void()>& whileWaiting);

}  // namespace tarvelo::run
