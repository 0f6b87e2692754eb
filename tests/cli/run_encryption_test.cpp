// Encrypted archives through tarvelo-run: the profile's ArchiveEncryption and the three places
// its password comes from, verification with it, and --test / --extract of AES archives.
#include <gmock/gmock.h>

#include <filesystem>

#include "profile/stored_password.h"
#include "support/tarvelo_run_fixture.h"
#include "support/tree_compare.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// The blank makes quoting matter: unquoted, a shell would split the password into two arguments.
// The tests also search the program's output for this text to catch a leak.
constexpr const char* kPassword = "Backup s3cret";

class RunEncryptionTest : public TarveloRunTest {
  protected:
    RunEncryptionTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // A fatal assertion in SetUp keeps the test body from running, so a machine without 7-Zip
    // fails these tests instead of skipping them. The random bytes of b.dat hardly compress, so
    // its archived data stays near 70000 bytes; the damage test counts on that size.
    void SetUp() override {
        source = tmp / "data";
        WriteFile(source + "/a.txt", std::string(5000, 'a') + "\n");
        WriteFile(source + "/sub/b.dat", RandomBytes(70000, 1));
        seven = SevenZipProgram();
        ASSERT_FALSE(seven.empty());
    }

    // Runs a built-in ZIP profile that verifies its archive out/data.zip.
    RunOutput RunProfile(const std::vector<std::string>& encryptionLines) {
        // With AppendDateTime off the archive name is fixed, which is what lets Archive() name it
        // in advance.
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "VerifyArchives=True", "FolderCount=1"};
        for (const auto& l : EntryKeys(0, source, "data", tmp / "out"))
            lines.push_back(l);
        lines.insert(lines.end(), encryptionLines.begin(), encryptionLines.end());
        // An archive left by the previous case would otherwise pass for one made by this run.
        // Removing a folder that does not exist is no error, so the first call works too.
        fs::remove_all(tmp / "out");
        return Run(ShellQuote(WriteProfile("p.kvf", lines)));
    }

    std::string Archive() const { return tmp / "out/data.zip"; }

    std::string source;
    std::string seven;
};

TEST_F(RunEncryptionTest, ProfileEncryptsWithItsPasswordAndSevenZipOpensTheArchive) {
    // The line break belongs to the file, not to the password: 7-Zip later opens the archive with
    // kPassword alone.
    WriteFile(tmp / "pw.txt", std::string(kPassword) + "\n");
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string environment;
        const char* method;  // as 7-Zip lists it
    };
    // The three password sources are each tried with AES; the traditional method is tried with the
    // stored password only.
    const Case cases[] = {
        {"stored password, AES",
         {"ArchiveEncryption=2", TextKey("ArchivePassword", ObscureStoredPassword(kPassword))},
         "",
         "Method = AES-256 Deflate"},
        {"password file, AES",
         {"ArchiveEncryption=2", TextKey("ArchivePasswordFile", tmp / "pw.txt")},
         "",
         "Method = AES-256 Deflate"},
        {"environment, AES",
         {"ArchiveEncryption=2"},
         std::string("env TARVELO_ARCHIVE_PASSWORD=") + ShellQuote(kPassword),
         "Method = AES-256 Deflate"},
        {"stored password, traditional",
         {"ArchiveEncryption=1", TextKey("ArchivePassword", ObscureStoredPassword(kPassword))},
         "",
         "Method = ZipCrypto Deflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, so that the variable of the environment case does not stay in force
        // for the case after it.
        SetCommandPrefix(c.environment);
        const RunOutput run = RunProfile(c.lines);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // This line shows that the verification step ran on the encrypted archive, for which the
        // runner needs the password again.
        EXPECT_THAT(run.out, HasSubstr(" Verifying 1 of 1 [" + Archive() + "]\n"));
        EXPECT_THAT(run.out, HasSubstr(" Task completed successfully\n"));
        // Standard output, standard error and the saved log are searched together, so a leak into
        // any of them fails the case.
        EXPECT_THAT(run.out + run.err + ReadFile(LogFilePath()), Not(HasSubstr(kPassword)));

        // Switch and password are quoted as one word, '-pBackup s3cret', because 7-Zip takes the
        // password from the same argument as -p.
        const std::string pw = ShellQuote(std::string("-p") + kPassword);
        const auto listing = RunShell(seven + " l -slt " + pw + " " + ShellQuote(Archive()));
        EXPECT_THAT(listing.output, HasSubstr(c.method));
        EXPECT_EQ(RunShell(seven + " t " + pw + " " + ShellQuote(Archive())).exitCode, 0);
        const std::string restored = tmp / "restored";
        // Files restored in an earlier case would hide an entry missing from this archive.
        fs::remove_all(restored);
        const auto x = RunShell(seven + " x -y " + pw + " -o" + ShellQuote(restored) + " " +
                                ShellQuote(Archive()) + " 2>&1");
        EXPECT_EQ(x.exitCode, 0) << x.output;
        EXPECT_EQ(CompareTrees(source, restored), "");
        // Without this check an unencrypted archive could pass the extraction above, since a
        // password that is not needed does no harm there.
        EXPECT_NE(RunShell(seven + " t -pwrong " + ShellQuote(Archive())).exitCode, 0);
    }
}

TEST_F(RunEncryptionTest, NoUsablePasswordFailsTheFolderWithoutAnArchive) {
    // The file exists and can be read, but its first line is empty, which sets this case apart
    // from the missing file.
    WriteFile(tmp / "empty.txt", "\n");
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    // Each case has one thing wrong. The last one carries a valid stored password, so only the
    // value 7 can cause its error.
    const Case cases[] = {
        {{"ArchiveEncryption=2"},
         "ArchiveEncryption needs a password: ArchivePassword, ArchivePasswordFile or the "
         "environment variable TARVELO_ARCHIVE_PASSWORD"},
        {{"ArchiveEncryption=2", TextKey("ArchivePasswordFile", tmp / "missing.txt")},
         "ArchivePasswordFile: cannot read " + std::string(tmp / "missing.txt")},
        {{"ArchiveEncryption=2", TextKey("ArchivePasswordFile", tmp / "empty.txt")},
         "ArchivePasswordFile: the first line of " + std::string(tmp / "empty.txt") +
             " holds no password"},
        {{"ArchiveEncryption=2", TextKey("ArchivePassword", kPassword)},
         "ArchivePassword is written in clear"},
        {{"ArchiveEncryption=7", TextKey("ArchivePassword", ObscureStoredPassword(kPassword))},
         "ArchiveEncryption must be 0 (none), 1 (traditional) or 2 (AES-256)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunOutput run = RunProfile(c.lines);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr("[Error] Archive not created: " + c.message));
        // RunProfile emptied the destination first, so a file here could only come from the failed
        // run.
        EXPECT_FALSE(fs::exists(Archive()));
        // This matters most for the case with the password in clear, where the error must name the
        // key without quoting its value.
        EXPECT_THAT(run.out + run.err, Not(HasSubstr(kPassword)));

        // Checks the profile RunProfile has just written. The same mistake ends a check with 2 but
        // a run with 1.
        const RunOutput check = Run("--check " + ShellQuote(tmp / "p.kvf"));
        EXPECT_EQ(check.exitCode, 2);
        EXPECT_THAT(check.out + check.err, HasSubstr(c.message));
    }
}

TEST_F(RunEncryptionTest, AnExternalArchiverIsWarnedAboutNotTheBuiltInEncryption) {
    // The ZIP format gives the external archive the extension that Archive() expects.
    WriteSettings({TextKey("7ZIPPath", "/usr/bin/" + seven), TextKey("7ZIPFormat", "ZIP")});
    // No password is given anywhere, yet the run must succeed: the setting only causes a warning
    // with this format.
    std::vector<std::string> lines = {"ArchiveFormat=2", "AppendDateTime=False", "FolderCount=1",
                                      "ArchiveEncryption=2"};
    for (const auto& l : EntryKeys(0, source, "data", tmp / "out"))
        lines.push_back(l);
    const std::string profile = WriteProfile("p.kvf", lines);
    const std::string warning =
        "ArchiveEncryption applies to the built-in ZIP format only; an external archiver "
        "encrypts as its own parameters say";
    const RunOutput check = Run("--check " + ShellQuote(profile));
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_THAT(check.out, HasSubstr("warning: " + warning));
    const RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("[Warning] " + warning));
    EXPECT_TRUE(fs::exists(Archive()));
}

TEST_F(RunEncryptionTest, TestAndExtractNameEachEntryThatFails) {
    const std::string archive = tmp / "seven.zip";
    // Archiving "." from inside the source gives entry names relative to it, such as sub/b.dat,
    // which the messages below repeat.
    ASSERT_EQ(RunShell("cd " + ShellQuote(source) + " && " + seven + " a -tzip -bd -mem=AES256 " +
                       ShellQuote(std::string("-p") + kPassword) + " " + ShellQuote(archive) +
                       " . >/dev/null 2>&1")
                  .exitCode,
              0);
    // A byte in the middle of b.dat's encrypted data (its local header comes first) changed.
    std::string changed = ReadFile(archive);
    // The first match is the name in the local header, with the entry's data after it. An offset
    // of 30000 clears the rest of the header and still falls well inside the roughly 70000 bytes
    // of data.
    const size_t at = changed.find("sub/b.dat") + 30000;
    // Flipping one bit always changes the byte, whereas writing a fixed value might match what was
    // there. The length stays the same, so the ZIP structure remains readable.
    changed[at] = static_cast<char>(changed[at] ^ 1);
    WriteFile(tmp / "changed.zip", changed);
    WriteFile(tmp / "right", std::string(kPassword) + "\n");
    WriteFile(tmp / "wrong", "not the password\n");
    const std::string bin = ShellQuote(TARVELO_RUN_BIN);
    // Reading archives uses TARVELO_ZIP_PASSWORD, not the TARVELO_ARCHIVE_PASSWORD that creating
    // them uses. The closing blank separates the assignment from the command.
    const std::string env = std::string("TARVELO_ZIP_PASSWORD=") + ShellQuote(kPassword) + " ";

    const auto passed = RunShell(env + bin + " --test " + ShellQuote(archive) + " 2>&1");
    EXPECT_EQ(passed.exitCode, 0) << passed.output;
    EXPECT_THAT(passed.output, HasSubstr(archive + ": OK"));

    // Run without the variable, so the file is the only password source given here. Both entries
    // must be reported, which shows that testing goes on after the first failure.
    const auto wrong = RunShell(bin + " --test " + ShellQuote(archive) + " --password-file " +
                                ShellQuote(tmp / "wrong") + " 2>&1");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.output, HasSubstr(archive + ": a.txt: wrong or missing password"));
    EXPECT_THAT(wrong.output, HasSubstr(archive + ": sub/b.dat: wrong or missing password"));

    const std::string out = tmp / "restored";
    // The password is right this time, so the failure of sub/b.dat comes from the changed byte
    // alone.
    const auto damaged =
        RunShell(bin + " --extract " + ShellQuote(tmp / "changed.zip") + " --to " +
                 ShellQuote(out) + " --password-file " + ShellQuote(tmp / "right") + " 2>&1");
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_THAT(damaged.output,
                HasSubstr(": sub/b.dat: AES authentication failed: the encrypted data was "
                          "changed or damaged"));
    // One bad entry does not cost the others: a.txt is restored whole, while nothing of the
    // damaged file is left under its name.
    EXPECT_EQ(ReadFile(out + "/a.txt"), ReadFile(source + "/a.txt"));
    EXPECT_FALSE(fs::exists(out + "/sub/b.dat"));
}

}  // namespace
}  // namespace tarvelo::test
