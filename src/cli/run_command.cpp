// The profile modes of tarvelo-run: run a profile, "addtree", "e", --check, --help, --version.
#include "cli/run_command.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "cli/delivery_factory.h"
#include "cli/terminal_host.h"
#include "folderlist/folder_adding.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "profile/command_line.h"
#include "profile/profile_file.h"
#include "profile/settings.h"
#include "run/preflight_check.h"
#include "run/run_driver.h"
#include "run/run_notice.h"
#include "run/run_status.h"
#include "system/systemd_service_manager.h"
#include "util/ascii_case.h"

#ifndef TARVELO_VERSION
// Turns one command line into a profile run, a check, a status report or a printed text, and the
// outcome into an exit code. Options are parsed first, then the settings are loaded, then the
// remaining words are resolved into a profile that is read from a file or built in memory for
// addtree. Checking and running share that path; the status report branches off before it. A run
// publishes its driver in a process-wide pointer, which is how the signal handler can ask it to
// stop.
#define TARVELO_VERSION "0.0.0"
#endif

namespace tarvelo::cli {

namespace {

// The initial values stand for "not given". That is why threads starts at -1: 0 is a real answer
// there, one thread per core. maxAgeDays can use 0 because ParseOptions refuses a limit below 1.
struct Options {
    std::string settingsFile;
    AnswerMode answers = AnswerMode::Countdown;
    bool check = false;
    bool listFiles = false;  // with --check: what each archive would take
    bool status = false;
    int maxAgeDays = 0;  // 0: as the profile says
    bool help = false;
    bool version = false;
    int threads = -1;  // -1: as the settings say
    // The words that are not options, in the order given: a profile file, or a command word
    // followed by its parameters, such as addtree and /folder:DIR.
    std::vector<std::string> positional;
};

// The driver the signal handler may stop; not owned. RunProfile sets it just before it starts the
// driver and clears it as soon as Start returns, so the handler never reaches a driver that has
// been destroyed.
std::atomic<run::RunDriver*> activeDriver{nullptr};
// Signals handled so far. It is atomic, like the pointer above, because the handler can interrupt
// the program at any point, and nothing sets it back to 0.
std::atomic<int> interrupts{0};

// First Ctrl-C, SIGTERM or SIGHUP: the Stop command; the second ends the program at once,
// removing the temporary archive being written.
extern "C" void OnInterrupt(int) {
    // fetch_add returns the count before the increase: the first signal reads 0 and goes on to the
    // polite stop, the second reads 1 and ends here. The count does not tell signals apart, so a
    // Ctrl-C followed by a SIGTERM also ends the program.
    if (interrupts.fetch_add(1) > 0) {
        platform::RemoveTrackedTempFiles();
        platform::ExitNow(kExitInterrupted);
    }
    // A fixed text whose length is known in advance, so nothing has to be formatted or allocated
    // inside a signal handler. The - 1 leaves out the terminating null character.
    static const char note[] = "\nStopping after the current step (Ctrl-C again ends at once)\n";
    platform::WriteErrorOutputNow(note, sizeof note - 1);
    TerminalHost::NoteInterrupt();
    // Null when no run is under way. The pointer is loaded once, so the test and the call use the
    // same value even if RunProfile's own store comes close to the signal.
    if (run::RunDriver* driver = activeDriver.load()) {
        driver->RequestStop();
    }
}

void InstallInterruptHandler() {
    platform::HandleStopSignals(OnInterrupt);
}

// Accepts one to four decimal digits and nothing else, so signs, blanks and units are refused. The
// length limit caps the value at 9999, which means std::stoi can neither overflow nor throw. "007"
// gives 7; "-1", "12x" and "10000" return false and leave the output as it was. It serves
// --max-age as well as --threads.
bool ParseSmallNumber(const std::string& text, int& threads) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    threads = std::stoi(text);
    return true;
}

// Walks the arguments once, filling options as it goes, and stops at the first error with a
// message for the caller to print. Options and positional words may be mixed in any order. Where
// an option is repeated, or --yes, --no and --defaults are combined, the last one wins.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--settings") {
            if (i + 1 >= arguments.size()) {
                error = "--settings needs a file name";
                return false;
            }
            // The increment steps over the value, so the loop does not look at it again as an
            // option or a positional word. The next argument is taken as it stands, even when it
            // begins with a dash.
            options.settingsFile = arguments[++i];
        } else if (a.rfind("--settings=", 0) == 0) {
            // 11 is the length of "--settings=", so what remains is the file name; the 10 used for
            // "--threads=" and "--max-age=" below works the same way.
            options.settingsFile = a.substr(11);
        } else if (a == "--threads" || a.rfind("--threads=", 0) == 0) {
            std::string value;
            if (a == "--threads") {
                if (i + 1 >= arguments.size()) {
                    error = "--threads needs a number";
                    return false;
                }
                value = arguments[++i];
            } else {
                value = a.substr(10);
            }
            if (!ParseSmallNumber(value, options.threads)) {
                error = "--threads needs a number from 0 (one per core) up, not \"" + value + "\"";
                return false;
            }
        } else if (a == "--yes") {
            options.answers = AnswerMode::Yes;
        } else if (a == "--no") {
            options.answers = AnswerMode::No;
        } else if (a == "--defaults") {
            options.answers = AnswerMode::Defaults;
        } else if (a == "--check") {
            options.check = true;
        } else if (a == "--list-files") {
            options.listFiles = true;
        } else if (a == "--status") {
            options.status = true;
        } else if (a == "--max-age" || a.rfind("--max-age=", 0) == 0) {
            std::string value;
            if (a == "--max-age") {
                if (i + 1 >= arguments.size()) {
                    error = "--max-age needs a number of days";
                    return false;
                }
                value = arguments[++i];
            } else {
                value = a.substr(10);
            }
            // 0 passes ParseSmallNumber but is refused here, because a maxAgeDays of 0 already
            // means that the profile's own limit applies.
            if (!ParseSmallNumber(value, options.maxAgeDays) || options.maxAgeDays < 1) {
                error = "--max-age needs a number of days from 1 up, not \"" + value + "\"";
                return false;
            }
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a.rfind("--", 0) == 0) {
            // Only a double dash makes a word an unknown option. Anything else that matched
            // nothing above, such as /folder:DIR or a word with a single dash, is kept as a
            // positional word.
            error = "Unknown option " + a;
            return false;
        } else {
            options.positional.push_back(a);
        }
    }
    // Tested after the loop, so it does not matter which of the two options comes first on the
    // command line. The same goes for --list-files and --check below.
    if (options.maxAgeDays > 0 && !options.status) {
        error = "--max-age goes with --status";
        return false;
    }
    if (options.listFiles && !options.check) {
        error = "--list-files goes with --check";
        return false;
    }
    return true;
}

// A run driver over a copy of the profile that is never started: the checks ask the run's own
// rules what a run would do.
struct IdleRun {
    // The driver is initialised from a lambda called on the spot, since its environment has to be
    // filled in before the driver can be constructed. The environment points at the profile copy
    // held here but at the caller's settings, which must therefore outlive this object. Services
    // and delivery are left at their defaults.
    IdleRun(const Profile& profile, const Settings& settings, const Options& options)
        : host(options.answers, stdout, stderr), copy(profile), driver([&] {
              run::RunEnvironment environment;
              environment.profile = &copy;
              environment.settings = &settings;
              environment.host = &host;
              environment.programVersion = TARVELO_VERSION;
              return environment;
          }()) {}
    // The order of these members matters: they are initialised from top to bottom and destroyed in
    // reverse. The driver receives the addresses of host and copy, so it has to stay last.
    TerminalHost host;
    Profile copy;
    run::RunDriver driver;
};

// --check --list-files: per active entry the archive a run would write and the files it would
// take, from the run's own selection; nothing is written, marked or saved.
void ListRunFiles(run::RunDriver& driver) {
    // A note takes the place of the totals line, not of the file lines: files listed in an entry
    // are printed either way. With two files of 100 and 50 bytes, no note and a matching total,
    // the last line reads "2 files, 150 bytes".
    for (const run::RunDriver::ListedEntry& entry : driver.ListFiles()) {
        std::printf("Folder %s -> %s\n", entry.folder.c_str(), entry.archivePath.c_str());
        for (const zip::TSelectedFile& file : entry.files) {
            std::printf("  %s  %llu bytes\n", file.path.c_str(),
                        static_cast<unsigned long long>(file.identity.size));
        }
        if (!entry.note.empty()) {
            std::printf("  (%s)\n", entry.note.c_str());
        } else {
            std::printf("  %zu %s, %llu bytes\n", entry.files.size(),
                        entry.files.size() == 1 ? "file" : "files",
                        static_cast<unsigned long long>(entry.bytes));
        }
    }
}

// The older archives a good run started now would remove to keep KeepGenerations.
void ListGenerationsToRemove(const Profile& profile, run::RunDriver& driver) {
    for (const auto& [folder, archive] : driver.GenerationsToRemove()) {
        std::printf("%s: a good run removes the older archive %s of %s (KeepGenerations=%d)\n",
                    profile.CurrentProfile.c_str(), archive.c_str(), folder.c_str(),
                    profile.KeepGenerations);
    }
}

// Prints what a run would do and what stands in its way. Only problems decide the exit code: a
// profile with warnings alone still counts as ready and gives 0, while a single problem gives 2.
int CheckProfile(const Profile& profile, const Settings& settings, const Options& options) {
    {
        // The inner block ends the idle driver's life before the preflight check starts. The check
        // then works on the caller's profile, not on the copy made for the driver.
        IdleRun idle(profile, settings, options);
        if (options.listFiles) {
            ListRunFiles(idle.driver);
        }
        ListGenerationsToRemove(profile, idle.driver);
    }
    system::SystemdServiceManager services;
    std::vector<std::string> warnings;
    const std::vector<std::string> problems =
        run::PreflightCheck(profile, settings, &services, &warnings);
    for (const std::string& problem : problems) {
        std::printf("%s: %s\n", profile.CurrentProfile.c_str(), problem.c_str());
    }
    for (const std::string& warning : warnings) {
        std::printf("%s: warning: %s\n", profile.CurrentProfile.c_str(), warning.c_str());
    }
    if (problems.empty()) {
        std::printf("%s: ready to run\n", profile.CurrentProfile.c_str());
        return kExitSuccess;
    }
    return kExitNotStarted;
}

// --status: the profile's last run and last success; 0 fresh, 1 overdue or never, 2 unknown.
int ShowStatus(const std::vector<std::string>& positional, const Settings& settings,
               const Options& options) {
    // Checked here because RunCommandMain lets --status through without any positional word, so
    // both none and several end with this message.
    if (positional.size() != 1) {
        std::fprintf(stderr, "tarvelo-run: --status needs one profile file\n");
        return kExitNotStarted;
    }
    std::error_code ignored;
    // The error_code overload reports failure by returning an empty path instead of throwing; the
    // name as typed is then used. Started in /data, "daily.kvf" becomes "/data/daily.kvf". This
    // path is also what ReadProfileStatus is given to find the profile's runs, so it has to be
    // formed the same way as for a run.
    const std::filesystem::path full = std::filesystem::absolute(positional[0], ignored);
    const std::string path = full.empty() ? positional[0] : full.string();
    if (!platform::FileExists(path)) {
        std::fprintf(stderr, "tarvelo-run: profile file not found: %s\n", positional[0].c_str());
        return kExitNotStarted;
    }
    Profile profile;
    std::string error;
    if (!LoadProfile(profile, path, FileNameRules::FromSettings(settings), error)) {
        std::fprintf(stderr, "tarvelo-run: %s\n", error.c_str());
        return kExitNotStarted;
    }
    run::ProfileStatus status;
    if (!run::ReadProfileStatus(run::SummaryFolders(settings), path, status, error)) {
        std::fprintf(stderr, "tarvelo-run: %s\n", error.c_str());
        return kExitNotStarted;
    }
    // Summaries that could not be read only cause warnings. They go to stderr, which leaves stdout
    // to the report for scripts that capture it.
    for (const std::string& problem : status.unreadable) {
        std::fprintf(stderr, "tarvelo-run: warning: %s\n", problem.c_str());
    }
    // The command line goes before the profile: with MaxAgeDays at 7, --max-age 2 gives a limit of
    // 2, and without the option the limit is 7.
    const int maxAge = options.maxAgeDays > 0 ? options.maxAgeDays : profile.MaxAgeDays;
    // The time is taken once and passed to both calls below, so the printed report and the exit
    // code cannot fall on different sides of the limit.
    const std::time_t now = std::time(nullptr);
    std::fputs(run::StatusReport(path, status, maxAge, now).c_str(), stdout);
    return run::StatusExitCode(run::FreshnessOf(status, maxAge, now));
}

// A run nobody watches (no terminal on any of the standard streams: cron, a systemd timer)
// tells the desktop when it failed, was stopped or did not start; where there is no desktop,
// nothing is lost but the word.
void NotifyIfUnattended(const run::RunDriver& driver, bool ran, const Settings& settings) {
    // One terminal among the three streams is enough to count as watched. A run started by hand
    // with its output redirected to a file therefore stays quiet as long as stdin or stderr is
    // still a terminal.
    if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO))
        return;
    run::TellDesktop(driver.Summary(), ran, driver.RunProfile().CurrentProfile,
                     driver.LogFilePath(), settings.NotifyOnSuccess);
}

// Carries out one run from start to finish and turns its result into the exit code. The
// environment holds plain pointers to the host, services and delivery objects of this function, so
// these are declared before the driver and outlive it. The profile is passed by non-const
// reference because the run works on the caller's object.
int RunProfile(Profile& profile, const Settings& settings, const Options& options,
               RunMode runMode) {
    TerminalHost host(options.answers, stdout, stderr);
    host.SetProfile(&profile);
    system::SystemdServiceManager services;
    // libcurl costs start-up time; only a profile that mails or uploads gets it.
    const ProfileOptions& o = profile.Options;
    // Any one of the three options is enough to create the service. Otherwise the pointer stays
    // null, and so does environment.delivery. Ownership remains here; the driver only borrows it.
    std::unique_ptr<run::DeliveryService> delivery =
        o.SendEMail || o.MailArchives || o.UploadToFTP ? MakeDeliveryService() : nullptr;
    run::RunEnvironment environment;
    environment.profile = &profile;
    environment.settings = &settings;
    environment.host = &host;
    environment.services = &services;
    environment.delivery = delivery.get();
    environment.programVersion = TARVELO_VERSION;
    environment.runMode = runMode;
    run::RunDriver driver(environment);
    // Published before the handler is installed, so that a signal arriving right after
    // installation already finds a driver to stop.
    activeDriver = &driver;
    InstallInterruptHandler();
    const run::StartResult started = driver.Start();
    // Cleared before anything else is done with the result. A signal that arrives during the steps
    // below no longer calls into a driver whose run is over.
    activeDriver = nullptr;
    // Comes before the early return, so that a run which did not start is reported to the desktop
    // too.
    NotifyIfUnattended(driver, started == run::StartResult::Ran, settings);
    if (started != run::StartResult::Ran) {
        return kExitNotStarted;
    }
    if (!driver.LogFilePath().empty()) {
        // The file names go to stderr because stdout carries the run log, which stays free of them
        // when it is redirected.
        std::fprintf(stderr, "Log file: %s\n", driver.LogFilePath().c_str());
    }
    if (!driver.SummaryFilePath().empty()) {
        std::fprintf(stderr, "Summary: %s\n", driver.SummaryFilePath().c_str());
    }
    return run::RunExitCode(driver.State().ErrorCount);
}

}  // namespace

// Shown on stdout when help was asked for and on stderr after a usage error. The text is kept by
// hand: a change to ParseOptions, to a default or to an exit code has to be repeated here. It ends
// with a line break, which main relies on when it adds the other usage texts after a blank line.
std::string RunCommandUsage() {
    return "Usage: tarvelo-run [OPTIONS] PROFILE.kvf\n"
           "       tarvelo-run [OPTIONS] addtree /folder:DIR [/dest:source|parent|DIR]\n"
           "                   [/format:zip|rar|7z] [/name:complete|folder]\n"
           "       tarvelo-run --check [--list-files] [--settings FILE] PROFILE.kvf\n"
           "       tarvelo-run --status [--max-age DAYS] [--settings FILE] PROFILE.kvf\n"
           "\n"
           "Runs a backup profile without the window: the run log goes to stdout, questions,\n"
           "warnings and a progress bar to stderr. Ctrl-C stops after the current step, a second\n"
           "Ctrl-C ends at once.\n"
           "\n"
           "Options:\n"
           "  --settings FILE  application settings file (default: $TARVELO_SETTINGS, else\n"
           "                   $XDG_CONFIG_HOME/tarvelo/settings.kvs)\n"
           "  --yes, --no      answer every question Yes / No at once\n"
           "  --defaults       answer every question with its default at once\n"
           "                   (without these, a question takes its default after 60 s, or at\n"
           "                   once when standard input is not a terminal; the log says so)\n"
           "  --check          check the profile as a run would, change nothing, list problems\n"
           "  --list-files     with --check: the archive each folder would go into and the files\n"
           "                   it would take now, with their count and bytes\n"
           "  --status         print the profile's last run and last successful run (from the\n"
           "                   run summaries) and exit 0 when that success is younger than\n"
           "                   the limit, 1 when it is older or there is none, 2 when it\n"
           "                   cannot tell: for cron, a systemd timer or a monitoring check\n"
           "  --max-age DAYS   the limit of --status (default: the profile's MaxAgeDays key,\n"
           "                   else 7 days)\n"
           "  --threads N      threads that compress and test (0: one per core; default: the\n"
           "                   CompressionThreads setting)\n"
           "  --help, --version\n"
           "\n"
           "One run per profile at a time: a run of a profile that another process is running\n"
           "  refuses at once (exit code 2). The lock is a file in $XDG_RUNTIME_DIR/tarvelo/\n"
           "  (else the state folder below) that ends with the process holding it.\n"
           "\n"
           "Logs: each run's log is saved as \"tarvelo DATE.txt\" in the LogFolder setting,\n"
           "  by default $XDG_STATE_HOME/tarvelo/ (else ~/.local/state/tarvelo/); with\n"
           "  SaveLogs=False only the latest, as tarvelo.txt in that default folder. Log files\n"
           "  are readable by their owner only. Beside each log, \"tarvelo DATE.json\" sums the\n"
           "  run up for scripts (result, exit code, each archive; docs/run-summary.md).\n"
           "\n"
           "Passwords: a password in an external archiver's parameters (such as 7-Zip's -p...)\n"
           "  is on the archiver's command line, which other local users can see (ps) while it\n"
           "  runs. Passwords in profiles and settings are kept in the stored form that\n"
           "  \"tarvelo-run --obscure-password -\" prints. A profile's archives are encrypted\n"
           "  with ArchiveEncryption=1 (traditional) or 2 (AES-256) and the password from\n"
           "  ArchivePassword (stored form), else the first line of the file ArchivePasswordFile\n"
           "  names, else $TARVELO_ARCHIVE_PASSWORD.\n"
           "\n"
           "FTP and e-mail use TLS whenever the server offers it; a server whose certificate\n"
           "cannot be trusted fails the transfer rather than receive the password in clear.\n"
           "For an old server without working TLS, set FTPUseTLS=False or SMTPUseTLS=False\n"
           "in the [Application] section of the settings file (plain text, password\n"
           "included).\n"
           "\n"
           "Exit codes: 0 run without errors (or check passed), 1 run with errors,\n"
           "            2 run not started (bad usage, unreadable profile, failed check, the\n"
           "              profile being run by another process),\n"
           "            130 ended at once by a second Ctrl-C (or SIGTERM, SIGHUP).\n";
}

// The steps run in a fixed order: options, texts that need no settings, settings, status, command
// line, profile, and last the check or the run. Each step that fails prints its reason to stderr
// and returns kExitNotStarted, so the final two calls are reached only with a profile that has
// been filled in.
int RunCommandMain(const std::vector<std::string>& arguments) {
    Options options;
    std::string error;
    if (!ParseOptions(arguments, options, error)) {
        std::fprintf(stderr, "tarvelo-run: %s\n%s", error.c_str(), RunCommandUsage().c_str());
        return kExitNotStarted;
    }
    // Help and version are answered before the settings are touched, so both still work when the
    // settings file cannot be read. Help wins when both are given.
    if (options.help) {
        std::fputs(RunCommandUsage().c_str(), stdout);
        return kExitSuccess;
    }
    if (options.version) {
        std::printf("tarvelo-run %s\n", TARVELO_VERSION);
        return kExitSuccess;
    }
    // --status is let through so that ShowStatus can give its own, more exact message. For the
    // other modes this return guarantees at least one positional word, which the front() call
    // further down depends on.
    if (options.positional.empty() && !options.status) {
        std::fputs(RunCommandUsage().c_str(), stderr);
        return kExitNotStarted;
    }

    SettingsFile settingsFile;
    const std::string settingsPath = SettingsFile::LocateFile(options.settingsFile);
    // Load also returns false when single values are bad, so FileUnreadable separates the two
    // cases: an unreadable file ends the program, bad values only produce a warning each.
    if (!settingsFile.Load(settingsPath)) {
        if (settingsFile.FileUnreadable()) {
            std::fprintf(stderr, "tarvelo-run: %s\n", settingsFile.Error().c_str());
            return kExitNotStarted;
        }
        // A bad value takes its default; only a profile that cannot be read stops a run.
        for (const std::string& warning : settingsFile.Warnings()) {
            std::fprintf(stderr, "tarvelo-run: warning: %s The default is used.\n",
                         warning.c_str());
        }
    }
    // A reference, not a copy: the thread count set below changes the loaded values themselves,
    // and everything that is handed settings from here on sees it.
    Settings& settings = settingsFile.Values;
    if (options.threads >= 0) {
        settings.CompressionThreads = options.threads;
    }

    if (options.status) {
        return ShowStatus(options.positional, settings, options);
    }

    // A command word alone is a command without its parameter, not a profile name.
    std::vector<std::string> positional = options.positional;
    // With no file called "addtree" here, the single word "AddTree" becomes the pair "AddTree" and
    // "", which EvaluateCommandLine then sees as a command with an empty parameter. A file that
    // really has that name is left alone and can be run as a profile.
    if (positional.size() == 1 && !platform::FileExists(positional[0])) {
        const std::string word = util::AsciiLower(positional[0]);
        if (word == "e" || word == "addtree") {
            positional.push_back("");
        }
    }
    const CommandLineResult command = EvaluateCommandLine(
        positional, settings.DefaultArchiveName, settings.DefaultDestinationFolder,
        [](const std::string& path) { return platform::FileExists(path); });
    Profile profile;
    // Three of the actions end the program here. Only RunProfile and AddTreeAndRun leave the
    // switch, and both do so with profile filled in, which the code after it needs.
    switch (command.Action) {
        case CommandLineAction::ShowErrorAndEnd:
            std::fprintf(stderr, "tarvelo-run: %s\n", command.Message.c_str());
            return kExitNotStarted;
        case CommandLineAction::EditProfile:
            std::fprintf(stderr,
                         "tarvelo-run: editing a profile needs the Tarvelo window; open \"%s\" "
                         "there, or edit the file in a text editor.\n",
                         command.Options.ProfileFile.c_str());
            return kExitNotStarted;
        case CommandLineAction::None:
            std::fprintf(stderr, "tarvelo-run: profile file not found: %s\n",
                         options.positional.front().c_str());
            return kExitNotStarted;
        case CommandLineAction::RunProfile: {
            // The full path, as the window would have it: the log names it and the run saves
            // the entries' results back into it.
            std::error_code ignored;
            const std::filesystem::path full =
                std::filesystem::absolute(command.Options.ProfileFile, ignored);
            if (!LoadProfile(profile, full.empty() ? command.Options.ProfileFile : full.string(),
                             FileNameRules::FromSettings(settings), error)) {
                std::fprintf(stderr, "tarvelo-run: %s\n", error.c_str());
                return kExitNotStarted;
            }
            break;
        }
        case CommandLineAction::AddTreeAndRun: {
            // The command line chooses the archiver; a destination prompt has no window here.
            if (!LoadProfileDefaults(profile, settingsFile.Store(), error)) {
                std::fprintf(stderr, "tarvelo-run: %s\n", error.c_str());
                return kExitNotStarted;
            }
            // Set after LoadProfileDefaults because that call fills the same profile, including
            // its options.
            profile.Options.ArchiveFormat = command.ArchiveFormat;
            AddModes modes;
            modes.NameMode = command.Options.NameMode;
            modes.Destination = command.Options.DestinationPath;
            modes.Mode = command.Options.DestinationMode;
            // A /dest: on the command line already names the destination: no window to ask.
            const DestinationChoice choice = modes.Mode == kDestinationLastChosen
                                                 ? DestinationChoice::Default
                                                 : DestinationChoice::SourceFolder;
            const int added = AddAllSubFoldersOf(
                profile, command.Options.Folder, choice, settings,
                [](const std::vector<std::string>&) {
                    // Called when a destination folder has to be asked for. There is nobody to
                    // ask, so it names the setting that leads here and returns an empty path in
                    // place of a choice.
                    std::fprintf(stderr,
                                 "tarvelo-run: the settings ask for a destination folder in a "
                                 "window (DefaultDestinationFolder=0); set it to 1 or 2 to run "
                                 "addtree without one\n");
                    return std::string();
                },
                modes);
            (void)added;
            break;
        }
    }
    // Placed after the switch, so --check covers addtree as well: the profile built in memory is
    // checked just like one loaded from a file, and nothing is run.
    if (options.check) {
        return CheckProfile(profile, settings, options);
    }
    return RunProfile(profile, settings, options, command.Mode);
}

}  // namespace tarvelo::cli
