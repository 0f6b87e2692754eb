// tarvelo-run --list / --test / --extract, run as the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "support/test_support.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunShell;
using test::ShellQuote;
using test::TestDataPath;
using test::WriteFile;

test::CommandResult RunTool(const std::string& arguments) {
    return RunShell(std::string("cd ") + ShellQuote(TestDataPath("zip")) + " && " +
                    ShellQuote(TARVELO_RUN_BIN) + " " + arguments + " 2>&1");
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ArchiveCommands, HelpAndUsageErrors) {
    auto help = RunTool("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* mode :
         {"--list ARCHIVE", "--test ARCHIVE...", "--extract ARCHIVE --to FOLDER"}) {
        EXPECT_TRUE(Contains(help.output, mode)) << mode;
    }
    auto missing = RunTool("--extract comment-go.zip");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Contains(missing.output, "--extract needs --to FOLDER"));
    EXPECT_EQ(RunTool("--test").exitCode, 2);
    EXPECT_EQ(RunTool("--list a.zip --bogus").exitCode, 2);
}

TEST(ArchiveCommands, List) {
    auto list = RunTool("--list implode-dos-cp866name-sharpcompress.zip");
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(Contains(list.output, "45056        19828  Imploded")) << list.output;
    EXPECT_TRUE(Contains(list.output, "JPG/TEST.JPG"));
    EXPECT_TRUE(Contains(list.output, "3 entries"));
    auto crypt = RunTool("--list zipcrypto-mixed-foo-libzip.zip");
    EXPECT_TRUE(Contains(crypt.output, "Stored*")) << crypt.output;
    auto bad = RunTool("--list expected.tsv");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(Contains(bad.output, "expected.tsv: Not a valid zip file!")) << bad.output;
}

TEST(ArchiveCommands, TestReportsEveryFailedEntryAndASummary) {
    auto good = RunTool("--test comment-go.zip shrink-zip2.zip reduce4-zip2.zip");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_TRUE(Contains(good.output, "3 archives tested, 0 failed"));

    auto bad = RunTool(
        "--test comment-go.zip bad-crc-libzip.zip method98-ppmd-zip2.zip "
        "tester-negatives-broken-libzip.zip no-such.zip");
    EXPECT_EQ(bad.exitCode, 1);
    for (const char* line : {
             "bad-crc-libzip.zip: a: bad CRC 71beeff9 (should be e8b7be43)",
             "method98-ppmd-zip2.zip: ipsum.txt: unsupported compression method 98",
             "tester-negatives-broken-libzip.zip: storedcrcerror: bad CRC",
             "tester-negatives-broken-libzip.zip: deflatezliberror: invalid compressed data",
             "no-such.zip: Cannot open archive no-such.zip",
             "comment-go.zip: OK, 2 entries",
             "5 archives tested, 4 failed",
         }) {
        EXPECT_TRUE(Contains(bad.output, line)) << line << "\n" << bad.output;
    }
    auto password = RunShell("cd " + ShellQuote(TestDataPath("zip")) +
                             " && TARVELO_ZIP_PASSWORD=12345678 " + ShellQuote(TARVELO_RUN_BIN) +
                             " --test zipcrypto-deflate-dd-12345678-libarchive.zip 2>&1");
    EXPECT_EQ(password.exitCode, 0) << password.output;
    auto noPassword = RunTool("--test zipcrypto-deflate-dd-12345678-libarchive.zip");
    EXPECT_EQ(noPassword.exitCode, 1);
    EXPECT_TRUE(Contains(noPassword.output, "wrong or missing password"));
}

// One bad entry fails alone: the others are tested, the summary counts what happened.
TEST(ArchiveCommands, TestCountsEachEntry) {
    struct Case {
        std::string arguments;
        int exitCode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"--test deflate-exceeds-declared-size-libarchive.zip",
         1,
         {"deflate-exceeds-declared-size-libarchive.zip: first: File is larger than "
          "uncompressed size!",
          "deflate-exceeds-declared-size-libarchive.zip: FAILED, 1 of 2 entries passed"}},
        {"--test dd-streamed-prefix100-infozip.zip",
         0,
         {"dd-streamed-prefix100-infozip.zip: 100 bytes before the archive (offsets adjusted)",
          "dd-streamed-prefix100-infozip.zip: OK, 2 entries"}},
        {"--test dd-streamed-central-damaged-infozip.zip",
         1,
         {"dd-streamed-central-damaged-infozip.zip: central directory damaged: 2 entries found "
          "from their local headers, others may be missing",
          "dd-streamed-central-damaged-infozip.zip: FAILED, 2 of 2 entries passed"}},
        {"--test dd-descriptor-lost-infozip.zip",
         1,
         {"dd-descriptor-lost-infozip.zip: notes.txt: size and CRC unknown: its data descriptor "
          "was not found",
          "dd-descriptor-lost-infozip.zip: FAILED, 1 of 2 entries passed"}},
    };
    for (const Case& c : cases) {
        auto result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.output;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Contains(result.output, line + "\n")) << line << "\n" << result.output;
    }
}

class ExtractCommand : public test::TempDirTest {};

TEST_F(ExtractCommand, DamagedArchivesRestoreEveryIntactEntry) {
    struct Case {
        std::string archive, password;
        int exitCode;
        std::vector<std::string> lines;
        std::map<std::string, std::string> files;  // name -> first bytes of the content
    };
    const std::string notes = "line 0 of the notes, some text to compress\nline 1 ";
    const Case cases[] = {
        {"dd-streamed-prefix100-infozip.zip",
         "",
         0,
         {": 2 of 2 entries restored"},
         {{"notes.txt", notes}, {"data.bin", ""}}},
        {"dd-streamed-central-damaged-infozip.zip",
         "",
         1,
         {": central directory damaged", ": 2 of 2 entries restored"},
         {{"notes.txt", notes}, {"data.bin", ""}}},
        {"dd-descriptor-lost-infozip.zip",
         "",
         1,
         {": notes.txt: size and CRC unknown", ": 1 of 2 entries restored"},
         {{"data.bin", ""}}},
        {"zipcrypto-three-secret-infozip.zip",
         "wrong178",
         1,
         {": notes.txt: wrong or missing password", ": data.bin: wrong or missing password",
          ": 1 of 3 entries restored"},
         {{"plain.txt", "stored without a password\n"}}},
        {"zipcrypto-three-secret-infozip.zip",
         "secret",
         0,
         {": 3 of 3 entries restored"},
         {{"notes.txt", notes}, {"data.bin", ""}, {"plain.txt", "stored without a password\n"}}},
        {"tester-negatives-broken-libzip.zip",
         "crypt",
         1,
         {": deflatezliberror: invalid compressed data", ": 3 of 6 entries restored"},
         {{"storedok", ""}, {"deflateok", ""}, {"cryptok", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive + " " + c.password);
        std::string out = tmp / "restore";
        fs::remove_all(out);
        WriteFile(tmp / "password", c.password + "\n");
        auto result = RunTool("--extract " + c.archive + " --to " + ShellQuote(out) +
                              " --password-file " + ShellQuote(tmp / "password"));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(Contains(result.output, c.archive + line)) << line << "\n" << result.output;
        }
        std::map<std::string, std::string> files;
        for (const auto& item : fs::directory_iterator(out)) {
            std::string name = item.path().filename().string();
            auto want = c.files.find(name);
            std::string content = ReadFile(item.path().string());
            EXPECT_NE(content, "") << name;  // never an empty file standing in for an entry
            files[name] = want == c.files.end() ? content : content.substr(0, want->second.size());
        }
        EXPECT_EQ(files, c.files);
    }
}

TEST_F(ExtractCommand, RestoresAndKeepsExistingFilesUnlessAskedTo) {
    std::string out = tmp / "restore";
    auto first =
        RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " + ShellQuote(out));
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Contains(first.output, "3 of 3 entries restored"));
    EXPECT_EQ(fs::file_size(out + "/EXE/TEST.EXE"), 45056u);
    EXPECT_EQ(fs::file_size(out + "/JPG/TEST.JPG"), 40372u);

    WriteFile(out + "/JPG/TEST.JPG", "mine");
    auto kept = RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " +
                        ShellQuote(out) + " 'jpg/*'");
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(Contains(kept.output, "exists (use --overwrite)")) << kept.output;
    EXPECT_EQ(ReadFile(out + "/JPG/TEST.JPG"), "mine");

    auto replaced = RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " +
                            ShellQuote(out) + " --overwrite 'jpg/*'");
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
    EXPECT_TRUE(Contains(replaced.output, "1 of 1 entries restored"));
    EXPECT_EQ(fs::file_size(out + "/JPG/TEST.JPG"), 40372u);

    auto none = RunTool("--extract comment-go.zip --to " + ShellQuote(out) + " 'nothing*'");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(Contains(none.output, "no entry matches"));
}

TEST_F(ExtractCommand, FailedEntriesAreNamedAndNothingEscapes) {
    std::string archive = tmp / "mixed.zip";
    WriteFile(tmp / "make.py",
              "import zipfile\n"
              "with zipfile.ZipFile('" +
                  archive +
                  "', 'w') as z:\n"
                  "    z.writestr('../escape.txt', 'no')\n"
                  "    z.writestr('inside.txt', 'yes')\n");
    ASSERT_EQ(RunShell(test::SystemPython() + " " + ShellQuote(tmp / "make.py")).exitCode, 0);
    std::string out = tmp / "restore";
    auto result = RunTool("--extract " + ShellQuote(archive) + " --to " + ShellQuote(out));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.output, "mixed.zip: ../escape.txt: not written: unsafe name"))
        << result.output;
    EXPECT_FALSE(fs::exists(tmp / "escape.txt"));
    EXPECT_EQ(ReadFile(out + "/inside.txt"), "yes");

    auto crc = RunTool("--extract bad-crc-libzip.zip --to " + ShellQuote(out));
    EXPECT_EQ(crc.exitCode, 1);
    EXPECT_TRUE(Contains(crc.output, "bad-crc-libzip.zip: a: bad CRC"));
    EXPECT_FALSE(fs::exists(out + "/a"));
}

// An archive made on Linux whose entry names hold a backslash: each is restored as one file of
// that name, not as a folder and a file.
TEST_F(ExtractCommand, BackslashInALinuxEntryNameIsPartOfTheFileName) {
    std::string archive = tmp / "linux.zip";
    WriteFile(tmp / "make.py",
              "import zipfile\n"
              "with zipfile.ZipFile('" +
                  archive +
                  "', 'w') as z:\n"
                  "    for name, text in (('notes\\\\2024.txt', 'a'), ('sub/x\\\\y', 'b')):\n"
                  "        i = zipfile.ZipInfo(name, (2021, 1, 2, 3, 4, 6))\n"
                  "        i.create_system = 3\n"
                  "        i.external_attr = 0o100644 << 16\n"
                  "        z.writestr(i, text)\n");
    ASSERT_EQ(RunShell(test::SystemPython() + " " + ShellQuote(tmp / "make.py")).exitCode, 0);
    std::string out = tmp / "restore";
    auto result = RunTool("--extract " + ShellQuote(archive) + " --to " + ShellQuote(out));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(fs::is_regular_file(out + "/notes\\2024.txt"));
    EXPECT_EQ(ReadFile(out + "/notes\\2024.txt"), "a");
    EXPECT_EQ(ReadFile(out + "/sub/x\\y"), "b");
    EXPECT_FALSE(fs::exists(out + "/notes"));
    EXPECT_FALSE(fs::exists(out + "/sub/x"));
}

}  // namespace
}  // namespace tarvelo
