// The run's error paths with the built-in writer: each makes the run end "with errors", leaves
// the entry's result as a user sees it, and what is on disk is what the log says.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "run/run_driver.h"
#include "support/recording_run_host.h"
#include "support/test_support.h"

namespace tarvelo::run {
namespace {

// Lets a test act on the files while the run goes, at the first current file or log line that
// names what it waits for.
class ActingHost : public test::RecordingRunHost {
  public:
    std::string fileTrigger;
    std::string lineTrigger;
    std::function<void(const std::string&)> act;

    void ShowCurrentFile(const std::string& file) override {
        if (!fileTrigger.empty() && file.find(fileTrigger) != std::string::npos && act) {
            fileTrigger.clear();
            act(file);
        }
    }
    void LogAppended(const LogEntry& line) override {
        RecordingRunHost::LogAppended(line);
        if (!lineTrigger.empty() && line.text.find(lineTrigger) != std::string::npos && act) {
            lineTrigger.clear();
            act(line.text);
        }
    }
};

class RunErrorPathsTest : public test::TempDirTest {
  protected:
    RunErrorPathsTest() {
        settings.LogFolder = tmp / "logs/";
        settings.DateFormat = "yyyy";
        profile.Options.ArchiveFormat = kFormatBuiltInZip;
        profile.Options.AppendDateTime = false;
        profile.Options.VerifyArchives = true;
        host.owner = &profile;
    }

    void AddEntry(const std::string& folder, const std::string& name) {
        FolderEntry entry;
        entry.Folder = folder;
        entry.ArchiveName = name;
        entry.DestinationFolder = tmp / "out";
        profile.Entries.push_back(entry);
    }

    void Run() {
        RunEnvironment environment;
        environment.profile = &profile;
        environment.settings = &settings;
        environment.host = &host;
        driver = std::make_unique<RunDriver>(environment);
        ASSERT_EQ(driver->Start(), StartResult::Ran);
        messages = host.Messages();
    }

    bool Logged(const std::string& message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    Profile profile;
    Settings settings;
    ActingHost host;
    std::unique_ptr<RunDriver> driver;
    std::vector<std::string> messages;
};

TEST_F(RunErrorPathsTest, AnArchiveThatCannotBeWrittenFailsItsEntryAndTheNextGoesOn) {
    test::WriteFile(tmp / "one/a.txt", "first");
    test::WriteFile(tmp / "two/b.txt", "second");
    AddEntry(tmp / "one", "one");
    AddEntry(tmp / "two", "two");
    // A folder where the first archive should go: the writer cannot put its file there.
    std::filesystem::create_directories(tmp / "out/one.zip/keep");
    Run();
    EXPECT_TRUE(Logged("[Error] Archive creation failed"));
    EXPECT_EQ(profile.Entries[0].LastSuccess, "Error");
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "out/one.zip/keep")) << "nothing was lost";
    EXPECT_TRUE(std::filesystem::is_regular_file(tmp / "out/two.zip"));
    EXPECT_NE(profile.Entries[1].LastSuccess, "Error");
    EXPECT_FALSE(Logged("Verifying 1 of 2 [" + tmp / "out/one.zip]"));
    EXPECT_TRUE(Logged("Verifying 1 of 1 [" + tmp / "out/two.zip]"));
    EXPECT_EQ(driver->State().ErrorCount, 1);
    EXPECT_TRUE(Logged("Task completed with errors, check log for details"));
}

TEST_F(RunErrorPathsTest, AnArchiveDamagedBeforeItsTestFailsVerification) {
    test::WriteFile(tmp / "src/a.bin", test::RandomBytes(200000, 5));
    AddEntry(tmp / "src", "src");
    const std::string archive = tmp / "out/src.zip";
    host.lineTrigger = "Archive successfully created";
    host.act = [&](const std::string&) {
        // Flip bytes in the middle of the compressed data.
        std::string bytes = test::ReadFile(archive);
        for (size_t i = 1000; i < 1100; ++i) {
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        }
        test::WriteFile(archive, bytes);
    };
    Run();
    EXPECT_TRUE(Logged("[Error] Verification failed on " + archive));
    EXPECT_TRUE(Logged("Verification completed with errors, check log for details"));
    EXPECT_EQ(driver->State().VerifyErrorCount, 1);
    EXPECT_EQ(driver->State().ErrorCount, 1);
    EXPECT_TRUE(Logged("Task completed with errors, check log for details"));
}

TEST_F(RunErrorPathsTest, AnAesArchiveIsVerifiedWithTheRunsPasswordAndADamagedEntryIsNamed) {
    test::WriteFile(tmp / "src/a.bin", test::RandomBytes(200000, 5));
    test::WriteFile(tmp / "src/b.txt", "intact");
    AddEntry(tmp / "src", "src");
    const std::string archive = tmp / "out/src.zip";
    const std::string passwordFile = tmp / "password";
    profile.Options.ArchiveEncryption = kEncryptionAes256;
    profile.Options.ArchivePasswordFile = passwordFile;
    for (const bool damage : {false, true}) {
        SCOPED_TRACE(damage ? "damaged" : "intact");
        test::WriteFile(passwordFile, "first password\n");
        std::filesystem::remove(archive);
        host.lineTrigger = "Archive successfully created";
        host.act = [&](const std::string&) {
            // Another password in the file from now on: the run keeps the one it read.
            test::WriteFile(passwordFile, "second password\n");
            if (damage) {
                std::string bytes = test::ReadFile(archive);
                const size_t at = bytes.find("a.bin") + 1000;
                bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
                test::WriteFile(archive, bytes);
            }
        };
        Run();
        EXPECT_TRUE(Logged("Verifying 1 of 1 [" + archive + "]"));
        EXPECT_EQ(Logged("[Error] a.bin: AES authentication failed: the encrypted data was "
                         "changed or damaged"),
                  damage);
        EXPECT_EQ(Logged("[Error] Verification failed on " + archive), damage);
        EXPECT_EQ(driver->State().ErrorCount, damage ? 1 : 0);
    }
}

// A file that gives fewer bytes than its size said when it was opened (as one cut short while
// it is read; sysfs files report 4096 bytes and hold a line): the engine reports it, the archive
// keeps what was read, and the entry and the run end with errors.
TEST_F(RunErrorPathsTest, AFileShorterThanItsSizeEndsTheEntryWithZipErrorsAndKeepsTheArchive) {
    const std::string folder = "/sys/kernel";
    ASSERT_EQ(std::filesystem::file_size(folder + "/cpu_byteorder"), 4096u);
    AddEntry(folder, "sys");
    profile.Entries[0].FileMask = "cpu_byteorder";
    Run();
    EXPECT_TRUE(Logged("[Error] Errors occured during ZIP operation"));
    EXPECT_FALSE(Logged("Archive successfully created"));
    EXPECT_EQ(profile.Entries[0].LastSuccess, "Error");
    EXPECT_EQ(driver->State().ErrorCount, 1);
    EXPECT_TRUE(Logged("Task completed with errors, check log for details"));
    // Another tool finds the archive sound, holding the line the file gave.
    const test::CommandResult listing = test::RunShell(
        test::ShellQuote(test::SystemPython()) +
        " -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "sys.stdout.write(str(z.testzip()) + \" \" + z.read(\"cpu_byteorder\").decode())' " +
        test::ShellQuote(tmp / "out/sys.zip"));
    EXPECT_EQ(listing.output, "None " + test::ReadFile(folder + "/cpu_byteorder"));
}

// /proc keeps no user extended attributes, so the archive attribute cannot be cleared there:
// an incremental entry warns once and will take the same files again next time.
TEST_F(RunErrorPathsTest, IncrementalEntryOnAFileSystemWithoutTheArchiveAttributeWarnsOnce) {
    const std::string folder = "/proc/sys/kernel/random";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    AddEntry(folder, "proc");
    profile.Entries[0].FileMask = "boot_id;poolsize";
    profile.Entries[0].Attributes = "Incremental";
    profile.Options.VerifyArchives = false;
    host.answers = {false};  // no baseline: only files with the attribute set are taken
    Run();
    const std::string warning =
        "[Warning] The file system of " + folder +
        "/boot_id keeps no archive attribute, incremental archives will take every file";
    const std::string other = "[Warning] The file system of " + folder +
                              "/poolsize keeps no archive attribute, incremental archives will "
                              "take every file";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), warning) +
                  std::count(messages.begin(), messages.end(), other),
              1);
    EXPECT_TRUE(Logged("Archive successfully created"));
    const test::CommandResult listing = test::RunShell(
        test::ShellQuote(test::SystemPython()) +
        " -c 'import sys, zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
        test::ShellQuote(tmp / "out/proc.zip"));
    EXPECT_EQ(listing.output, "['boot_id', 'poolsize']\n");

    // The second run takes both files again: their attribute still reads as set.
    host = ActingHost();
    host.owner = &profile;
    host.answers = {false};
    Run();
    const test::CommandResult again = test::RunShell(
        test::ShellQuote(test::SystemPython()) +
        " -c 'import sys, zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
        test::ShellQuote(tmp / "out/proc.zip"));
    EXPECT_EQ(again.output, "['boot_id', 'poolsize']\n");
}

}  // namespace
}  // namespace tarvelo::run
