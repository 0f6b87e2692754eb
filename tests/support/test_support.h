// Shared helpers for the test programs: temporary folders, files and running real tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvelo::test {

// A fresh folder under the system temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const;

  private:
    std::string path_;
};

// A test fixture that owns a TempDir.
class TempDirTest : public ::testing::Test {
  protected:
    TempDir tmp;
};

// Writes `content` to `path`, creating missing parent folders.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
// Deterministic pseudo-random bytes (same seed, same bytes).
std::string RandomBytes(size_t size, uint32_t seed);

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// What each open descriptor of this process refers to (its /proc/self/fd link); empty when the
// process has no descriptor left to look with.
std::vector<std::string> OpenDescriptorTargets();

// Runs a shell command (through /bin/sh -c) and captures its output.
CommandResult RunShell(const std::string& command);

// Quotes a string for /bin/sh.
std::string ShellQuote(const std::string& text);

// True when a program is on PATH (or an absolute path that exists).
bool HaveProgram(const std::string& name);

// The id of a process that has just ended (and was reaped): no process has it for now.
int EndedProcessId();

// Debian's own python3 (with the distribution's modules), never one that comes first on PATH.
std::string SystemPython();

// The 7-Zip program installed here: "7zz" or "7z", empty when neither is.
std::string SevenZipProgram();

// Path of a fixture under tests/data.
std::string TestDataPath(const std::string& relative);

// Runs `check` in a child process as the unprivileged user nobody (uid and gid 65534); the
// test fails unless it returns 0 there. Needs root to switch users.
void ExpectZeroAsNobody(const std::function<int()>& check);

// Waits until `condition` holds (what another process did: a file it wrote, a state it reached),
// looking again every few milliseconds, for at most `seconds`; returns whether it held. The limit
// only ends a wait for something that never comes: nothing is assumed to take "long enough".
bool WaitUntil(const std::function<bool()>& condition, int seconds = 30);

}  // namespace tarvelo::test
