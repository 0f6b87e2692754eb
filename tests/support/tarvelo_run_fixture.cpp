// A fixture for end-to-end runs of tarvelo-run: settings and profile files written by hand in
// a temporary folder, the program run on them, its stdout, stderr and log read back.
#include "support/tarvelo_run_fixture.h"

#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

// Handed to posix_spawn, so a spawned run also gets the bus address that the fixture's constructor
// put into the environment.
extern char** environ;

namespace tarvelo::test {

// The value is not escaped in any way; it is written as given between the quotes.
std::string TextKey(const std::string& key, const std::string& value) {
    return key + "=\"" + value + "\"";
}

// The entry number is appended to each key and the folder gets a closing bar: entry 1 for /src
// starts with Folder1="/src|".
std::vector<std::string> EntryKeys(int n, const std::string& folder, const std::string& archiveName,
                                   const std::string& destination, const std::string& fileMask,
                                   const std::string& excludeMask, const std::string& attributes) {
    const std::string i = std::to_string(n);
    return {TextKey("Folder" + i, folder + "|"),           TextKey("ArchiveName" + i, archiveName),
            TextKey("DestinationFolder" + i, destination), TextKey("FileMask" + i, fileMask),
            TextKey("ExcludeMask" + i, excludeMask),       TextKey("Attributes" + i, attributes)};
}

// Replaces the whole file. Run and Spawn call it without extra lines only when no settings file
// exists, so settings a test writes beforehand are kept.
void TarveloRunTest::WriteSettings(const std::vector<std::string>& extraLines) {
    std::string text = "[Application]\r\n";
    std::vector<std::string> lines = {TextKey("LogFolder", LogFolder()),
                                      TextKey("DateFormat", "yyyy")};
    lines.insert(lines.end(), extraLines.begin(), extraLines.end());
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    std::filesystem::create_directories(LogFolder());
    WriteFile(SettingsPath(), text);
}

std::string TarveloRunTest::WriteProfile(const std::string& name,
                                         const std::vector<std::string>& lines) {
    std::string text = "[]\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    const std::string path = tmp / name;
    WriteFile(path, text);
    return path;
}

RunOutput TarveloRunTest::Run(const std::string& arguments) {
    if (!std::filesystem::exists(SettingsPath())) {
        WriteSettings();
    }
    const std::string errFile = tmp / "stderr.txt";
    // The parentheses matter: RunShell appends 2>&1, which then applies to the subshell, while the
    // program's stderr still goes to its own file. Without them the later redirection would win
    // and mix the boxes and questions into the printed log.
    const CommandResult result =
        RunShell("(" + prefix_ + (prefix_.empty() ? "" : " ") + ShellQuote(binary_) +
                 " --settings " + ShellQuote(SettingsPath()) + " " + arguments + " </dev/null 2>" +
                 ShellQuote(errFile) + ")");
    RunOutput output;
    output.exitCode = result.exitCode;
    output.out = result.output;
    output.err = std::filesystem::exists(errFile) ? ReadFile(errFile) : "";
    return output;
}

// Starts the program without a shell, so the id returned is the program's own and a signal sent to
// it arrives there. Arguments are therefore passed unquoted, and the command prefix is not used.
// The caller has to wait for the process.
int TarveloRunTest::Spawn(const std::vector<std::string>& arguments, const std::string& outFile) {
    if (!std::filesystem::exists(SettingsPath())) {
        WriteSettings();
    }
    std::vector<std::string> all = {binary_, "--settings", SettingsPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Must follow the opening of descriptor 1. Sharing one open file means sharing its position,
    // so stdout and stderr add to each other instead of overwriting.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : all) {
        // These point into the strings of `all`, which must neither change nor go away before the
        // spawn.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns an error number, not -1, so anything but 0 is a failure.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool TarveloRunTest::WaitForText(const std::string& file, const std::string& text) {
    return WaitUntil(
        [&] {
            // The existence check comes first because ReadFile throws on a file that is not there
            // yet.
            return std::filesystem::exists(file) && ReadFile(file).find(text) != std::string::npos;
        },
        20);
}

std::string TarveloRunTest::LogFilePath() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900, so 127 gives "tarvelo 2027.txt". This matches the "yyyy" date
    // format set in WriteSettings; the folder already ends in a slash.
    return LogFolder() + "tarvelo " + std::to_string(local.tm_year + 1900) + ".txt";
}

}  // namespace tarvelo::test
