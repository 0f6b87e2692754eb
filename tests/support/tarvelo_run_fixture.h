// A fixture for end-to-end runs of tarvelo-run: settings and profile files written by hand in
// a temporary folder, the program run on them, its stdout, stderr and log read back.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace tarvelo::test {

struct RunOutput {
    int exitCode = -1;
    std::string out;  // the run log as printed
    std::string err;  // boxes, questions, messages
};

class TarveloRunTest : public TempDirTest {
  protected:
    // `binary`: the tarvelo-run program under test (TARVELO_RUN_BIN of the test program).
    // The runs are unattended (no terminal): they would tell a failure to the desktop of
    // whoever runs the tests. They get a session bus that is not there, unless a test sets one.
    explicit TarveloRunTest(std::string binary) : binary_(std::move(binary)) {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvelo-test-bus", 1);
    }

    // Writes the settings file: LogFolder under the temporary folder, DateFormat "yyyy" (so log
    // names are predictable), plus `extraLines` ("Key=Value") in the Application section.
    void WriteSettings(const std::vector<std::string>& extraLines = {});
    // Writes a profile file with "[]" and the given "Key=Value" lines (CR LF ends).
    std::string WriteProfile(const std::string& name, const std::vector<std::string>& lines);
    // Runs tarvelo-run with --settings and `arguments` (already shell-quoted where needed);
    // stdin is empty.
    RunOutput Run(const std::string& arguments);
    // Words put before the program on Run's shell command line, such as "env HOME=/x" or
    // "setpriv --reuid=65534 ..." (already shell-quoted).
    void SetCommandPrefix(const std::string& prefix) { prefix_ = prefix; }

    // Starts tarvelo-run with --settings and `arguments` in the background, stdin empty,
    // stdout and stderr together into `outFile`. Returns the process id (-1 on failure).
    int Spawn(const std::vector<std::string>& arguments, const std::string& outFile);
    // Waits (up to 20 s) until `file` holds `text`.
    bool WaitForText(const std::string& file, const std::string& text);

    std::string SettingsPath() const { return tmp / "settings.kvs"; }
    std::string LogFolder() const { return tmp / "logs/"; }
    // The log file of a run completed in this year ("tarvelo yyyy.txt").
    std::string LogFilePath() const;
    const std::string& Binary() const { return binary_; }

  private:
    std::string binary_;
    std::string prefix_;
};

// "Key=Value" with the value quoted as the store writes text.
std::string TextKey(const std::string& key, const std::string& value);

// Entry keys of folder entry n.
std::vector<std::string> EntryKeys(int n, const std::string& folder, const std::string& archiveName,
                                   const std::string& destination,
                                   const std::string& fileMask = "*.*",
                                   const std::string& excludeMask = "",
                                   const std::string& attributes = "");

}  // namespace tarvelo::test
