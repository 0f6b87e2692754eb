// Starting an external archiver as a child process at a chosen priority and waiting for it.
#include "run/process_runner.h"

#include <vector>

namespace tarvelo::run {

std::string QuoteProgramPath(const std::string& commandLine) {
    size_t start = commandLine.find_first_not_of(' ');
    if (start == std::string::npos || commandLine[start] == '"') {
        return commandLine;
    }
    // Candidate ends: every blank after the start, and the end of the text.
    std::vector<size_t> ends;
    for (size_t i = start; i < commandLine.size(); ++i) {
        if (commandLine[i] == ' ') {
            ends.push_back(i);
        }
    }
    ends.push_back(commandLine.size());
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        const std::string candidate = commandLine.substr(start, *it - start);
        if (candidate.find(' ') != std::string::npos && platform::FileExists(candidate)) {
            return "\"" + candidate + "\"" + commandLine.substr(*it);
        }
    }
    return commandLine;
}

ArchiverProcessResult RunArchiverProcess(const std::string& commandLine,
                                         const std::string& workingFolder,
                                         platform::PriorityClass priority,
                                         const std::function<void()>& whileWaiting) {
    platform::ProcessOptions options;
    options.commandLine = QuoteProgramPath(commandLine);
    options.workingFolder = workingFolder;
    options.priority = priority;
    const platform::ProcessResult child = platform::RunProcess(options, [&] {
        if (whileWaiting) {
            whileWaiting();
        }
        return true;
    });
    ArchiverProcessResult result;
    result.started = child.started;
    result.exitCode = child.started ? child.exitCode : 0;
    result.errorText = child.errorText;
    return result;
}

}  // namespace tarvelo::run
