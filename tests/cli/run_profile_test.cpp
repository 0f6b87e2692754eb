// End-to-end runs of tarvelo-run on profiles written by hand: archives checked by real tools,
// external archivers through a stand-in that records its command line, the log and exit codes.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Tests here share one path: build a tree under `tmp`, join the global profile lines with the keys
// from EntryKeys, write the profile, start the real binary with Run, then check the printed lines,
// the archive and what is left on disk. FolderCount has to match the number of EntryKeys groups,
// which are indexed from 0.
class RunProfileTest : public TarveloRunTest {
  protected:
    RunProfileTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // A small source tree with a hidden file, a sub-folder and an empty folder.
    std::string MakeSource(const std::string& name) {
        const std::string root = tmp / name;
        WriteFile(root + "/a.txt", "alpha\n");
        WriteFile(root + "/.hidden", "hidden\n");
        // The one file below the top level, so its stored name sub/b.dat shows that relative paths
        // survive. The incremental tests later overwrite it as their changed file.
        WriteFile(root + "/sub/b.dat", RandomBytes(70000, 1));
        // Expected in a listing only where StoreEmptyFolders=True is set. The incremental profile
        // leaves that key out, and there a.txt is followed directly by sub/b.dat, with neither
        // empty/ nor sub/ between them.
        fs::create_directories(root + "/empty");
        return root;
    }

    // A profile of one incremental entry of `source`, archived as out/inc.zip.
    std::string IncrementalProfile(const std::string& source) {
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "FolderCount=1"};
        // The two masks are spelled out only because the entry type comes after them in the
        // parameter list.
        for (const auto& l : EntryKeys(0, source, "inc", tmp / "out", "*.*", "", "Incremental")) {
            lines.push_back(l);
        }
        return WriteProfile("p.kvf", lines);
    }

    // The names in a ZIP archive as Python's zipfile reads them, after its own CRC test.
    std::string PythonZipNames(const std::string& archive) {
        // The output has a fixed order that the tests lean on: the testzip result ("bad: None"
        // when every member's CRC matches), then the sorted names, then the archive comment. A
        // pattern such as "bad: None\nsub/b.dat\n" therefore also proves that no name sorts before
        // sub/b.dat.
        const std::string script =
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "print('bad:', z.testzip())\n"
            "print('\\n'.join(sorted(z.namelist())))\n"
            "print(z.comment.decode('ascii'))\n";
        WriteFile(tmp / "names.py", script);
        // Just the output is handed back, not the exit code. A script that fails on a broken
        // archive shows up as a missing "bad: None" or missing names in the caller's checks.
        return RunShell(SystemPython() + " " + ShellQuote(tmp / "names.py") + " " +
                        ShellQuote(archive))
            .output;
    }

    // A stand-in archiver: records each argument on a line of `record`, creates the archive
    // (the argument ending in .rar or .zip) and exits with the code in `exitCodeFile`.
    std::string MakeStandIn(const std::string& name) {
        const std::string path = tmp / name;
        // The record is appended to, so calls pile up in "$0.args" until a test deletes it. Each
        // call leaves its arguments one per line and then its working folder, which makes the
        // folder the last line of the call. The exit code is read from "$0.code" at the end of
        // each call, so a test can change it between runs; with no such file the code is 0.
        WriteFile(path,
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"
                  "pwd >> \"$0.args\"\n"
                  "for a in \"$@\"; do case \"$a\" in *.rar|*.zip) : > \"$a\";; esac; done\n"
                  "exit $(cat \"$0.code\" 2>/dev/null || echo 0)\n");
        chmod(path.c_str(), 0755);
        return path;
    }
};

// Follows one good run through everything it leaves: the archive, the printed lines, the log file
// and the saved profile. VerifyArchives=True is what brings the "Verifying 1 of 1" line.
TEST_F(RunProfileTest, BuiltInZipRunMakesAVerifiedArchiveWithEveryFileAndSavesTheLog) {
    const std::string source = MakeSource("data");
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                      "VerifyArchives=True", "StoreEmptyFolders=True",
                                      "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "My Data", tmp / "backup/%DATE%")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);
    const RunOutput run = Run(ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // %date% became the run's stamp (DateFormat "yyyy"), the name was cleaned.
    const std::string year = LogFilePath().substr(LogFilePath().size() - 8, 4);
    // The year comes from the log file's name, whose last eight characters are the four digits and
    // a four-character extension, so the test does not read the clock itself. The blank in "My
    // Data" is expected as an underscore.
    const std::string archive = tmp / ("backup/" + year + "/My_Data.zip");
    ASSERT_TRUE(fs::exists(archive)) << run.out;
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0);
    const std::string names = PythonZipNames(archive);
    EXPECT_THAT(names, HasSubstr("bad: None"));
    // The names are in sorted order, so this single string also shows that nothing else lies
    // between .hidden and sub/b.dat. With StoreEmptyFolders=True, sub/ has an entry of its own
    // although it is not empty.
    EXPECT_THAT(names, HasSubstr(".hidden\na.txt\nempty/\nsub/\nsub/b.dat"));
    // This text and the original name come from the archive comment, which the Python script
    // prints after the names.
    EXPECT_THAT(names, HasSubstr("This archive was created with Tarvelo"));
    EXPECT_THAT(names, HasSubstr("Original name    : My_Data.zip"));

    EXPECT_THAT(run.out, HasSubstr("Using profile: " + profile + "\n"));
    EXPECT_THAT(run.out, HasSubstr("Folders selected: 1 of 1\n"));
    EXPECT_THAT(run.out, HasSubstr("|" + source + "/|"));
    EXPECT_THAT(run.out, HasSubstr(" Archive name: " + archive + "\n"));
    EXPECT_THAT(run.out, HasSubstr(" Include mask: *.*\n"));
    EXPECT_THAT(run.out, HasSubstr(" Archive successfully created\n"));
    EXPECT_THAT(run.out, HasSubstr(" All folders archived\n"));
    EXPECT_THAT(run.out, HasSubstr(" Verifying 1 of 1 [" + archive + "]\n"));
    EXPECT_THAT(run.out, HasSubstr(" Task completed successfully\n"));
    EXPECT_THAT(run.err, HasSubstr("Log file: " + LogFilePath()));

    // The log file holds the printed lines, each ended by CR LF.
    const std::string log = ReadFile(LogFilePath());
    // The same line was matched with a bare LF in the printed output above; only the file has CR
    // LF.
    EXPECT_THAT(log, HasSubstr("Folders selected: 1 of 1\r\n"));
    EXPECT_THAT(log, HasSubstr("Task completed successfully\r\n"));
    EXPECT_THAT(log, ::testing::StartsWith("Using profile: "));

    // The profile keeps the entry's last success (the folder part saved after the archive).
    EXPECT_THAT(ReadFile(profile), ::testing::ContainsRegex("Folder0=\".*/data\\|20"));
}

// Checks both the command line that is printed and the archive that the installed 7-Zip makes from
// it, so a switch the program does not accept would show up here.
TEST_F(RunProfileTest, SevenZipArchiveIsMadeByTheRealProgram) {
    const std::string sevenZip = SevenZipProgram();
    // Without an installed 7-Zip there is nothing to run, and the test is reported as skipped, not
    // as passed.
    if (sevenZip.empty()) {
        GTEST_SKIP() << "no 7-Zip here";
    }
    WriteSettings({TextKey("7ZIPPath", "/usr/bin/" + sevenZip), TextKey("7ZIPFormat", "7Z")});
    const std::string source = MakeSource("data");
    // ArchiveFormat=2 selects 7-Zip, and the 7ZIPFormat of 7Z in the settings decides both the
    // -t7z switch and the .7z extension expected below.
    std::vector<std::string> lines = {"ArchiveFormat=2", "AppendDateTime=False", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "seven", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string archive = tmp / "out/seven.7z";
    // Each argument shell-quoted; the files go by a list of our own selection (recursion is
    // the list's, so "-r" is left out).
    EXPECT_THAT(run.out, HasSubstr(" Executing: /usr/bin/" + sevenZip + " a -ssc- -t7z " +
                                   "-scsUTF-8 -spd " + archive + " @/"));
    EXPECT_THAT(run.out, HasSubstr(" Return code: 0\n"));
    EXPECT_THAT(run.out, HasSubstr(" Archive successfully created\n"));
    // With -slt, 7-Zip prints a "Path = " line for each entry, so stored names can be matched
    // exactly. They have to be relative to the source folder: sub/b.dat, not the full path.
    const CommandResult listing = RunShell(sevenZip + " l -slt " + ShellQuote(archive));
    EXPECT_EQ(RunShell(sevenZip + " t " + ShellQuote(archive)).exitCode, 0);
    EXPECT_THAT(listing.output, HasSubstr("Path = sub/b.dat"));
    EXPECT_THAT(listing.output, HasSubstr("Path = a.txt"));
}

TEST_F(RunProfileTest, WinRarCommandLineAndExitCodeRules) {
    const std::string rar = MakeStandIn("rar tool");  // a blank in the program path
    WriteSettings({TextKey("WinRARPath", rar)});
    const std::string a = MakeSource("a");
    const std::string b = MakeSource("b");
    std::vector<std::string> lines = {"ArchiveFormat=1", "AppendDateTime=False", "FolderCount=2"};
    // None of the files from MakeSource has a .doc or .xls name, yet the archiver is still
    // expected to be started for this entry.
    for (const auto& l : EntryKeys(0, a, "first", tmp / "out", "*.doc;*.xls", "~*.*;*.tmp")) {
        lines.push_back(l);
    }
    for (const auto& l : EntryKeys(1, b, "second", tmp / "out")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);

    // Exit code 1 is a warning for WinRAR: both entries run and their archives count, but files
    // may be missing from them, so the run ends with errors.
    WriteFile(rar + ".code", "1");
    RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // The program path is shell-quoted because of its blank. The closing " @/" matches the start
    // of the list file's absolute path; the rest of that name changes from run to run.
    EXPECT_THAT(run.out, HasSubstr(" Executing: " + ShellQuote(rar) + " a -dh -m5 -s -scfl " +
                                   tmp / "out/first.rar" + " @/"));
    EXPECT_THAT(run.out, HasSubstr(" [Warning] WinRAR reported warnings (exit code 1), files may "
                                   "be missing from the archive\n"));
    EXPECT_THAT(run.out, HasSubstr(" Archive successfully created\n"));
    EXPECT_THAT(run.out, HasSubstr(" Task completed with errors, check log for details\n"));
    EXPECT_THAT(run.out, HasSubstr(" Attributes: N/A\n"));
    EXPECT_THAT(run.out, HasSubstr(" Return code: 1\n"));
    // The arguments the program really received, and the folder it started in.
    // (the list file's name is a temporary one).
    const std::string firstArgs = "a\n-dh\n-m5\n-s\n-scfl\n" + tmp / "out/first.rar" + "\n@/";
    const std::string args = ReadFile(rar + ".args");
    EXPECT_THAT(args, ::testing::StartsWith(firstArgs));
    // Cutting the record at second.rar leaves the whole first call and the start of the second.
    // The tail must then be the first source folder, written by pwd, followed by the second call's
    // switches. Had the second entry not run, find would return npos, the whole record would be
    // compared, and this ending would not match.
    EXPECT_THAT(args.substr(0, args.find(tmp / "out/second.rar")),
                ::testing::EndsWith("\n" + a + "\na\n-dh\n-m5\n-s\n-scfl\n"));

    // Exit code 2 ends the run after that entry, with the error box.
    fs::remove(rar + ".args");
    WriteFile(rar + ".code", "2");
    run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Aborted due to error in external application or because "
                                   "external program was aborted."));
    EXPECT_THAT(run.out, HasSubstr(" [Error] Archive creation failed: WinRAR ended with exit code "
                                   "2\n"));
    const std::string onlyFirst = ReadFile(rar + ".args");
    EXPECT_THAT(onlyFirst, ::testing::StartsWith(firstArgs));
    EXPECT_THAT(onlyFirst, ::testing::EndsWith("\n" + a + "\n"));
    EXPECT_THAT(onlyFirst, Not(HasSubstr("second.rar")));
    EXPECT_THAT(run.out, HasSubstr(" [Warning] Task aborted\n"));
    EXPECT_THAT(run.out, HasSubstr(" Task completed with errors, check log for details\n"));
}

// With AlwaysSaveAbsolutePath=True the archiver gets the source folder's own wildcard path and not
// a list file. The same profile is then run again with a program that can no longer be executed.
TEST_F(RunProfileTest, WinZipAbsolutePathsAndAProgramThatCannotStart) {
    const std::string wz = MakeStandIn("wzzip");
    WriteSettings({TextKey("WinZipPath", wz)});
    const std::string a = MakeSource("a");
    std::vector<std::string> lines = {"ArchiveFormat=3", "AppendDateTime=False",
                                      "AlwaysSaveAbsolutePath=True", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, a, "zipped", tmp / "out")) {
        lines.push_back(l);
    }
    const std::string profile = WriteProfile("p.kvf", lines);
    RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The last argument is in quotes because it holds wildcards; the program path and the archive
    // path need none here.
    EXPECT_THAT(run.out, HasSubstr(" Executing: " + wz + " -ex -rP " + tmp / "out/zipped.zip" +
                                   " '" + a + "/*.*'\n"));

    // A file that exists but is no program: an error line, a counted error, the run completes.
    chmod(wz.c_str(), 0644);
    run = Run(ShellQuote(profile));
    // The code is 1, that of a run that took place and had errors. A profile that fails its check
    // before the run ends with 2, as RunNotificationTest shows.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr(" [Error] Unable to start the archiver"));
    EXPECT_THAT(run.out, HasSubstr(" Task completed with errors, check log for details\n"));
}

// Two runs of one profile: the first takes every file as a baseline, the second only what changed
// since. The state between them is kept in extended attributes on the source files.
TEST_F(RunProfileTest, IncrementalBaselineThenOnlyTheChangedFile) {
    const std::string source = MakeSource("data");
    // The archive marks need user extended attributes, which not every file system offers. Without
    // them the selection cannot be tested, so the test is skipped.
    if (!platform::ArchiveAttributeSupported(source + "/a.txt")) {
        GTEST_SKIP() << "no user extended attributes on " << tmp.path();
    }
    const std::string profile = IncrementalProfile(source);
    const std::string archive = tmp / "out/inc.zip";

    RunOutput run = Run("--yes " + ShellQuote(profile));  // Yes: make a baseline
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" Baseline archive will be created\n"));
    EXPECT_THAT(PythonZipNames(archive), HasSubstr(".hidden\na.txt\nsub/b.dat\n"));
    // A run that finds its archive already there updates it, as the update tests in
    // RunLinuxSourcesTest show. If the baseline stayed, a.txt would still be listed after the
    // second run and the last check would fail.
    fs::remove(archive);

    WriteFile(source + "/sub/b.dat", "changed");
    // --no turns down a new baseline, so the entry is left with its changed files alone.
    run = Run("--no " + ShellQuote(profile));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("Baseline")));
    const std::string names = PythonZipNames(archive);
    EXPECT_THAT(names, HasSubstr("bad: None\nsub/b.dat\n"));
    EXPECT_THAT(names, Not(HasSubstr("a.txt")));
}

// --check --list-files shows beforehand what a run takes, from the run's own selection (an
// incremental entry's marked files), and changes nothing: no archive, no mark, no log, no save.
TEST_F(RunProfileTest, DryRunListsWhatTheRunThenTakesAndChangesNothing) {
    const std::string source = MakeSource("data");
    if (!platform::ArchiveAttributeSupported(source + "/a.txt")) {
        GTEST_SKIP() << "no user extended attributes on " << tmp.path();
    }
    const std::string profile = IncrementalProfile(source);
    const std::string archive = tmp / "out/inc.zip";
    ASSERT_EQ(Run("--yes " + ShellQuote(profile)).exitCode, 0);  // a baseline clears the marks
    fs::remove(archive);
    // The baseline run made both an archive and a log. They have to go first, or the checks below
    // could not tell whether the dry run had written new ones.
    fs::remove(LogFilePath());
    WriteFile(source + "/sub/b.dat", "changed");
    // The blank and the quotes in the name show that the listing prints names as they are, without
    // shell quoting.
    WriteFile(source + "/new 'one'", "added");

    // "-m -" takes in attributes of every namespace and -d prints their values, so a mark that is
    // added, removed or altered anywhere in the tree changes this text.
    const std::string marks = "getfattr -R -d -m - --absolute-names " + ShellQuote(source);
    const std::string marksBefore = RunShell(marks).output;
    const std::string profileBefore = ReadFile(profile);
    const RunOutput dry = Run("--check --list-files " + ShellQuote(profile));
    EXPECT_EQ(dry.exitCode, 0) << dry.out << dry.err;
    // The whole output is compared, so any extra line fails the test. "added" is 5 bytes and
    // "changed" is 7, which gives the total of 12. The files a.txt and .hidden are absent because
    // the baseline cleared their marks.
    EXPECT_EQ(dry.out, "Folder " + source + " -> " + archive + "\n" + "  " + source +
                           "/new 'one'  5 bytes\n" + "  " + source + "/sub/b.dat  7 bytes\n" +
                           "  2 files, 12 bytes\n" + profile + ": ready to run\n");
    EXPECT_EQ(RunShell(marks).output, marksBefore) << "no archive mark changed";
    EXPECT_EQ(ReadFile(profile), profileBefore);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(LogFilePath()));

    // The real run must now take the two files that were listed. This also shows that the dry run
    // left their marks set, since otherwise they would not be selected.
    ASSERT_EQ(Run("--no " + ShellQuote(profile)).exitCode, 0);
    EXPECT_THAT(PythonZipNames(archive), HasSubstr("bad: None\nnew 'one'\nsub/b.dat\n"));
}

// Four files cover the cases: a mask that matches with an age over the limit, the same mask with
// an age under it, a second rule without a days key, and a file that no mask matches.
TEST_F(RunProfileTest, ClearFilesRulesDeleteByMaskAndAge) {
    const std::string junk = tmp / "junk";
    const std::time_t now = std::time(nullptr);
    const struct {
        const char* name;
        int ageDays;
    } files[] = {{"old.tmp", 8}, {"new.tmp", 6}, {"old.log", 30}, {"keep.txt", 30}};
    for (const auto& f : files) {
        WriteFile(junk + "/" + f.name, "x");
        // The extra 60 seconds keep each age just past a whole number of days, whatever time the
        // run itself takes. Against the limit of 7 days, old.tmp is 8 days and a minute old and
        // goes, while new.tmp is 6 days and a minute old and stays.
        platform::SetFileTime(junk + "/" + f.name, now - f.ageDays * 86400 - 60);
    }
    const std::string source = MakeSource("data");
    std::vector<std::string> lines = {"ArchiveFormat=0",
                                      "AppendDateTime=False",
                                      "FolderCount=1",
                                      "ClearFiles=True",
                                      "ClearFileCount=2",
                                      TextKey("ClearFile0", junk + "/*.tmp"),
                                      TextKey("ClearFileDays0", "7"),
                                      TextKey("ClearFile1", junk + "/*.log")};
    for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run("--defaults " + ShellQuote(WriteProfile("p.kvf", lines)));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The question is still printed, on the error stream, although --defaults answers it. The
    // deletions below show that the default answer lets the rule go ahead.
    EXPECT_THAT(run.err, HasSubstr("Are you sure you want to delete " + junk + "/*.tmp?"));
    EXPECT_THAT(run.out, HasSubstr(" Deleting file mask " + junk +
                                   "/*.tmp (deleted: 1, could not delete: 0)\n"));
    EXPECT_THAT(run.out, HasSubstr(" Deleting file mask " + junk +
                                   "/*.log (deleted: 1, could not delete: 0)\n"));
    EXPECT_FALSE(fs::exists(junk + "/old.tmp"));
    EXPECT_TRUE(fs::exists(junk + "/new.tmp"));
    EXPECT_FALSE(fs::exists(junk + "/old.log"));
    EXPECT_TRUE(fs::exists(junk + "/keep.txt"));
}

// The source tree is removed after a good run, so the archive is then the only copy left; that is
// why it is tested last, once the folder is gone.
TEST_F(RunProfileTest, EmptyAndDeleteSourceFoldersAfterASuccessfulRun) {
    const std::string source = MakeSource("data");
    std::vector<std::string> lines = {
        "ArchiveFormat=0",    "AppendDateTime=False",        "EmptyFolders=True",
        "DeleteFolders=True", "DeleteOnlyIfSuccessful=True", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Two files at the top, a.txt and .hidden, so the mask *.* is expected to cover hidden files
    // too. The files in sub are counted on a line of their own.
    EXPECT_THAT(run.out, HasSubstr(" Deleting " + source + "/*.* (2 files deleted)\n"));
    EXPECT_THAT(run.out, HasSubstr(" Deleting " + source + "/sub/*.* (1 files deleted)\n"));
    EXPECT_THAT(run.out, HasSubstr(" Deleted folder " + source + "\n"));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);
}

TEST_F(RunProfileTest, ProgramStartsAfterCompletionWithItsParameters) {
    const std::string marker = tmp / "marker";
    const std::string program = tmp / "after.sh";
    // The script writes its first two arguments into the file named by the third. If the quotes
    // around "two words" were not honoured, $3 would be the word after the blank and the marker
    // would never appear at its path.
    WriteFile(program, "#!/bin/sh\necho \"$1 $2\" > \"$3\"\n");
    chmod(program.c_str(), 0755);
    const std::string source = MakeSource("data");
    std::vector<std::string> lines = {
        "ArchiveFormat=0", "AppendDateTime=False", "FolderCount=1",
        TextKey("ExecuteAfterComplete", program),
        TextKey("ExecuteAfterCompleteParameters", "done \"two words\" " + marker)};
    for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The run does not wait for the program: give it a moment.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) {
        // At most 100 pauses of 0.05 seconds, so a program that never starts fails the test after
        // about five seconds instead of hanging it.
        RunShell("sleep 0.05");
    }
    ASSERT_TRUE(fs::exists(marker));
    EXPECT_EQ(ReadFile(marker), "done two words\n");
}

// The slash in DateFormat splits the log's name into a folder that does not exist and a file in
// it. The backup must still be made, and the lost log counts as an error in the exit code.
TEST_F(RunProfileTest, LogFileThatCannotBeWrittenIsAnErrorAndTheRunCompletes) {
    WriteSettings({TextKey("DateFormat", "yyyy/mm")});  // the log name gets a "/"
    const std::string source = MakeSource("data");
    // AppendDateTime=True puts the same stamp into the archive's name, where the slash is
    // replaced: a stamp of 2031/05 gives d_2031_05.zip.
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=True", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out,
                HasSubstr(" [Error] Unable to write log file \"" + LogFolder() + "tarvelo "));
    // The archive name's stamp was cleaned: "yyyy_mm".
    EXPECT_THAT(run.out,
                ::testing::ContainsRegex("Archive name: .*/out/d_[0-9]{4}_[0-9]{2}\\.zip"));
}

// A profile reached through a symbolic link (a relative one, from another folder): the run
// saves the entry's result into the file the link names, which keeps its owner and mode, and the
// link stays a link; no temporary file is left beside either.
TEST_F(RunProfileTest, AProfileBehindASymbolicLinkIsSavedIntoTheFileItNames) {
    const std::string source = MakeSource("data");
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
        lines.push_back(l);
    }
    WriteSettings();
    const std::string written = WriteProfile("p.kvf", lines);
    fs::create_directories(tmp / "real");
    fs::create_directories(tmp / "links");
    fs::rename(written, tmp / "real/p.kvf");
    // The target is relative to the folder of the link, not to the working folder of the run, so
    // the run has to resolve it from links/.
    fs::create_symlink("../real/p.kvf", tmp / "links/p.kvf");
    ASSERT_EQ(chmod((tmp / "real/p.kvf").c_str(), 0640), 0);
    // Giving a file to another owner takes root rights, and without them the test stops here. The
    // foreign owner matters: a file newly created by the run would belong to the run's own user,
    // so a save that loses the owner is noticed.
    ASSERT_EQ(chown((tmp / "real/p.kvf").c_str(), 65534, 65534), 0);

    const RunOutput run = Run(ShellQuote(tmp / "links/p.kvf"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);

    EXPECT_TRUE(fs::is_symlink(tmp / "links/p.kvf"));
    EXPECT_EQ(fs::read_symlink(tmp / "links/p.kvf"), "../real/p.kvf");
    // Proves that the run really saved into the linked file. Without this check, the owner and
    // mode below would also match a file that was never touched.
    EXPECT_THAT(ReadFile(tmp / "real/p.kvf"), ::testing::ContainsRegex("Folder0=\".*/data\\|20"));
    struct stat saved {};
    ASSERT_EQ(stat((tmp / "real/p.kvf").c_str(), &saved), 0);
    // The mask drops the file type bits of st_mode and keeps the permission bits with setuid,
    // setgid and sticky.
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_EQ(saved.st_uid, 65534u);
    EXPECT_EQ(saved.st_gid, 65534u);
    for (const char* folder : {"real", "links"}) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tmp / folder)) {
            names.push_back(e.path().filename().string());
        }
        // An exact comparison of each folder's whole content, so a leftover temporary file under
        // any name fails it.
        EXPECT_EQ(names, std::vector<std::string>{"p.kvf"}) << folder;
    }
}

}  // namespace
}  // namespace tarvelo::test
