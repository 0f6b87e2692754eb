/*
 * Gives the tests real files, processes and commands to work with, and cleans up after them.
 * Commands go through RunShell, with ShellQuote protecting the words put into them; the search for
 * installed programs is built on both. File helpers and TempDir throw when they cannot do their
 * work, whereas a failed command is reported through its exit code. Waiting on other processes is
 * done by polling a condition against a deadline.
 */
#include "support/test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace tarvelo::test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tarvelo-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, which then holds the folder's real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only files and folders behind: make everything writable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A folder gets its rights back before the increment enters it, so its contents can be
        // reached in turn.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& relative) const {
    return path_ + "/" + relative;
}

void WriteFile(const std::string& path, const std::string& content) {
    fs::path p(path);
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> OpenDescriptorTargets() {
    std::vector<std::string> targets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;  // the listing's own descriptor, gone by now
        const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
        if (!unreadable)
            targets.push_back(target.string());
    }
    return targets;
}

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (auto& c : out) {
        // The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes
        // with every library.
        c = static_cast<char>(gen() & 0xFF);
    }
    return out;
}

CommandResult RunShell(const std::string& command) {
    CommandResult result;
    // In a list of commands this applies to the last one only; group the list to capture the
    // stderr of all.
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t n;
    // Read to the end before pclose, or a command with much output would block on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    int status = pclose(pipe);
    // A shell ended by a signal gives 128 plus its number, so signal 9 reads as 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and opens them again: it's becomes
            // 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

bool HaveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0;
    }
    return RunShell("command -v " + ShellQuote(name) + " >/dev/null").exitCode == 0;
}

int EndedProcessId() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Until it is reaped, the ended child would still occupy its id.
    waitpid(child, &status, 0);
    return child;
}

std::string SystemPython() {
    return "/usr/bin/python3";
}

std::string SevenZipProgram() {
    if (HaveProgram("7zz")) {
        return "7zz";
    }
    if (HaveProgram("7z")) {
        return "7z";
    }
    return "";
}

std::string TestDataPath(const std::string& relative) {
    return std::string(TARVELO_TEST_DATA) + "/" + relative;
}

void ExpectZeroAsNobody(const std::function<int()>& check) {
    constexpr uid_t kNobody = 65534;
    // The switch happens in the child of EXPECT_EXIT, so the test program keeps its own user. The
    // group goes first, since the right to change it is lost with the user id. Exit code 3 means
    // the switch itself failed.
    EXPECT_EXIT(
        {
            if (setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0) {
                _exit(3);
            }
            _exit(check());
        },
        ::testing::ExitedWithCode(0), "");
}

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is checked before the deadline, so it is looked at once even with a limit of
    // 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace tarvelo::test
