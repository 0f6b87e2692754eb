// Child processes on POSIX: posix_spawn with an optional pipe for stdout+stderr, a working
// folder, a priority class, and a wait that can be cancelled through a callback.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/priority.h"

extern char** environ;

namespace tarvelo::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMilliseconds = 50;
constexpr auto kKillGrace = std::chrono::seconds(5);

// Owns the spawn attribute objects for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Reads what the pipe holds right now; closes it (fd = -1) at end of file.
void DrainPipe(int& fd, std::string& output) {
    char buffer[4096];
    while (fd >= 0) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return;
        }
        close(fd);
        fd = -1;
    }
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

// Prepares the spawn; false with an error text when the options cannot be honoured.
bool Prepare(const ProcessOptions& options, SpawnSetup& setup, int pipeWrite, bool ownGroup,
             std::string& errorText) {
    if (!options.inheritStdin) {
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (pipeWrite >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, pipeWrite, 1);
        posix_spawn_file_actions_adddup2(&setup.actions, pipeWrite, 2);
    }
    if (!options.workingFolder.empty()) {
        if (!FolderExists(options.workingFolder)) {
            errorText = "The working folder \"" + options.workingFolder + "\" does not exist.";
            return false;
        }
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.c_str());
    }
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    // Ignored signals survive exec; the child starts with every signal at its default.
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    if (ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    posix_spawnattr_setflags(&setup.attributes, flags);
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool inQuotes = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            current += '"';
            inArgument = true;
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            inArgument = true;  // "" is an empty argument
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        args.push_back(current);
    }
    return args;
}

ProcessResult RunProcess(const ProcessOptions& options, const std::function<bool()>& keepWaiting) {
    ProcessResult result;
    std::vector<std::string> args =
        options.arguments.empty() ? SplitCommandLine(options.commandLine) : options.arguments;
    if (args.empty() || args[0].empty()) {
        result.errorText = "The command line is empty.";
        return result;
    }
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.errorText = std::string("Could not create a pipe: ") + strerror(errno);
        return result;
    }
    // A child in its own process group can be stopped with everything it started; one that
    // shares our terminal input stays in ours so it can read it.
    const bool ownGroup = !options.inheritStdin;
    pid_t pid = -1;
    int error = -1;
    {
        SpawnSetup setup;
        if (Prepare(options, setup, pipeFds[1], ownGroup, result.errorText)) {
            error = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                                 environ);
        }
    }
    if (pipeFds[1] >= 0) {
        close(pipeFds[1]);
    }
    if (error != 0) {
        if (pipeFds[0] >= 0) {
            close(pipeFds[0]);
        }
        if (error > 0) {
            result.errorText = "Could not start \"" + args[0] + "\": " + strerror(error);
        }
        return result;
    }
    result.started = true;
    // Spawn attributes cannot carry SCHED_IDLE or a nice value, so the class is applied right
    // after the start, long before the child's own start-up is over; a refusal is ignored.
    posix::ApplyPriority(pid, options.priority);

    int readFd = pipeFds[0];
    if (readFd >= 0) {
        fcntl(readFd, F_SETFL, fcntl(readFd, F_GETFL) | O_NONBLOCK);
    }
    // A process descriptor wakes the wait the moment the child ends.
    int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    auto signalChild = [&](int sig) { kill(ownGroup ? -pid : pid, sig); };

    bool cancelled = false;
    bool killed = false;
    Clock::time_point killAt{};
    Clock::time_point nextCheck = Clock::now();
    int status = 0;
    bool reaped = false;
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        if (readFd >= 0) {
            fds[count++] = {readFd, POLLIN, 0};
        }
        if (pidFd >= 0) {
            fds[count++] = {pidFd, POLLIN, 0};
        }
        poll(fds, count, kPollMilliseconds);
        DrainPipe(readFd, result.output);
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            reaped = true;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;  // reaped elsewhere: the exit code is unknown
        }
        Clock::time_point now = Clock::now();
        if (!cancelled && keepWaiting && now >= nextCheck) {
            nextCheck = now + std::chrono::milliseconds(kPollMilliseconds);
            if (!keepWaiting()) {
                cancelled = true;
                killAt = now + kKillGrace;
                signalChild(SIGTERM);
            }
        } else if (cancelled && !killed && now >= killAt) {
            killed = true;
            signalChild(SIGKILL);
        }
    }
    // What is left now; programs the child started and that still hold the pipe are not awaited.
    DrainPipe(readFd, result.output);
    if (readFd >= 0) {
        close(readFd);
    }
    if (pidFd >= 0) {
        close(pidFd);
    }
    result.exitCode = reaped ? ExitCodeOf(status) : -1;
    return result;
}

ProcessResult OpenDetached(const std::string& target, const std::string& parameters) {
    // setsid -f starts it in a session of its own and returns at once: it neither waits for
    // this process nor ends with it.
    ProcessOptions options;
    options.arguments = {"setsid", "-f"};
    if (!IsExecutableFile(target)) {
        options.arguments.push_back("xdg-open");
    }
    options.arguments.push_back(target);
    for (std::string& argument : SplitCommandLine(parameters)) {
        options.arguments.push_back(std::move(argument));
    }
    return RunProcess(options);
}

int64_t CurrentProcessId() {
    return static_cast<int64_t>(getpid());
}

}  // namespace tarvelo::platform
