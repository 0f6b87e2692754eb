// End-to-end tests of tarvelo-run's command line: usage errors and exit codes, validation
// messages, --check, addtree and Ctrl-C during an archive.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "support/file_hold.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Adds only the path of the program under test and a profile builder to TarveloRunTest, which
// supplies the scratch folder `tmp` and the helpers that write files, settings and profiles. A
// test lays out its input, starts the program with Run, or with Spawn when it must act while the
// program is still going, and then judges the exit code, the printed text and what is on disk.
// Exit code 2 stands for a run that was refused, 1 for one that ended with errors.
class RunCommandTest : public TarveloRunTest {
  protected:
    RunCommandTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // The archive is named "d" and goes to tmp/out, so tests look for tmp/out/d.zip. `extra`
    // follows the fixed keys, and a case that passes "ArchiveFormat=2" relies on that later line
    // counting over the "ArchiveFormat=0" above it. The file name is p.kvf on each call, so a
    // second call in one test writes to the same path.
    std::string OneEntryProfile(const std::string& source, const std::vector<std::string>& extra) {
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "FolderCount=1"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
            lines.push_back(l);
        }
        return WriteProfile("p.kvf", lines);
    }
};

TEST_F(RunCommandTest, BadCommandLinesAndProfilesEndWithExitCode2AndAClearMessage) {
    // Two different faults: bad.kvf has a count that is no number, while empty.kvf reads well but
    // selects nothing. They must give different messages.
    WriteFile(tmp / "bad.kvf", "[]\r\nFolderCount=many\r\n");
    WriteFile(tmp / "empty.kvf", "[]\r\nFolderCount=0\r\n");
    // `arguments` is one string of shell text, so paths in it pass through ShellQuote and the
    // words around them are parted by spaces. `message` needs to be just a part of what is printed
    // to the error output.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"", "Usage: tarvelo-run"},
        {"--frobnicate x.kvf", "Unknown option --frobnicate"},
        {"--threads many x.kvf", "--threads needs a number from 0 (one per core) up, not \"many\""},
        {"--threads", "--threads needs a number"},
        {"--list-files x.kvf", "--list-files goes with --check"},
        {ShellQuote(tmp / "missing.kvf"), "profile file not found: " + tmp / "missing.kvf"},
        {"x " + ShellQuote(tmp / "empty.kvf"), "Invalid command line parameter."},
        {"e", "Command line command e requires additional /file: parameter."},
        {"ADDTREE", "Command line command addtree requires additional /folder: parameter."},
        {"E /FILE:" + ShellQuote(tmp / "empty.kvf"), "editing a profile needs the Tarvelo window"},
        {"addtree /dest:parent",
         "Command line command addtree requires additional /folder: "
         "parameter."},
        {ShellQuote(tmp / "bad.kvf"), "FolderCount"},
        {ShellQuote(tmp / "empty.kvf"),
         "No folders have been selected. Select at least one folder before starting."},
    };
    for (const auto& c : cases) {
        const RunOutput run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
    }
    // The table row for bad.kvf looks for the key alone. This asks that the message also gives the
    // path of the profile.
    EXPECT_THAT(Run(ShellQuote(tmp / "bad.kvf")).err, HasSubstr(tmp / "bad.kvf"));
}

// A bad value in the settings is named (key and file) and takes its default; the run goes on
// and makes its archive. Only an unreadable settings file stops it.
TEST_F(RunCommandTest, ABadSettingsValueIsAWarningAndTheRunGoesOn) {
    WriteFile(tmp / "data/a.txt", "alpha");
    // Two bad values in one file, one a date and one a number. The loop below wants a warning for
    // both, so the first must not hide the second.
    WriteSettings({"LastUpdateCheck=date:2300-01-01 00:00:00", "SMTPPort=twenty-five"});
    const std::string profile = OneEntryProfile(tmp / "data", {});
    RunOutput run = Run(ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // For "SMTPPort" the text looked for is: warning: Can't read value of key
    // "\Application\SMTPPort" with the closing quote included, so a longer key that starts the
    // same way would not match.
    for (const char* key : {"LastUpdateCheck", "SMTPPort"}) {
        EXPECT_THAT(run.err, HasSubstr(std::string("warning: Can't read value of key "
                                                   "\"\\Application\\") +
                                       key + "\""))
            << key;
    }
    EXPECT_THAT(run.err, HasSubstr("(file \"" + SettingsPath() + "\")"));
    EXPECT_EQ(RunShell("unzip -p " + ShellQuote(tmp / "out/d.zip") + " a.txt").output, "alpha");
    EXPECT_TRUE(fs::exists(LogFilePath()));

    // The same settings under --check: the warning is repeated, but a bad settings value does not
    // count as a problem, so the exit code stays 0.
    run = Run("--check " + ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr("LastUpdateCheck"));

    // The file has to go first, because create_directories fails where a regular file has the
    // name. d.zip from the first run is removed as well; otherwise the last check would find that
    // old archive.
    fs::remove(SettingsPath());
    fs::create_directories(SettingsPath());  // a folder where the file should be
    fs::remove(tmp / "out/d.zip");
    run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_THAT(run.err, HasSubstr(SettingsPath()));
    EXPECT_FALSE(fs::exists(tmp / "out/d.zip"));
}

// A control character in an archive name or a destination (CR LF would forge log lines) stops
// the run before anything is made, and --check names it; no file or folder gets such a name.
TEST_F(RunCommandTest, ControlCharactersInNamesAndDestinationsAreRefused) {
    WriteFile(tmp / "data/a.txt", "alpha");
    // The first three cases put the character straight into the name or the destination. The last
    // two bring it in through the date format, once by %date% in the destination and once by the
    // stamp added to the name. There "d 20" is the name, a space and the first two digits of the
    // year. In the quoted destinations `/` binds before `+`, which gives the path of tmp/out
    // between quotes.
    const struct {
        std::string archiveName;  // stored values, written as they are
        std::string destination;
        std::string dateFormat;  // the stamp added to the name
        std::string shown;       // how the message shows the value
    } cases[] = {
        {"text:\"d$0D$0A[Error] forged\"", "\"" + tmp / "out\"", "", "d$0D$0A[Error] forged"},
        {"text:\"tab$09\"", "\"" + tmp / "out\"", "", "tab$09"},
        {"\"d\"", "text:\"" + tmp / "out$0Anew\"", "", tmp / "out$0Anew"},
        {"\"d\"", "text:\"" + tmp / "out/%date%\"", "text:\"yyyy$7F\"", "$7F"},
        {"\"d\"", "\"" + tmp / "out\"", "text:\"yyyy$0D\"", "d 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archiveName + " " + c.destination + " " + c.dateFormat);
        std::vector<std::string> settings;
        // The settings are written on each pass, with or without a format, so a case does not lean
        // on the one before it.
        if (!c.dateFormat.empty()) {
            settings.push_back("DateFormat=" + c.dateFormat);
        }
        WriteSettings(settings);
        std::vector<std::string> lines = {
            "ArchiveFormat=0", "FolderCount=1",
            c.dateFormat.empty() ? "AppendDateTime=False" : "AppendDateTime=True"};
        // EntryKeys builds the entry, then its elements 1 and 2 are replaced by the raw stored
        // values of the case. This depends on those positions being the archive name and the
        // destination; if EntryKeys changed its order, other keys would be overwritten.
        std::vector<std::string> entry = EntryKeys(0, tmp / "data", "d", tmp / "out");
        entry[1] = "ArchiveName0=" + c.archiveName;
        entry[2] = "DestinationFolder0=" + c.destination;
        lines.insert(lines.end(), entry.begin(), entry.end());
        const std::string profile = WriteProfile("p.kvf", lines);

        const RunOutput check = Run("--check " + ShellQuote(profile));
        EXPECT_EQ(check.exitCode, 2) << check.out;
        EXPECT_THAT(check.out, HasSubstr("holds a control character"));
        EXPECT_THAT(check.out, HasSubstr(c.shown));

        // The real run must refuse the same profile. Its message is looked for in the error
        // output, whereas --check reports on standard output.
        const RunOutput run = Run(ShellQuote(profile));
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_THAT(run.err, HasSubstr("holds a control character"));
        EXPECT_THAT(run.err, HasSubstr(c.shown));
        // The escaped form "d$0D$0A[Error] forged" may appear, and does so in the message. What
        // must not appear is the text at the start of a line, hence the newline in the search.
        EXPECT_THAT(run.err + run.out, Not(HasSubstr("\n[Error] forged")));
        // Nothing was made: no archive, no destination folder, no name with such a character.
        EXPECT_FALSE(fs::exists(tmp / "out"));
        // The walk covers all of tmp, not just the destination, so a stray name beside it is found
        // too. The set includes the four characters used by the cases: $09, $0A, $0D and $7F.
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find_first_of("\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x7f"),
                      std::string::npos)
                << e.path();
        }
    }
}

// Help and version are answers the user asked for, so they go to standard output with exit code 0,
// unlike the usage text for an empty command line, which comes with code 2 on the error output.
TEST_F(RunCommandTest, HelpAndVersion) {
    RunOutput run = Run("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, HasSubstr("--check"));
    run = Run("--version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.out, ::testing::StartsWith("tarvelo-run "));
}

TEST_F(RunCommandTest, ValidationBoxesStopTheRunBeforeAnythingIsArchived) {
    WriteFile(tmp / "data/a.txt", "a");
    // Nothing creates no-7z, so the second case finds no executable there. No SMTP server is set
    // either, which is what the first case needs.
    WriteSettings({TextKey("7ZIPPath", tmp / "no-7z")});
    const struct {
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {{"SendEMail=True"},
         "E-mailing of the log file requires an SMTP server. Update your SMTP server settings in "
         "File|Preferences."},
        {{"ArchiveFormat=2"}, "7-ZIP executable not found, check preferences."},
    };
    for (const auto& c : cases) {
        const RunOutput run = Run(ShellQuote(OneEntryProfile(tmp / "data", c.extra)));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.err, HasSubstr("Warning: " + c.message));
        // An empty standard output shows that the run did not even begin to report progress.
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(tmp / "out/d.zip"));
    }
}

TEST_F(RunCommandTest, CheckListsEveryProblemAndChangesNothing) {
    WriteFile(tmp / "data/a.txt", "a");
    // Faults of several kinds in one profile: no FTP server, no SMTP server, a service to stop,
    // and a bad second entry. The check has to list them all instead of ending at the first.
    std::vector<std::string> lines = {"ArchiveFormat=0",
                                      "UploadToFTP=True",
                                      "MailArchives=True",
                                      "FolderCount=2",
                                      TextKey("MailArchivesTo", "ops@example.org"),
                                      "StopServiceCount=1",
                                      TextKey("StopService0", "Database")};
    // This entry is in order although its destination does not exist yet. The check must accept it
    // and still not create tmp/new.
    for (const auto& l : EntryKeys(0, tmp / "data", "good", tmp / "new/%date%")) {
        lines.push_back(l);
    }
    // Here the source is missing, and the destination lies below a.txt, which is a regular file,
    // so no folder can be made there.
    for (const auto& l : EntryKeys(1, tmp / "gone", "gone", tmp / "data/a.txt/sub")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);
    // A real run writes results back into the profile. The copy taken here shows that --check
    // leaves the bytes alone.
    const std::string before = ReadFile(profile);
    RunOutput run = Run("--check " + ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.out, HasSubstr("E-mailing of archives requires an SMTP server."));
    EXPECT_THAT(run.out, HasSubstr("Source folder does not exist: \"" + tmp / "gone" + "\""));
    EXPECT_THAT(run.out,
                HasSubstr("Unable to create or write to folder \"" + tmp / "data/a.txt/sub"));
    EXPECT_THAT(run.out, HasSubstr("FTP upload requires an FTP server (FTPServer)."));
    // No system bus answers in the test environment.
    EXPECT_THAT(run.out, ::testing::AnyOf(HasSubstr("Service control is not available here"),
                                          HasSubstr("Service not found: \"Database\"")));
    EXPECT_THAT(run.out, Not(HasSubstr("good")));
    EXPECT_FALSE(fs::exists(tmp / "new"));  // nothing created
    EXPECT_EQ(ReadFile(profile), before);

    // This writes p.kvf anew, so it must stay after the comparison with `before`.
    run = Run("--check " + ShellQuote(OneEntryProfile(tmp / "data", {})));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("ready to run"));
}

TEST_F(RunCommandTest, AddTreeArchivesEverySubFolderIntoTheGivenDestination) {
    WriteFile(tmp / "tree/one/a.txt", "1");
    WriteFile(tmp / "tree/two/b.txt", "2");
    // A plain file beside the two folders. "Folders selected: 2 of 2" below shows that it is not
    // counted.
    WriteFile(tmp / "tree/file.txt", "not a folder");
    WriteSettings({"DefaultDestinationFolder=1", "AppendDateTime=False"});
    const RunOutput run = Run("--defaults addtree /folder:" + ShellQuote(tmp / "tree") +
                              " /name:folder /format:zip /dest:" + ShellQuote(tmp / "dest"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Folders selected: 2 of 2"));
    EXPECT_FALSE(fs::exists(tmp / "tree/one/one.zip"));  // /dest: wins over the setting
    for (const char* name : {"one", "two"}) {
        bool found = false;
        for (const auto& item : fs::directory_iterator(tmp / "dest")) {
            // rfind with position 0 can match at the start only, so this is a "begins with" test:
            // one.zip counts for "one", and so would a name with something added after it.
            found = found || item.path().filename().string().rfind(name, 0) == 0;
        }
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(RunCommandTest, ThreadCountFromOptionOrSettingNeverChangesTheArchive) {
    for (int i = 0; i < 30; ++i) {
        // Each file is a random part, hard to compress, followed by 5000 equal letters, easy to
        // compress. Sizes run from 5100 bytes for i = 0 to 29013 + 5000 = 34013 for i = 29, spread
        // over three folders.
        WriteFile(tmp / ("src/sub " + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt"),
                  RandomBytes(100 + i * 997, i) + std::string(5000, 'a' + i % 26));
    }
    WriteFile(tmp / "src/big.bin", RandomBytes(3 << 20, 77) + std::string(3 << 20, 'z'));
    // Everything before the end record (whose comment holds the time of the run).
    auto body = [](const std::string& archive) {
        // The last match is taken, since the same four bytes can turn up by chance inside the
        // compressed data. Without a match rfind gives npos and the whole file is kept.
        const std::string bytes = ReadFile(archive);
        return bytes.substr(0, bytes.rfind(std::string("PK\x05\x06", 4)));
    };
    std::string first;
    for (const auto& [setting, option] :
         {std::pair<std::string, std::string>{"CompressionThreads=1", ""},
          {"CompressionThreads=1", "--threads 2 "},
          {"CompressionThreads=0", "--threads=3 "}}) {
        SCOPED_TRACE(setting + " " + option);
        WriteSettings({setting});
        // A fresh profile each time: a run writes its results back into the profile.
        const std::string profile = OneEntryProfile(tmp / "src", {});
        // The archive of the previous pass must be gone, or a run that wrote nothing could be
        // compared with it and pass.
        fs::remove(tmp / "out/d.zip");
        const RunOutput run = Run(option + ShellQuote(profile));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const CommandResult check = RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip"));
        EXPECT_EQ(check.exitCode, 0) << check.output << run.out;
        // The first pass, with one thread, sets the reference. The later ones use two and three
        // threads, set by the option in both of its spellings over a setting that says otherwise.
        if (first.empty()) {
            first = body(tmp / "out/d.zip");
        } else {
            // EXPECT_EQ would print both archives on a mismatch, several megabytes of binary data.
            EXPECT_TRUE(body(tmp / "out/d.zip") == first);
        }
    }
}

TEST_F(RunCommandTest, AddTreeWithADestinationRunsWithFreshSettings) {
    // Fresh settings ask for a destination in a window; /dest: on the command line answers it.
    struct Case {
        std::string dest;     // the /dest: value
        std::string archive;  // where the archive of "tree/one" must be, below tmp
    };
    // "source" puts the archive inside the archived folder and "parent" puts it next to that
    // folder. The third value is a path with a space, which must come through the quoting in one
    // piece.
    const std::vector<Case> cases = {
        {"source", "tree/one/one.zip"},
        {"parent", "tree/one.zip"},
        {tmp / "given dest", "given dest/one.zip"},
    };
    for (const Case& c : cases) {
        // Both places are cleared because an archive left by an earlier case would satisfy the
        // check, and a one.zip inside tree/one would be packed as input.
        fs::remove_all(tmp / "tree");
        fs::remove_all(tmp / "given dest");
        WriteFile(tmp / "tree/one/a file.txt", "kept");
        WriteSettings({"AppendDateTime=False"});
        const RunOutput run = Run("--defaults addtree /folder:" + ShellQuote(tmp / "tree") +
                                  " /name:folder /format:zip /dest:" + ShellQuote(c.dest));
        EXPECT_EQ(run.exitCode, 0) << c.dest << "\n" << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr("Folders selected: 1 of 1")) << c.dest;
        const fs::path archive = tmp / c.archive;
        ASSERT_TRUE(fs::exists(archive)) << c.dest << "\n" << run.out << run.err;
        const CommandResult listed = RunShell("unzip -Z1 " + ShellQuote(archive));
        EXPECT_EQ(listed.exitCode, 0) << c.dest;
        EXPECT_THAT(listed.output, HasSubstr("a file.txt")) << c.dest;
    }
}

TEST_F(RunCommandTest, CtrlCStopsTheArchiveInProgressAndTheRunStillCompletes) {
    for (int i = 0; i < 6; ++i) {
        WriteFile(tmp / ("big/part" + std::to_string(i)), RandomBytes(256 << 10, i));
    }
    // Verifying and emptying are switched on so that there are later steps for the Stop to skip;
    // the checks below look for both.
    const std::string profile = OneEntryProfile(
        tmp / "big", {"CompressionLevel=3", "VerifyArchives=True", "EmptyFolders=True"});
    WriteSettings();
    // The run blocks when it opens part3: the archive is then surely being written.
    FileHold hold(tmp / "big/part3");
    ASSERT_TRUE(hold.Held());
    const std::string outFile = tmp / "out.txt";
    const pid_t pid = Spawn({profile}, outFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(hold.WaitUntilOpened());
    // The signal goes out while the run is still held at part3. If the file were released first,
    // the run could finish the archive before the signal arrived.
    kill(pid, SIGINT);
    hold.Release();
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit means the program caught the signal and wound up by itself; death by SIGINT
    // would make WIFEXITED false. The output file is read after waitpid, when nothing more is
    // written to it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out, HasSubstr(" [Error] Archive creation aborted\n"));
    EXPECT_THAT(out, HasSubstr(" [Warning] Task aborted\n"));
    EXPECT_THAT(out, Not(HasSubstr("VERIFYING")));  // skipped after Stop
    EXPECT_TRUE(fs::exists(tmp / "big/part0"));     // folders not emptied
    EXPECT_FALSE(fs::exists(tmp / "out/d.zip"));    // no half-written archive
    EXPECT_THAT(out, HasSubstr(" Task completed with errors, check log for details\n"));
    EXPECT_TRUE(fs::exists(LogFilePath()));
}

// A file deleted after the run chose it and before it read it is named, left out of the archive,
// and the folder is not emptied of the files that were archived: the archive is not the folder.
TEST_F(RunCommandTest, AFileDeletedBeforeItIsReadIsNamedAndTheFolderIsNotEmptied) {
    // Each file is large enough to be read on its own, one after the other in the folder's order
    // on one thread: while the run waits at the first, the last is deleted.
    std::map<std::string, std::string> content;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
        // Since C++17 the right side of an assignment is evaluated first, so size() does not yet
        // count the new key and the numbers passed are 1, 2 and 3. The three files thus get
        // different arguments.
        content[name] = RandomBytes(600 << 10, static_cast<uint32_t>(content.size() + 1));
        WriteFile(tmp / "data" + "/" + name, content[name]);
    }
    // The order of a directory listing is unspecified and need not be a, b, c. It is read here,
    // because the test must know which file the run opens first and which last.
    std::vector<std::string> order;
    for (const auto& item : fs::directory_iterator(tmp / "data"))
        order.push_back(item.path().filename());
    ASSERT_EQ(order.size(), 3u);
    const std::string held = order.front(), kept = order[1], gone = order.back();
    const std::string profile = OneEntryProfile(tmp / "data", {"EmptyFolders=True"});
    WriteSettings();
    FileHold hold(tmp / "data/" + held);
    ASSERT_TRUE(hold.Held());
    const std::string outFile = tmp / "out.txt";
    // With more than one thread the last file might already have been read while the first is
    // held.
    const pid_t pid = Spawn({"--threads", "1", profile}, outFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(hold.WaitUntilOpened());
    fs::remove(tmp / "data/" + gone);
    hold.Release();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out,
                HasSubstr("[Warning] " + tmp / "data/" + gone + " vanished before it was read"));
    // Both the content and the order are checked: the held file, then the middle one, with no
    // entry for the deleted file.
    EXPECT_EQ(RunShell("unzip -Z1 " + ShellQuote(tmp / "out/d.zip")).output,
              held + "\n" + kept + "\n");
    for (const std::string& name : {held, kept}) {
        EXPECT_EQ(RunShell("unzip -p " + ShellQuote(tmp / "out/d.zip") + " " + name).output,
                  content[name]);
        EXPECT_EQ(ReadFile(tmp / "data/" + name), content[name]) << "not emptied";
    }
    // A vanished file is a warning, not an error, so the exit code is 0 even though the emptying
    // was skipped.
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
}

}  // namespace
}  // namespace tarvelo::test
