// WinZip AES-256 archives: ours open in 7-Zip and bsdtar, 7-Zip's open in ours, and a wrong
// password or a changed byte fails the entry it concerns.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/platform.h"
#include "support/test_support.h"
#include "support/tree_compare.h"
#include "zip/read/unzip_pipeline.h"
#include "zip/read/zip_reader.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::zip {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunShell;
using test::ShellQuote;
using test::WriteFile;

// The umlaut takes two bytes in UTF-8, so the archive opens elsewhere only if the other programs
// derive the key from the same bytes. The spaces need the quoting done at each command.
constexpr const char* kPassword = "Pässword with spaces";
// 7-Zip takes only ASCII passwords for the ZIP archives it writes.
constexpr const char* kSevenPassword = "Sesame open 42";
// Used below for both WholeEntryLimit and DeflateBlockSize. At 300,000 bytes random.bin spans five
// such blocks, while text.txt with 20,005 bytes stays under one.
constexpr size_t kBlock = 64 * 1024;

// Each test starts from the source tree built in SetUp, packs it with Write or with 7-Zip, and has
// ReadBack report by entry name what our reader refused.
class AesArchives : public test::TempDirTest {
  protected:
    void SetUp() override {
        src = tmp / "src";
        WriteFile(src + "/text.txt", std::string(20000, 'a') + "tail\n");
        WriteFile(src + "/random.bin", test::RandomBytes(300000, 7));  // stored, blocks
        WriteFile(src + "/empty.txt", "");
        WriteFile(src + "/tiny", "x");
        // Longer than what readers decode ahead whole, so it is decoded as it is read.
        std::string big;
        // Grows to 4.5 MiB. The numbers jump about (0, 7919, 15838 and so on) and do not repeat
        // within the first 100,003 lines, because the two constants share no factor.
        for (int i = 0; big.size() < (size_t{9} << 19); ++i)
            big += "line " + std::to_string(i * 7919 % 100003) + " of a long file\n";
        WriteFile(src + "/big.txt", big);
        WriteFile(src + "/deep/er/Grüße.md", "# note\n");
        // No file carries the name of an empty folder, so only a directory entry can bring it
        // back; Write asks for those.
        platform::ForceDirectories(src + "/empty folder");
        seven = test::SevenZipProgram();
        // A fatal failure in SetUp keeps the test body from running, so no command is built with
        // an empty program name.
        ASSERT_FALSE(seven.empty());
    }

    // Writes the source folder into `name` (a new archive, unless `update`).
    std::string Write(const std::string& name, int threads, int level, bool update = false) {
        std::string archive = tmp / name;
        // Zip updates an archive that already exists under the name, so an old one has to go
        // before a fresh one is written.
        if (!update)
            std::remove(archive.c_str());
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.SetRelativePaths(true);
        w.AddDirEntriesOnRecurse = true;
        w.FilesList = {"*.*"};
        w.CompressionThreads = threads;
        w.WholeEntryLimit = kBlock;
        w.DeflateBlockSize = kBlock;
        w.PackLevel = level;
        w.Password = kPassword;
        w.Encryption = TZipEncryption::zeAes256;
        if (fixedSalts) {
            // Replaces the salt with a predictable one: counter 3 gives 3, 4, 5 and so on, and the
            // next call starts at 4. Archives come out alike only if the salts are also requested
            // in the same order.
            w.OnAesSalt = [this](uint8_t* salt, size_t size) {
                for (size_t i = 0; i < size; ++i)
                    salt[i] = static_cast<uint8_t>(saltCounter + i);
                ++saltCounter;
            };
        }
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; the path
        // is returned even after a failure.
        EXPECT_GT(w.Zip(), 4);
        return archive;
    }

    // Tests and extracts with our reader: entry name -> what went wrong.
    std::map<std::string, std::string> ReadBack(const std::string& archive,
                                                const std::string& password,
                                                const std::string& out) {
        // Collects the failures of two passes, the test and then the extraction. Both use the same
        // callbacks, so a later report for an entry replaces the earlier one, and an empty map
        // means that neither pass reported any.
        std::map<std::string, std::string> failed;
        TZipReader reader;
        reader.SetZipName(archive);
        reader.Password = password;
        reader.OnBadCRC = [&](TZipReader& r, uint32_t, uint32_t, int i) {
            failed[r.EntryName(i)] = "bad CRC";
        };
        reader.OnEntryError = [&](TZipReader& r, int i, const std::string& reason) {
            failed[r.EntryName(i)] = reason;
        };
        reader.OnSkippingFile = [&](TZipReader& r, TSkipReason reason, const std::string&, int i,
                                    bool&) {
            failed[r.EntryName(i)] = reason == TSkipReason::srBadPassword ? "password" : "skip";
        };
        const bool passed = reader.TestArchive();
        // Has to come before UnZip, which may add failures of its own: the result of TestArchive
        // is compared with what its callbacks alone reported.
        EXPECT_EQ(passed, failed.empty());
        reader.SetDestDir(out);
        reader.RecreateDirs = true;
        reader.DoAll = true;
        reader.UnZip();
        return failed;
    }

    std::string src;
    std::string seven;
    bool fixedSalts = false;
    int saltCounter = 0;
};

TEST_F(AesArchives, SevenZipAndBsdtarOpenOursWithTheSameBytes) {
    struct Case {
        const char* name;
        int threads;
        int level;
    };
    const Case cases[] = {{"one thread", 1, 6}, {"two threads", 2, 6}, {"stored", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = Write(std::string(c.name) + ".zip", c.threads, c.level);
        const std::string q = ShellQuote(archive);
        // 7-Zip expects the password joined to the -p switch, so both are quoted as one argument.
        const std::string pw = ShellQuote(std::string("-p") + kPassword);

        auto listing = RunShell(seven + " l -slt " + pw + " " + q + " 2>&1");
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        // The listing gives a method for each entry; finding the text proves it for at least one
        // of them.
        EXPECT_NE(listing.output.find(c.level == 0 ? "Method = AES-256 Store"
                                                   : "Method = AES-256 Deflate"),
                  std::string::npos)
            << listing.output;
        auto tested = RunShell(seven + " t " + pw + " " + q + " 2>&1");
        EXPECT_EQ(tested.exitCode, 0) << tested.output;
        EXPECT_NE(tested.output.find("Everything is Ok"), std::string::npos) << tested.output;

        const std::string bySeven = tmp / (std::string(c.name) + "-7z");
        auto extracted =
            RunShell(seven + " x -y " + pw + " -o" + ShellQuote(bySeven) + " " + q + " 2>&1");
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
        EXPECT_EQ(test::CompareTrees(src, bySeven), "");

        const std::string byTar = tmp / (std::string(c.name) + "-bsdtar");
        // bsdtar changes into the folder given with -C and needs it to exist, while 7-Zip creates
        // its output folder itself.
        fs::create_directories(byTar);
        // The UTF-8 locale lets bsdtar convert the non-ASCII entry name to the name the source
        // tree has.
        auto untarred = RunShell("LC_ALL=C.UTF-8 bsdtar -xpf " + q + " --passphrase " +
                                 ShellQuote(kPassword) + " -C " + ShellQuote(byTar) + " 2>&1");
        EXPECT_EQ(untarred.exitCode, 0) << untarred.output;
        EXPECT_EQ(test::CompareTrees(src, byTar), "");

        const std::string byUs = tmp / (std::string(c.name) + "-ours");
        EXPECT_TRUE(ReadBack(archive, kPassword, byUs).empty());
        EXPECT_EQ(test::CompareTrees(src, byUs), "");
    }
}

TEST_F(AesArchives, OursReadWhatSevenZipWrites) {
    for (const char* level : {"-mx=5", "-mx=0"}) {
        SCOPED_TRACE(level);
        const std::string archive = tmp / (std::string("7z") + level + ".zip");
        // Packing "." from inside the source folder gives names relative to it, as the comparison
        // needs. The archive lies outside that folder and so does not take itself in.
        auto made = RunShell("cd " + ShellQuote(src) + " && " + seven + " a -tzip -bd " + level +
                             " -mem=AES256 " + ShellQuote(std::string("-p") + kSevenPassword) +
                             " " + ShellQuote(archive) + " . 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const std::string out = tmp / (std::string("out") + level);
        const auto failed = ReadBack(archive, kSevenPassword, out);
        // The message is evaluated only when the check fails, so begin() is not dereferenced on an
        // empty map.
        EXPECT_TRUE(failed.empty()) << failed.begin()->first << ": " << failed.begin()->second;
        EXPECT_EQ(test::CompareTrees(src, out), "");
    }
}

// The local header's data offset of the entry `name`.
uint64_t DataOffset(const std::string& archive, const std::string& name) {
    TZipReader reader;
    reader.SetZipName(archive);
    reader.LoadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i) {
        if (reader.EntryName(i) != name)
            continue;
        const std::string bytes = ReadFile(archive);
        const uint64_t at = reader.Entry(i).RelativeOffset();
        auto u16 = [&](uint64_t p) {
            return static_cast<uint8_t>(bytes[p]) | (static_cast<uint8_t>(bytes[p + 1]) << 8);
        };
        // The data follows the 30 fixed bytes, the name and the extra field. The lengths must come
        // from the local header, as the extra field in the central directory may differ. With an
        // 8-byte name and 11 extra bytes the data starts 49 bytes after the header.
        return at + 30 + u16(at + 26) + u16(at + 28);
    }
    ADD_FAILURE() << name << " not in " << archive;
    return 0;
}

TEST_F(AesArchives, WrongPasswordAndChangedByteFailTheirEntry) {
    const std::string ours = Write("ours.zip", 2, 6);
    const std::string sevens = tmp / "7z.zip";
    ASSERT_EQ(RunShell("cd " + ShellQuote(src) + " && " + seven + " a -tzip -bd -mem=AES256 " +
                       ShellQuote(std::string("-p") + kSevenPassword) + " " + ShellQuote(sevens) +
                       " . >/dev/null 2>&1")
                  .exitCode,
              0);
    for (const auto& [archive, password] :
         {std::pair{ours, kPassword}, std::pair{sevens, kSevenPassword}}) {
        SCOPED_TRACE(archive);
        const auto wrong = ReadBack(archive, "not it", tmp / "wrong");
        // A missing entry is turned into "passed" first, since at() would throw for it. The list
        // leaves out empty.txt, so nothing is expected of that one.
        for (const char* name : {"random.bin", "text.txt", "tiny", "deep/er/Grüße.md", "big.txt"})
            EXPECT_EQ(wrong.count(name) ? wrong.at(name) : "passed", "password") << name;
        EXPECT_FALSE(fs::exists(tmp / "wrong/random.bin"));

        // One byte of the encrypted data, in a stored and in a deflated entry, past salt and
        // verifier: the authentication code shows it, whether inflating fails or not.
        for (const char* name : {"random.bin", "text.txt", "big.txt"}) {
            SCOPED_TRACE(name);
            std::string bytes = ReadFile(archive);
            // AES-256 entries begin with a 16-byte salt and a 2-byte verifier, so this is the
            // sixth byte of the encrypted data. The chosen entries are long enough for it; "tiny"
            // has just one byte.
            const uint64_t at = DataOffset(archive, name) + 18 + 5;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
            const std::string changed = tmp / "changed.zip";
            WriteFile(changed, bytes);
            const auto failed = ReadBack(changed, password, tmp / "changed");
            // Exactly one failure shows that the damage stays within its entry, and the assertion
            // protects the two uses of begin() after it.
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed.begin()->first, name);
            EXPECT_EQ(failed.begin()->second, std::string(kReasonAuthenticationFailed));
            // A failed entry must leave no file behind, while the undamaged ones are still
            // extracted.
            EXPECT_FALSE(fs::exists(tmp / ("changed/" + std::string(name))));
            EXPECT_EQ(ReadFile(tmp / "changed/tiny"), "x");
            // The next round expects its own damaged file to be absent, but this round extracted
            // that file correctly. A leftover would make the check fail.
            fs::remove_all(tmp / "changed");
        }
        fs::remove_all(tmp / "wrong");
    }
}

TEST_F(AesArchives, AnUpdateWithAesEncryptsTheUnchangedFilesToo) {
    const std::string archive = tmp / "update.zip";
    WriteFile(src + "/gone.txt", std::string(3000, 'g'));
    {
        TZipWriter plain;
        plain.SetZipName(archive);
        plain.SetRootDir(src);
        plain.SetRelativePaths(true);
        plain.FilesList = {"*.*"};
        // The six files from SetUp and gone.txt. Directory entries are not asked for here, so the
        // empty folder does not count.
        EXPECT_EQ(plain.Zip(), 7);
    }
    // The same files, unchanged, are stored again encrypted; the entry of a file deleted
    // meanwhile is kept, and encrypted on its way.
    fs::remove(src + "/gone.txt");
    // Write itself expects more than four entries from Zip, although no source file has changed
    // since the plain archive was made.
    EXPECT_EQ(Write("update.zip", 2, 6, true), archive);
    // Put back only after the update, so that the update found it missing. The comparison at the
    // end needs it, as the archive still holds it.
    WriteFile(src + "/gone.txt", std::string(3000, 'g'));
    const auto listing = RunShell(seven + " l -slt " + ShellQuote(std::string("-p") + kPassword) +
                                  " " + ShellQuote(archive) + " 2>&1");
    size_t aes = 0;
    // Moving `at` on by one after each match keeps find from returning the same place again.
    for (size_t at = 0; (at = listing.output.find("Method = AES-256", at)) != std::string::npos;
         ++at)
        ++aes;
    // Seven is the number of files, gone.txt included.
    EXPECT_EQ(aes, 7u) << listing.output;
    const auto tested = RunShell(seven + " t " + ShellQuote(std::string("-p") + kPassword) + " " +
                                 ShellQuote(archive) + " 2>&1");
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_TRUE(ReadBack(archive, kPassword, tmp / "updated").empty());
    EXPECT_EQ(test::CompareTrees(src, tmp / "updated"), "");
}

TEST_F(AesArchives, SameBytesForOneAndTwoThreadsApartFromTheSalts) {
    fixedSalts = true;
    // Both archives must start from the same counter, or their salts would differ and the
    // comparison would say nothing about the threads.
    saltCounter = 0;
    const std::string one = ReadFile(Write("one.zip", 1, 6));
    saltCounter = 0;
    const std::string two = ReadFile(Write("two.zip", 2, 6));
    // Compares inside EXPECT_TRUE so that a failure does not print two archives of binary data.
    EXPECT_TRUE(one == two) << "archive bytes differ between one and two threads";

    // Real salts differ from archive to archive, so the same files never encrypt alike.
    fixedSalts = false;
    const std::string first = ReadFile(Write("first.zip", 2, 6));
    const std::string second = ReadFile(Write("second.zip", 2, 6));
    // Salts have a fixed length and the encryption keeps the length of the data, so new salts
    // change the bytes but not the size.
    EXPECT_EQ(first.size(), second.size());
    EXPECT_FALSE(first == second);
}

}  // namespace
}  // namespace tarvelo::zip
