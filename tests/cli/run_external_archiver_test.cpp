// tarvelo-run with external archivers: real 7-Zip given hostile paths, masks and passwords, a
// Stop while it runs, exit codes and archives left from earlier runs (with a stand-in archiver).
#include <dirent.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "support/file_hold.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;
using Names = std::set<std::string>;

class RunExternalArchiverTest : public TarveloRunTest {
  protected:
    RunExternalArchiverTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    void SetUp() override {
        sevenZip_ = SevenZipProgram();
        if (sevenZip_.empty()) {
            GTEST_SKIP() << "no 7-Zip here";
        }
    }

    // Dotless names, blanks, letter case, a hidden file and copies in a sub-folder.
    // An archiver stand-in: a shell script at tmp/`name`, ready to run.
    std::string StandIn(const std::string& name, const std::string& script) {
        const std::string path = tmp / name;
        WriteFile(path, "#!/bin/sh\n" + script);
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string MakeSource() {
        const std::string root = tmp / "src";
        for (const char* name :
             {"README", "README.md", "Makefile", "a.txt", "file one.txt", "Notes.TXT", "~lock.doc",
              ".hidden", "sub/NOTES", "sub/file one.txt", "sub/b.TXT", "sub/~tmp.doc"}) {
            WriteFile(root + "/" + name, std::string("content of ") + name + "\n");
        }
        return root;
    }

    void UseSevenZip(const std::string& format, const std::string& parameters) {
        WriteSettings({TextKey("7ZIPPath", "/usr/bin/" + sevenZip_), TextKey("7ZIPFormat", format),
                       TextKey("7ZIPParameters", parameters)});
    }

    // A profile archiving `source` once per mask pair, entry n into archive "cN".
    std::string Profile(int format, const std::string& source, const std::string& destination,
                        const std::vector<std::pair<std::string, std::string>>& masks,
                        const std::vector<std::string>& extra = {}) {
        std::vector<std::string> lines = {"ArchiveFormat=" + std::to_string(format),
                                          "AppendDateTime=False",
                                          "FolderCount=" + std::to_string(masks.size())};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (size_t i = 0; i < masks.size(); ++i) {
            for (const auto& l :
                 EntryKeys(static_cast<int>(i), source, std::string("c").append(std::to_string(i)),
                           destination, masks[i].first, masks[i].second)) {
                lines.push_back(l);
            }
        }
        return WriteProfile("p" + std::to_string(format) + ".kvf", lines);
    }

    // The files (not folders) in a ZIP archive, as Info-ZIP lists them.
    Names ZipFiles(const std::string& archive) {
        const CommandResult listing = RunShell("unzip -Z1 " + ShellQuote(archive));
        EXPECT_EQ(listing.exitCode, 0) << archive << "\n" << listing.output;
        Names names;
        std::istringstream lines(listing.output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() != '/') {
                names.insert(line);
            }
        }
        return names;
    }

    // The files (not folders) in any archive 7-Zip reads.
    Names SevenZipFiles(const std::string& archive, const std::string& password = "") {
        const std::string key = password.empty() ? "" : " -p" + ShellQuote(password);
        const CommandResult listing =
            RunShell(sevenZip_ + " l -slt" + key + " " + ShellQuote(archive));
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        // Entries follow the "----------" line; a folder says so in its attributes.
        Names names;
        std::istringstream lines(listing.output);
        bool entries = false;
        std::string path;
        for (std::string line; std::getline(lines, line);) {
            if (line == "----------") {
                entries = true;
            } else if (entries && line.rfind("Path = ", 0) == 0) {
                path = line.substr(7);
                names.insert(path);
            } else if (line.rfind("Attributes = D", 0) == 0 || line == "Folder = +") {
                names.erase(path);
            }
        }
        return names;
    }

    // True while some process has `text` in its command line.
    static bool ProcessWithArgument(const std::string& text) {
        DIR* proc = opendir("/proc");
        bool found = false;
        while (dirent* item = proc != nullptr ? readdir(proc) : nullptr) {
            const std::string cmdline = std::string("/proc/") + item->d_name + "/cmdline";
            if (item->d_name[0] < '1' || item->d_name[0] > '9' || !fs::exists(cmdline)) {
                continue;
            }
            std::string args = ReadFile(cmdline);
            found = found || args.find(text) != std::string::npos;
        }
        if (proc != nullptr) {
            closedir(proc);
        }
        return found;
    }

    std::string sevenZip_;
};

// A destination made to look like more switches is one argument: 7-Zip writes the archive
// there and deletes nothing ("-sdel" would delete the files it archived).
TEST_F(RunExternalArchiverTest, HostileDestinationIsOneArgumentAndDeletesNothing) {
    UseSevenZip("7Z", "-r -t7z");
    const std::string source = MakeSource();
    const std::string destination = tmp / "x/a\" -sdel \"b";
    const RunOutput run = Run(ShellQuote(Profile(2, source, destination, {{"*.*", ""}})));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const Names all = {".hidden",      "Makefile",     "Notes.TXT", "README",    "README.md",
                       "a.txt",        "file one.txt", "sub/NOTES", "sub/b.TXT", "sub/file one.txt",
                       "sub/~tmp.doc", "~lock.doc"};
    for (const std::string& name : all) {
        EXPECT_TRUE(fs::exists(source + "/" + name)) << name;
    }
    const std::string archive = destination + "/c0.7z";
    ASSERT_TRUE(fs::exists(archive)) << run.out;
    EXPECT_EQ(SevenZipFiles(archive), all);
    // The files go by a list of our own selection; a recursion switch would match each listed
    // name again in every sub-folder and is left out.
    EXPECT_THAT(run.out, HasSubstr(" Executing: /usr/bin/" + sevenZip_ + " a -ssc- -t7z " +
                                   "-scsUTF-8 -spd " + ShellQuote(archive) + " @/"));
}

// Each mask selects with 7-Zip what it selects with the built-in writer: "*.*" takes README and
// Makefile, a mask with a blank is one mask and takes that one file, letter case does not
// matter, excludes apply at every depth.
TEST_F(RunExternalArchiverTest, MasksSelectWhatTheBuiltInWriterSelects) {
    UseSevenZip("ZIP", "-r -tzip");
    const std::string source = MakeSource();
    const std::vector<std::pair<std::string, std::string>> masks = {
        {"*.*", ""}, {"file one.txt", ""}, {"*.txt", ""}, {"README.*", ""}, {"*.*", "~*.*;*.txt"}};
    const std::vector<Names> expected = {
        {".hidden", "Makefile", "Notes.TXT", "README", "README.md", "a.txt", "file one.txt",
         "sub/NOTES", "sub/b.TXT", "sub/file one.txt", "sub/~tmp.doc", "~lock.doc"},
        {"file one.txt"},
        {"Notes.TXT", "a.txt", "file one.txt", "sub/b.TXT", "sub/file one.txt"},
        {"README", "README.md"},
        {".hidden", "Makefile", "README", "README.md", "sub/NOTES"},
    };
    const RunOutput builtIn = Run(ShellQuote(Profile(0, source, tmp / "builtin", masks)));
    ASSERT_EQ(builtIn.exitCode, 0) << builtIn.out << builtIn.err;
    const RunOutput seven = Run(ShellQuote(Profile(2, source, tmp / "seven", masks)));
    ASSERT_EQ(seven.exitCode, 0) << seven.out << seven.err;
    for (size_t i = 0; i < masks.size(); ++i) {
        const std::string name = "/c" + std::to_string(i) + ".zip";
        EXPECT_EQ(ZipFiles(tmp / ("seven" + name)), expected[i]) << masks[i].first;
        EXPECT_EQ(ZipFiles(tmp / ("builtin" + name)), expected[i]) << masks[i].first;
    }
    // The masks reach 7-Zip as the list of the files they select.
    EXPECT_THAT(seven.out, HasSubstr(" -spd " + tmp / "seven/c1.zip" + " @/"));
}

// Stop ends 7-Zip at once; the entry and the run are errors, and no part of an archive stays.
TEST_F(RunExternalArchiverTest, StopDuringSevenZipEndsItAndTheRunFails) {
    UseSevenZip("7Z", "-r -t7z -mx=9 -mmt=1");
    for (int i = 0; i < 6; ++i) {
        WriteFile(tmp / ("big/part" + std::to_string(i) + ".bin"), RandomBytes(8 << 20, i));
    }
    const std::string profile = Profile(2, tmp / "big", tmp / "out", {{"*.*", ""}});
    const std::string archive = tmp / "out/c0.7z";
    const std::string outFile = tmp / "out.txt";
    // 7-Zip blocks when it opens part3.bin: it is then surely at work.
    FileHold hold(tmp / "big/part3.bin");
    ASSERT_TRUE(hold.Held());
    const pid_t pid = Spawn({profile}, outFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(hold.WaitUntilOpened());
    ASSERT_TRUE(ProcessWithArgument(archive));
    const auto stopped = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    hold.Release();
    int status = 0;
    waitpid(pid, &status, 0);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped);
    EXPECT_LT(seconds.count(), 8.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(ProcessWithArgument(archive));
    EXPECT_FALSE(fs::exists(archive));
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out, HasSubstr(" [Error] Archive creation aborted\n"));
    EXPECT_THAT(out, HasSubstr(" [Warning] Task aborted\n"));
    EXPECT_THAT(out, Not(HasSubstr("Archive successfully created")));
    EXPECT_THAT(out, Not(HasSubstr("Task completed successfully")));
    EXPECT_THAT(out, HasSubstr(" Task completed with errors, check log for details\n"));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(fs::exists(tmp / ("big/part" + std::to_string(i) + ".bin")));
    }
}

// A password on the archiver's command line reaches 7-Zip but no line of the log.
TEST_F(RunExternalArchiverTest, PasswordReachesTheArchiverButNotTheLog) {
    const std::string password = "S3cret-Pw";
    UseSevenZip("7Z", "-r -t7z -mhe=on -p" + password);
    const std::string source = MakeSource();
    const RunOutput run = Run(ShellQuote(Profile(2, source, tmp / "out", {{"*.txt", ""}})));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string archive = tmp / "out/c0.7z";
    EXPECT_EQ(RunShell(sevenZip_ + " t -p" + password + " " + ShellQuote(archive)).exitCode, 0);
    EXPECT_NE(RunShell(sevenZip_ + " t -pwrong " + ShellQuote(archive)).exitCode, 0);
    EXPECT_EQ(SevenZipFiles(archive, password).count("sub/b.TXT"), 1u);
    EXPECT_THAT(run.out, HasSubstr(" -mhe=on '-p***' "));
    const std::string log = ReadFile(LogFilePath());
    EXPECT_THAT(log, HasSubstr("'-p***'"));
    EXPECT_THAT(log, Not(HasSubstr(password)));
    EXPECT_THAT(run.out, Not(HasSubstr(password)));
    EXPECT_THAT(run.err, Not(HasSubstr(password)));
}

// WinRAR's and WinZip's password switches are masked too (a stand-in records what it gets).
TEST_F(RunExternalArchiverTest, WinRarAndWinZipPasswordsAreMaskedInTheSavedLog) {
    const std::string source = MakeSource();
    const std::string tool =
        StandIn("tool",
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n"
                "for a in \"$@\"; do case \"$a\" in *.rar|*.zip) : > \"$a\";; esac; done\n");
    const struct {
        int format;
        std::string key;
        std::string parameters;
        std::string secret;
        std::string shown;
    } cases[] = {
        // WinRAR reads the list of files, so the recursion switch is left out.
        {1, "WinRAR", "-r -hp\"Rar Pw7\" -s", "Rar Pw7", " a '-hp***' -s -scfl "},
        {3, "WinZip", "-ex -rp -sZipPw9", "ZipPw9", "-ex -rp '-s***'"},
    };
    for (const auto& c : cases) {
        WriteSettings({TextKey(c.key + "Path", tool), TextKey(c.key + "Parameters", c.parameters)});
        fs::remove(tool + ".args");
        const RunOutput run =
            Run(ShellQuote(Profile(c.format, source, tmp / "out", {{"*.*", ""}})));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_THAT(ReadFile(tool + ".args"), HasSubstr(c.secret + "\n"));  // the tool got it
        const std::string log = ReadFile(LogFilePath());
        EXPECT_THAT(log, HasSubstr(c.shown));
        EXPECT_THAT(log, Not(HasSubstr(c.secret)));
        EXPECT_THAT(run.out, Not(HasSubstr(c.secret)));
    }
}

// The archiver gets the environment the user gave the run, with or without tunables of the C
// library, and no variable of the runner's own.
TEST_F(RunExternalArchiverTest, TheArchiverSeesTheEnvironmentTheRunWasGiven) {
    const std::string source = MakeSource();
    const std::string tool =
        StandIn("tool",
                "env | grep -E '^(GLIBC_TUNABLES|TARVELO_)' | sort > \"$0.env\"\n"
                "for a in \"$@\"; do case \"$a\" in *.rar) : > \"$a\";; esac; done\n");
    WriteSettings({TextKey("WinRARPath", tool), TextKey("WinRARParameters", "-r")});
    for (const std::string& given : {std::string(), std::string("glibc.malloc.check=0")}) {
        SetCommandPrefix(given.empty() ? "env -u GLIBC_TUNABLES"
                                       : "env GLIBC_TUNABLES=" + ShellQuote(given));
        fs::remove(tool + ".env");
        const RunOutput run = Run(ShellQuote(Profile(1, source, tmp / "out", {{"*.*", ""}})));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(ReadFile(tool + ".env"), given.empty() ? "" : "GLIBC_TUNABLES=" + given + "\n");
    }
}

// An archive that exists from an earlier run does not count as made by this one: not when the
// archiver fails on it, not when it ends with 0 and writes nothing.
TEST_F(RunExternalArchiverTest, AnArchiveFromAnEarlierRunIsNotCreatedByThisOne) {
    UseSevenZip("7Z", "-r -t7z");
    const std::string source = MakeSource();
    const std::string archive = tmp / "out/c0.7z";
    WriteFile(archive, "left by an earlier run, and no 7z archive");
    RunOutput run = Run(ShellQuote(Profile(2, source, tmp / "out", {{"*.*", ""}})));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr(" [Error] Archive creation failed: 7-Zip ended with exit "
                                   "code 2\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Archive successfully created")));
    EXPECT_EQ(ReadFile(archive), "left by an earlier run, and no 7z archive");  // not ours

    // A stand-in that reports success and writes nothing.
    const std::string rar = StandIn("rar", "exit 0\n");
    WriteSettings({TextKey("WinRARPath", rar)});
    WriteFile(tmp / "out/c0.rar", "old");
    run = Run(ShellQuote(Profile(1, source, tmp / "out", {{"*.*", ""}})));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.out, HasSubstr(" Return code: 0\n"));
    EXPECT_THAT(
        run.out,
        HasSubstr(" [Error] Archive was not written by this run: " + tmp / "out/c0.rar" + "\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Archive successfully created")));
    EXPECT_THAT(run.out, HasSubstr(" Task completed with errors, check log for details\n"));
}

// Emptying with 7-Zip deletes exactly the files our own selection gave it and its archive holds:
// for each pair of masks the archive holds what the built-in writer takes, and every other
// file stays. A mask beginning with "-" is a name, never a switch.
TEST_F(RunExternalArchiverTest, SevenZipArchivesOurSelectionAndEmptyingKeepsTheRest) {
    UseSevenZip("7Z", "-r -t7z");
    const std::vector<std::pair<std::string, std::string>> masks = {
        {"*.*", "sub"}, {"*.*", "sub*"}, {"*.*", ".*"}, {"*.", ""}, {"-x*.txt;*.md", ""}};
    const std::vector<std::string> files = {"README",   "README.md",     "a.txt",     ".hidden",
                                            "-x.txt",   "sub/NOTES",     "sub/b.txt", "sub/.cfg",
                                            "subway.c", "deep/sub/c.txt"};
    for (size_t i = 0; i < masks.size(); ++i) {
        SCOPED_TRACE(masks[i].first + " / " + masks[i].second);
        const std::string kept = tmp / ("kept" + std::to_string(i));
        const std::string emptied = tmp / ("emptied" + std::to_string(i));
        for (const std::string& name : files) {
            WriteFile(kept + "/" + name, "content of " + name);
            WriteFile(emptied + "/" + name, "content of " + name);
        }
        // The built-in writer's selection, from a copy that is not emptied.
        const RunOutput builtIn =
            Run(ShellQuote(Profile(0, kept, tmp / ("b" + std::to_string(i)), {masks[i]})));
        ASSERT_EQ(builtIn.exitCode, 0) << builtIn.out;
        const Names selected = ZipFiles(tmp / ("b" + std::to_string(i)) + "/c0.zip");
        ASSERT_FALSE(selected.empty());

        const RunOutput seven = Run(ShellQuote(
            Profile(2, emptied, tmp / ("s" + std::to_string(i)), {masks[i]},
                    {"EmptyFolders=True", "DeleteFolders=True", "DeleteOnlyIfSuccessful=True"})));
        ASSERT_EQ(seven.exitCode, 0) << seven.out << seven.err;
        EXPECT_EQ(SevenZipFiles(tmp / ("s" + std::to_string(i)) + "/c0.7z"), selected);
        for (const std::string& name : files) {
            EXPECT_EQ(fs::exists(emptied + "/" + name), selected.count(name) == 0) << name;
        }
    }
}

// A symbolic link that leads back up its tree, and a destination given relative to the current
// folder: 7-Zip gets only the selected files, and the archive lands where the built-in writer
// puts it, not inside the source folder.
TEST_F(RunExternalArchiverTest, ALinkLoopAndARelativeDestinationMeanWhatTheyMeanBuiltIn) {
    UseSevenZip("7Z", "-r -t7z");
    const std::string source = tmp / "src";
    WriteFile(source + "/a.txt", "alpha");
    WriteFile(source + "/sub/b.txt", "beta");
    fs::create_directory_symlink("..", source + "/sub/loop");
    fs::create_directories(tmp / "work");
    SetCommandPrefix("cd " + ShellQuote(tmp / "work") + " &&");
    for (int format : {0, 2}) {
        const std::string destination = "out" + std::to_string(format);
        const RunOutput run = Run(ShellQuote(Profile(format, source, destination, {{"*.*", ""}})));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::string archive =
            tmp / ("work/" + destination + "/c0." + (format == 0 ? "zip" : "7z"));
        ASSERT_TRUE(fs::exists(archive)) << run.out;
        EXPECT_FALSE(fs::exists(source + "/" + destination));
        EXPECT_EQ(SevenZipFiles(archive), (Names{"a.txt", "sub/b.txt"}));
    }
}
}  // namespace
}  // namespace tarvelo::test
