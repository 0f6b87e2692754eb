// End-to-end runs of tarvelo-run where something the profile asks for cannot be done: a missing
// or unreadable source, a file shorter than its size, services that cannot be stopped, a password
// written in clear. Each is an error of the run (exit code 1) that names what failed, and --check
// reports what it can beforehand.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <link.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/local_server.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class RunFailuresTest : public TarveloRunTest {
  protected:
    RunFailuresTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    std::string OneEntryProfile(const std::string& source, const std::vector<std::string>& extra) {
        std::vector<std::string> lines = {"AppendDateTime=False", "FolderCount=1"};
        lines.insert(lines.end(), extra.begin(), extra.end());
        for (const auto& l : EntryKeys(0, source, "d", tmp / "out")) {
            lines.push_back(l);
        }
        return WriteProfile("p.kvf", lines);
    }
};

TEST_F(RunFailuresTest, AMissingOrUnreadableSourceFolderIsAnErrorWithNoArchiveForEveryArchiver) {
    // A stand-in archiver that would make an archive of nothing if it were started.
    const std::string standIn = tmp / "7z";
    WriteFile(standIn,
              "#!/bin/sh\ntouch \"$0.started\"\nfor a in \"$@\"; do case \"$a\" in "
              "*.7z) : > \"$a\";; esac; done\n");
    chmod(standIn.c_str(), 0755);
    WriteSettings({TextKey("7ZIPPath", standIn)});
    const std::string missing = tmp / "no such folder";
    const std::string locked = tmp / "locked folder";
    WriteFile(locked + "/secret.txt", "not readable by the user");
    // Root may read anything: run as an ordinary user who cannot list "locked folder".
    RunShell("chmod -R a+rwX " + ShellQuote(tmp.path()));
    chmod(locked.c_str(), 0);
    SetCommandPrefix("setpriv --reuid=65534 --regid=65534 --clear-groups");
    const struct {
        std::string source, checkLine, runLine;
    } sources[] = {
        {missing, "Source folder does not exist: \"" + missing + "\"",
         " [Error] Source folder \"" + missing + "\" does not exist\n"},
        {locked, "Source folder cannot be read: \"" + locked + "\"",
         " [Error] Unable to read folder " + locked + "/\n"},
    };
    const struct {
        const char* format;
        const char* archive;
    } archivers[] = {{"ArchiveFormat=0", "out/d.zip"}, {"ArchiveFormat=2", "out/d.7z"}};
    for (const auto& source : sources) {
        for (const auto& c : archivers) {
            SCOPED_TRACE(source.source + " " + c.format);
            const std::string profile = OneEntryProfile(source.source, {c.format});
            const RunOutput check = Run("--check " + ShellQuote(profile));
            EXPECT_EQ(check.exitCode, 2);
            EXPECT_THAT(check.out, HasSubstr(source.checkLine));

            const RunOutput run = Run(ShellQuote(profile));
            EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
            EXPECT_THAT(run.out, HasSubstr(source.runLine));
            EXPECT_THAT(run.out, Not(HasSubstr("successfully")));
            EXPECT_THAT(run.out, HasSubstr("Task completed with errors"));
            EXPECT_FALSE(fs::exists(tmp / c.archive));
        }
    }
    chmod(locked.c_str(), 0755);
    EXPECT_FALSE(fs::exists(standIn + ".started"));
    EXPECT_EQ(ReadFile(locked + "/secret.txt"), "not readable by the user");
}

TEST_F(RunFailuresTest, AnUnreadableSubFolderIsNamedCountedAndTheSourceIsNotEmptied) {
    WriteFile(tmp / "data/a.txt", "readable");
    WriteFile(tmp / "data/locked/secret.txt", "not readable by the user");
    WriteFile(tmp / "data/listed only/secret.txt", "listed but not searchable");
    WriteSettings();
    const std::string profile =
        OneEntryProfile(tmp / "data", {"ArchiveFormat=0", "EmptyFolders=True"});
    // Root may read anything: run as an ordinary user who can read all but "locked".
    RunShell("chmod -R a+rwX " + ShellQuote(tmp.path()));
    chmod((tmp / "data/locked").c_str(), 0);
    chmod((tmp / "data/listed only").c_str(), 0444);
    SetCommandPrefix("setpriv --reuid=65534 --regid=65534 --clear-groups");
    const RunOutput run = Run(ShellQuote(profile));
    chmod((tmp / "data/locked").c_str(), 0755);
    chmod((tmp / "data/listed only").c_str(), 0755);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" [Error] Unable to read folder " + tmp / "data/locked/\n"));
    EXPECT_THAT(run.out,
                HasSubstr(" [Error] Unable to read folder " + tmp / "data/listed only/\n"));
    // What was readable is archived; nothing of the source is deleted, since the archive is
    // short of the locked folder.
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);
    EXPECT_EQ(ReadFile(tmp / "data/a.txt"), "readable");
    EXPECT_EQ(ReadFile(tmp / "data/locked/secret.txt"), "not readable by the user");
    EXPECT_EQ(ReadFile(tmp / "data/listed only/secret.txt"), "listed but not searchable");
}

// A file that gives fewer bytes than its size said (sysfs files report 4096 bytes and hold one
// line): the ZIP engine's error ends the run with errors, and the archive holds what was read.
TEST_F(RunFailuresTest, AFileShorterThanItsSizeIsAZipErrorOfTheRun) {
    const std::string folder = "/sys/kernel";
    ASSERT_EQ(fs::file_size(folder + "/cpu_byteorder"), 4096u);
    WriteSettings();
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                      "VerifyArchives=True", "FolderCount=1"};
    for (const auto& l : EntryKeys(0, folder, "sys", tmp / "out", "cpu_byteorder")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" [Error] Errors occured during ZIP operation\n"));
    // The file is named, with what the archive holds of it.
    EXPECT_THAT(
        run.out,
        HasSubstr("[Error] " + folder + "/cpu_byteorder could not be read to its end: archived " +
                  std::to_string(ReadFile(folder + "/cpu_byteorder").size()) + " of 4096 bytes\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Archive successfully created")));
    EXPECT_THAT(run.out, HasSubstr("Task completed with errors"));
    const std::string archive = tmp / "out/sys.zip";
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0);
    EXPECT_EQ(RunShell("unzip -p " + ShellQuote(archive) + " cpu_byteorder").output,
              ReadFile(folder + "/cpu_byteorder"));
}

// Under a file size limit (ulimit -f) a write past it fails as on a full disk: the run says
// so, removes its temporary archive, keeps the older archive of the same name as it was, saves
// its log and ends with errors, in the first write of the archive as in an update.
TEST_F(RunFailuresTest, AFileSizeLimitIsAFullDiskNotTheEndOfTheProgram) {
    WriteSettings();
    const std::string profile = OneEntryProfile(tmp / "data", {"ArchiveFormat=0"});
    const std::string archive = tmp / "out/d.zip";
    for (const bool olderArchive : {false, true}) {
        SCOPED_TRACE(olderArchive ? "update" : "first archive");
        fs::remove_all(tmp / "out");
        fs::remove_all(tmp / "data");
        std::string before;
        if (olderArchive) {
            WriteFile(tmp / "data/small.txt", "small");
            SetCommandPrefix("");
            ASSERT_EQ(Run(ShellQuote(profile)).exitCode, 0);
            before = ReadFile(archive);
        }
        // Random bytes stay as large in the archive: 2 MiB against a limit of 512 KiB.
        WriteFile(tmp / "data/big.bin", RandomBytes(2 << 20, 7));
        fs::remove(LogFilePath());
        SetCommandPrefix("bash -c 'ulimit -f 512 && exec \"$0\" \"$@\"'");
        const RunOutput run = Run(ShellQuote(profile));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr("Not enough room to write archive"));
        EXPECT_THAT(run.out, HasSubstr("Task completed with errors"));
        EXPECT_EQ(RunShell("ls -A " + ShellQuote(tmp / "out") + " | grep -F .tarvelo-").output, "");
        if (olderArchive) {
            EXPECT_EQ(ReadFile(archive), before);
            EXPECT_EQ(RunShell("unzip -p " + ShellQuote(archive) + " small.txt").output, "small");
        } else {
            EXPECT_FALSE(fs::exists(archive));
        }
        ASSERT_TRUE(fs::exists(LogFilePath())) << run.err;
        EXPECT_THAT(ReadFile(LogFilePath()), HasSubstr("Task completed with errors"));
        EXPECT_EQ(ReadFile(tmp / "data/big.bin").size(), 2u << 20);
    }
}

TEST_F(RunFailuresTest, ServicesThatCannotBeStoppedMakeTheRunEndWithErrors) {
    WriteFile(tmp / "data/a.txt", "a");
    const std::string profile = OneEntryProfile(
        tmp / "data", {"ArchiveFormat=0", "StopServiceCount=1", TextKey("StopService0", "Database"),
                       "RestartServiceCount=1", TextKey("RestartService0", "Database")});
    const RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // No system bus answers in the test environment; where one does, the service is unknown.
    EXPECT_THAT(run.out,
                ::testing::AnyOf(
                    HasSubstr(" [Error] Service control is not available here, services were not "
                              "stopped\n"),
                    HasSubstr(" [Error] Service \"Database\" not found, it was not stopped\n")));
    EXPECT_THAT(run.out, HasSubstr("Task completed with errors"));
    // The archive is still made: the backup goes on, it is only not the one asked for.
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);
}

// libsystemd is loaded only when services are first queried: where it cannot be, a run that
// must stop a service names the library and what needs it, and still ends with errors. The
// library is made unloadable for tarvelo-run alone, by putting an empty file over it in a mount
// namespace of its own.
TEST_F(RunFailuresTest, ServicesWithoutLoadableLibsystemdMakeTheRunEndWithErrors) {
    void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        GTEST_SKIP() << "libsystemd.so.0 is not installed here";
    }
    // The file as the loader names it, and the file itself (the name may be a link).
    const std::string loaderName = map->l_name;
    dlclose(handle);
    const std::string library = fs::canonical(loaderName);
    std::string unshare;
    for (const char* candidate : {"unshare -m", "unshare -Urm"}) {
        if (RunShell(std::string(candidate) + " mount --bind /dev/null " + ShellQuote(library))
                .exitCode == 0) {
            unshare = candidate;
            break;
        }
    }
    if (unshare.empty()) {
        GTEST_SKIP() << "no mount namespace can be made here";
    }
    SetCommandPrefix(
        unshare + " sh -c " +
        ShellQuote("mount --bind /dev/null " + ShellQuote(library) + " && exec \"$0\" \"$@\""));
    WriteFile(tmp / "data/a.txt", "a");
    const std::string profile = OneEntryProfile(
        tmp / "data", {"ArchiveFormat=0", "StopServiceCount=1", TextKey("StopService0", "Database"),
                       "RestartServiceCount=1", TextKey("RestartService0", "Database")});
    // The loader's own words come between the two, after the file it tried.
    const std::string cannotLoad =
        "libsystemd (libsystemd.so.0) cannot be loaded: " + loaderName + ": ";
    const std::string needs =
        "; starting and stopping services needs it (Debian package libsystemd0)\n";

    RunOutput run = Run("--check " + ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Service control is not available here, services cannot be "
                                   "stopped: " +
                                   cannotLoad));
    EXPECT_THAT(run.out, HasSubstr(needs));

    run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" [Error] Service control is not available here, services "
                                   "were not stopped: " +
                                   cannotLoad));
    EXPECT_THAT(run.out, HasSubstr(needs));
    EXPECT_THAT(run.out, HasSubstr("Task completed with errors"));
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/d.zip")).exitCode, 0);
    // The library was hidden from the run only.
    EXPECT_NE(fs::file_size(library), 0u);
}

TEST_F(RunFailuresTest, AnFtpPasswordWrittenInClearIsReportedNotSentAsAnEmptyOne) {
    fs::create_directories(tmp / "ftproot");
    LocalServer ftp(FtpServerScript(),
                    {"--root", tmp / "ftproot", "--user", "backup", "--password", "s3cret"});
    WriteFile(tmp / "data/a.txt", "a");
    const std::string profile = OneEntryProfile(
        tmp / "data", {"ArchiveFormat=0", "UploadToFTP=True", TextKey("FTPServer", "127.0.0.1"),
                       "FTPPort=" + std::to_string(ftp.port()), TextKey("FTPUser", "backup"),
                       TextKey("FTPPass", "s3cret")});
    const std::string message =
        "The FTP password (FTPPass) of the profile is not in the stored form; replace it with "
        "what \"tarvelo-run --obscure-password -\" prints for it";

    const RunOutput check = Run("--check " + ShellQuote(profile));
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_THAT(check.out, HasSubstr(message));

    const RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" [Error] " + message + ", archives were not uploaded\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("530")));
    EXPECT_TRUE(fs::is_empty(tmp / "ftproot"));
    EXPECT_TRUE(fs::exists(tmp / "out/d.zip"));  // the backup itself is made
}

}  // namespace
}  // namespace tarvelo::test
