// tarvelo-run --list / --test / --extract, run as the real program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// The program starts inside the zip data folder, so tests can name archives by bare file name and
// match messages that begin with it. TARVELO_RUN_BIN is resolved after the cd, so a relative path
// would start from that folder. The arguments reach the shell unquoted: callers pass several words
// at once and must put ShellQuote or single quotes around paths and patterns. Because of 2>&1,
// error messages land in the same output as normal ones, and the exit code is the program's unless
// the cd fails.
test::CommandResult RunTool(const std::string& arguments) {
    return RunShell(std::string("cd ") + ShellQuote(TestDataPath("zip")) + " && " +
                    ShellQuote(TARVELO_RUN_BIN) + " " + arguments + " 2>&1");
}

// A plain, case-sensitive substring search. An empty part is found in any text, so an empty
// expectation would pass without checking anything.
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
    // The archive is named but the destination is not. The exit codes are kept apart throughout: 2
    // for a wrong command line, 1 for an archive or entry that fails, 0 for full success.
    auto missing = RunTool("--extract comment-go.zip");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(Contains(missing.output, "--extract needs --to FOLDER"));
    EXPECT_EQ(RunTool("--test").exitCode, 2);
    // The unknown option must decide the result: exit code 2, not the 1 that a failing archive
    // gives, whatever happens with a.zip.
    EXPECT_EQ(RunTool("--list a.zip --bogus").exitCode, 2);
}

TEST(ArchiveCommands, List) {
    auto list = RunTool("--list implode-dos-cp866name-sharpcompress.zip");
    EXPECT_EQ(list.exitCode, 0) << list.output;
    // The spaces between the numbers are part of the match, so a change in column width breaks
    // this line. 45056 is also the size that the extraction test below expects for EXE/TEST.EXE on
    // disk.
    EXPECT_TRUE(Contains(list.output, "45056        19828  Imploded")) << list.output;
    EXPECT_TRUE(Contains(list.output, "JPG/TEST.JPG"));
    EXPECT_TRUE(Contains(list.output, "3 entries"));
    // The asterisk belongs to the expected text, so a plain "Stored" row in this mixed archive
    // does not satisfy the check.
    auto crypt = RunTool("--list zipcrypto-mixed-foo-libzip.zip");
    EXPECT_TRUE(Contains(crypt.output, "Stored*")) << crypt.output;
    // A file that can be opened but is no zip gets its own message, unlike the "Cannot open
    // archive" that a missing file gives in the next test.
    auto bad = RunTool("--list expected.tsv");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(Contains(bad.output, "expected.tsv: Not a valid zip file!")) << bad.output;
}

TEST(ArchiveCommands, TestReportsEveryFailedEntryAndASummary) {
    auto good = RunTool("--test comment-go.zip shrink-zip2.zip reduce4-zip2.zip");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_TRUE(Contains(good.output, "3 archives tested, 0 failed"));

    // Six archives, of which comment-go.zip alone is good, hence "6 archives tested, 5 failed" and
    // exit code 1. The good one stands first and no-such.zip in the middle, so the run must go on
    // after a failure and after an archive that cannot be opened.
    auto bad = RunTool(
        "--test comment-go.zip bad-crc-libzip.zip method98-ppmd-zip2.zip "
        "tester-negatives-broken-libzip.zip no-such.zip aes-unsupported-zip2.zip");
    EXPECT_EQ(bad.exitCode, 1);
    // The lines are looked up one by one, so their order in the output is not checked. No password
    // is given: the 256-bit AES entry therefore fails on its password, while the 128-bit and
    // 192-bit ones are refused for their key size.
    for (const char* line : {
             "bad-crc-libzip.zip: a: bad CRC 71beeff9 (should be e8b7be43)",
             "method98-ppmd-zip2.zip: ipsum.txt: unsupported compression method 98",
             "tester-negatives-broken-libzip.zip: storedcrcerror: bad CRC",
             "tester-negatives-broken-libzip.zip: deflatezliberror: invalid compressed data",
             "no-such.zip: Cannot open archive no-such.zip",
             "aes-unsupported-zip2.zip: secret_data_128: unsupported encryption (AES with "
             "128-bit keys)",
             "aes-unsupported-zip2.zip: secret_data_192: unsupported encryption (AES with "
             "192-bit keys)",
             "aes-unsupported-zip2.zip: secret_data_256: wrong or missing password",
             "comment-go.zip: OK, 2 entries",
             "6 archives tested, 5 failed",
         }) {
        EXPECT_TRUE(Contains(bad.output, line)) << line << "\n" << bad.output;
    }
    // RunTool puts the program directly after the cd and has no place for an environment setting,
    // so the command is built by hand. An assignment written before a command applies to that
    // command alone, so the password does not carry over to later runs.
    auto password = RunShell("cd " + ShellQuote(TestDataPath("zip")) +
                             " && TARVELO_ZIP_PASSWORD=12345678 " + ShellQuote(TARVELO_RUN_BIN) +
                             " --test zipcrypto-deflate-dd-12345678-libarchive.zip 2>&1");
    EXPECT_EQ(password.exitCode, 0) << password.output;
    // The AES-256 entries of another program's archive pass with their password.
    auto aes =
        RunShell("cd " + ShellQuote(TestDataPath("zip")) + " && TARVELO_ZIP_PASSWORD=helloworld " +
                 ShellQuote(TARVELO_RUN_BIN) + " --test aes-unsupported-zip2.zip 2>&1");
    // The password helps the 256-bit entry, but the 128-bit and 192-bit ones stay unsupported with
    // any password. That leaves 4 - 2 = 2 passing entries, and the archive still counts as FAILED.
    EXPECT_TRUE(Contains(aes.output, "aes-unsupported-zip2.zip: FAILED, 2 of 4 entries passed"))
        << aes.output;
    // The same archive as above, now without the variable. The check relies on
    // TARVELO_ZIP_PASSWORD being unset in the environment the tests run in, since the shell would
    // pass it on.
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
    // The summary and the exit code follow the archive, not just its entries. Bytes before the
    // archive are reported but still give OK and 0. A damaged central directory gives FAILED and 1
    // even with 2 of 2 entries passed, because entries may be missing from the count.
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
        // The added newline ties each expected text to the end of an output line, so "OK, 2
        // entries" followed by further words would not match. The start of the line is left open.
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Contains(result.output, line + "\n")) << line << "\n" << result.output;
    }
}

// The base class supplies tmp, which the tests use for scripts, archives and destination folders.
// googletest builds a new fixture object for each test, so state is shared between the steps of
// one test, not between tests.
class ExtractCommand : public test::TempDirTest {};

// Each case compares three things: the exit code, the messages, and the exact set of files left in
// the destination. An entry that fails must be named in the output and must also be absent from
// the folder.
TEST_F(ExtractCommand, DamagedArchivesRestoreEveryIntactEntry) {
    struct Case {
        std::string archive, password;
        int exitCode;
        std::vector<std::string> lines;
        std::map<std::string, std::string> files;  // name -> first bytes of the content
    };
    // The first 50 bytes of notes.txt: 43 for the first line with its newline, then 7 of the
    // second. The comparison below cuts the restored file to this length, so the rest of its
    // content is not checked.
    const std::string notes = "line 0 of the notes, some text to compress\nline 1 ";
    // The lines start with a colon because the archive name is put before them when they are
    // looked up. In files, an empty string means that the entry must exist with some content,
    // whatever it is. The secret archive appears twice: with a wrong password its unencrypted
    // plain.txt is still restored, 1 of 3, and with the right one all 3 are.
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
        // The cases share one destination. Without this, files of the case before would show up in
        // the comparison, and notes.txt, which several cases restore, would be refused as already
        // existing. Removing a folder that does not exist yet is no error.
        fs::remove_all(out);
        // The password file is written and passed for every case. With an empty password it holds
        // just a newline, which must not disturb archives without encryption. The newline after
        // "secret" must not count as part of the password, or the 3 of 3 case would fail.
        WriteFile(tmp / "password", c.password + "\n");
        auto result = RunTool("--extract " + c.archive + " --to " + ShellQuote(out) +
                              " --password-file " + ShellQuote(tmp / "password"));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(Contains(result.output, c.archive + line)) << line << "\n" << result.output;
        }
        std::map<std::string, std::string> files;
        // The iterator throws if the destination was never created, which fails the test; each
        // case here restores at least one entry. It does not go into subfolders, and these
        // archives are expected to hold files at the top level only.
        for (const auto& item : fs::directory_iterator(out)) {
            std::string name = item.path().filename().string();
            auto want = c.files.find(name);
            std::string content = ReadFile(item.path().string());
            EXPECT_NE(content, "") << name;  // never an empty file standing in for an entry
            // An expected file is cut to the length of its expected prefix: notes.txt to 50 bytes,
            // data.bin with "" to nothing. An unexpected file keeps its whole content so that the
            // failure message shows it.
            files[name] = want == c.files.end() ? content : content.substr(0, want->second.size());
        }
        // Comparing whole maps catches both directions: an entry that should have been restored
        // and is missing, and a failed entry that left a file behind.
        EXPECT_EQ(files, c.files);
    }
}

// The runs below build on each other in one folder: a full restore, a refused one over a changed
// file, then a replacing one. Their order matters.
TEST_F(ExtractCommand, RestoresAndKeepsExistingFilesUnlessAskedTo) {
    std::string out = tmp / "restore";
    auto first =
        RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " + ShellQuote(out));
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Contains(first.output, "3 of 3 entries restored"));
    EXPECT_EQ(fs::file_size(out + "/EXE/TEST.EXE"), 45056u);
    EXPECT_EQ(fs::file_size(out + "/JPG/TEST.JPG"), 40372u);

    // Four bytes of the user's own take the place of the restored 40372, so a later look at the
    // content or size tells which version is on disk.
    WriteFile(out + "/JPG/TEST.JPG", "mine");
    // The single quotes keep the shell from expanding the pattern, so the program receives it as
    // written. It is in lower case while the entry is JPG/TEST.JPG, so patterns must match without
    // regard to case. The one selected entry is not written, hence exit code 1.
    auto kept = RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " +
                        ShellQuote(out) + " 'jpg/*'");
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(Contains(kept.output, "exists (use --overwrite)")) << kept.output;
    EXPECT_EQ(ReadFile(out + "/JPG/TEST.JPG"), "mine");

    auto replaced = RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " +
                            ShellQuote(out) + " --overwrite 'jpg/*'");
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
    // The total counts the selected entries, not the archive's three: the pattern picks one, and
    // that one is restored.
    EXPECT_TRUE(Contains(replaced.output, "1 of 1 entries restored"));
    EXPECT_EQ(fs::file_size(out + "/JPG/TEST.JPG"), 40372u);

    // A pattern that selects nothing is a failure, so a mistyped name cannot pass for a finished
    // restore.
    auto none = RunTool("--extract comment-go.zip --to " + ShellQuote(out) + " 'nothing*'");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(Contains(none.output, "no entry matches"));
}

TEST_F(ExtractCommand, FailedEntriesAreNamedAndNothingEscapes) {
    std::string archive = tmp / "mixed.zip";
    // The archive path is pasted into a Python string literal without escaping, so this works as
    // long as the temporary path holds no quote or backslash. The other scripts built this way
    // have the same condition.
    WriteFile(tmp / "make.py",
              "import zipfile\n"
              "with zipfile.ZipFile('" +
                  archive +
                  "', 'w') as z:\n"
                  "    z.writestr('../escape.txt', 'no')\n"
                  "    z.writestr('inside.txt', 'yes')\n");
    // ASSERT ends the test here if the script fails, since without the archive the checks below
    // would report misleading errors.
    ASSERT_EQ(RunShell(test::SystemPython() + " " + ShellQuote(tmp / "make.py")).exitCode, 0);
    std::string out = tmp / "restore";
    auto result = RunTool("--extract " + ShellQuote(archive) + " --to " + ShellQuote(out));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.output, "mixed.zip: ../escape.txt: not written: unsafe name"))
        << result.output;
    // The destination is tmp/restore, so "../escape.txt" would land directly in tmp. The entry
    // after the refused one must still be restored, as the next check shows.
    EXPECT_FALSE(fs::exists(tmp / "escape.txt"));
    EXPECT_EQ(ReadFile(out + "/inside.txt"), "yes");

    auto crc = RunTool("--extract bad-crc-libzip.zip --to " + ShellQuote(out));
    EXPECT_EQ(crc.exitCode, 1);
    EXPECT_TRUE(Contains(crc.output, "bad-crc-libzip.zip: a: bad CRC"));
    // The bad CRC can be known only once the data has been read to its end, so this also checks
    // that nothing of the rejected content stays under the entry's name.
    EXPECT_FALSE(fs::exists(out + "/a"));
}

// An archive made on Linux whose entry names hold a backslash: each is restored as one file of
// that name, not as a folder and a file.
TEST_F(ExtractCommand, BackslashInALinuxEntryNameIsPartOfTheFileName) {
    std::string archive = tmp / "linux.zip";
    // Four backslashes in this C++ text become two in the script and one in the entry name:
    // notes\2024.txt. A create_system of 3 marks the entry as made on Unix, and the upper 16 bits
    // of external_attr carry the Unix mode, here a regular file with permissions 644.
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
    // Were the backslash taken as a separator, 2024.txt would be inside a folder called notes, and
    // y inside sub/x. The slash in "sub/x\y" does separate, so sub is a real folder.
    EXPECT_FALSE(fs::exists(out + "/notes"));
    EXPECT_FALSE(fs::exists(out + "/sub/x"));
}

// Archives made byte by byte: entries whose data hold the next entry's local header (each one
// containing all after it), many central records pointing at one local header, and an entry whose
// data runs into the central directory. Beside them, well-formed archives whose layouts are easy
// to mistake for overlaps: data descriptors, Zip64 fields, empty files and folders, and data put
// before the archive without adjusting its offsets.
constexpr const char* kOverlapFixtures = R"PY(
import io, struct, sys, zipfile, zlib
out = sys.argv[1]

def local(name, data, crc):
    n = name.encode()
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0x2821, crc, len(data), len(data),
                       len(n), 0) + n

def central(name, size, crc, offset):
    n = name.encode()
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0x2821, crc, size, size,
                       len(n), 0, 0, 0, 0, 0, offset) + n

def finish(body, records, count):
    cd = b''.join(records)
    return body + cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(cd), len(body),
                                   0)

# Thirty entries, each holding all that follow it, every CRC right.
kernel = b'restored many times over ' * 40
names = ['layer%02d.txt' % i for i in range(30)]
offsets, pos = [], 0
for n in names:
    offsets.append(pos)
    pos += 30 + len(n)
records, tail = [None] * len(names), kernel
for i in reversed(range(len(names))):
    crc = zlib.crc32(tail)
    records[i] = central(names[i], len(tail), crc, offsets[i])
    tail = local(names[i], tail, crc) + tail
open(out + '/nested.zip', 'wb').write(finish(tail, records, len(names)))

# Twenty central records, one local header.
data = b'one copy of the data\n' * 50
crc = zlib.crc32(data)
body = local('shared.txt', data, crc) + data
records = [central('copy%02d.txt' % i, len(data), crc, 0) for i in range(20)]
open(out + '/shared.zip', 'wb').write(finish(body, records, 20))

# One entry whose stated size reaches into the directory.
data = b'x' * 100
body = local('long.txt', data, zlib.crc32(data)) + data
records = [central('long.txt', len(data) + 40, zlib.crc32(data), 0)]
open(out + '/into-directory.zip', 'wb').write(finish(body, records, 1))

# Well-formed: streamed with data descriptors, Zip64 fields, empty files and a folder.
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
with open(out + '/streamed.zip', 'wb') as f:
    with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
        for i in range(5):
            with z.open('empty%d' % i, 'w') as e: pass
            with z.open('text%d.txt' % i, 'w', force_zip64=(i % 2 == 0)) as e:
                e.write(b'some words ' * (i * 100))
with zipfile.ZipFile(out + '/plain.zip', 'w') as z:
    z.writestr('folder/', b'')
    z.writestr('folder/empty', b'')
    z.writestr('folder/data.txt', b'data ' * 1000)
    z.writestr('last-empty', b'')
open(out + '/prefixed.zip', 'wb').write(b'#!stub\n' * 100 + open(out + '/plain.zip', 'rb').read())
)PY";

TEST_F(ExtractCommand, OverlappingEntriesAreRefusedBeforeAnythingIsWritten) {
    // The script takes the destination for its archives as its first argument and writes all six
    // into tmp, where the cases below find them by name.
    WriteFile(tmp / "make.py", kOverlapFixtures);
    ASSERT_EQ(RunShell(test::SystemPython() + " " + ShellQuote(tmp / "make.py") + " " +
                       ShellQuote(tmp.path()))
                  .exitCode,
              0);
    struct Case {
        std::string archive;
        std::string what;  // after "overlapping entries in ARCHIVE: "; empty for a good archive
        // Read for the good archives only; the refused ones are expected to report 0 of 0.
        int entries;
    };
    // In nested.zip each header takes 30 + 11 = 41 bytes, so layer01's header sits at offset 41,
    // the first data byte of layer00. In into-directory.zip header and data end at 38 + 100 = 138,
    // where the directory starts, but the record claims 140 data bytes and so reaches 178. For
    // shared.zip the text leaves open which two copies are named. The good counts include folders
    // and empty files: streamed.zip has 5 pairs, plain.zip 4 entries, and prefixed.zip the same 4
    // behind 700 extra bytes.
    const Case cases[] = {
        {"nested.zip", "layer01.txt lies inside layer00.txt", 30},
        {"shared.zip", " lies inside copy", 20},
        {"into-directory.zip", "long.txt runs into the central directory", 1},
        {"streamed.zip", "", 10},
        {"plain.zip", "", 4},
        {"prefixed.zip", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string archive = tmp / c.archive;
        // A destination of its own for each archive, so that the check for a folder that was never
        // created cannot be upset by an earlier case.
        const std::string out = tmp / ("restore-" + c.archive);
        auto test = RunTool("--test " + ShellQuote(archive));
        auto extract = RunTool("--extract " + ShellQuote(archive) + " --to " + ShellQuote(out));
        if (c.what.empty()) {
            EXPECT_EQ(test.exitCode, 0) << test.output;
            EXPECT_EQ(extract.exitCode, 0) << extract.output;
            EXPECT_TRUE(Contains(extract.output, std::to_string(c.entries) + " of " +
                                                     std::to_string(c.entries) +
                                                     " entries restored"))
                << extract.output;
            continue;
        }
        // Testing and extracting must refuse the archive in the same way, so one set of checks
        // runs over both results.
        for (const auto* result : {&test, &extract}) {
            EXPECT_EQ(result->exitCode, 1) << result->output;
            EXPECT_TRUE(Contains(result->output, "overlapping entries in " + archive + ": "))
                << result->output;
            EXPECT_TRUE(Contains(result->output, c.what)) << result->output;
        }
        EXPECT_TRUE(Contains(test.output, "FAILED")) << test.output;
        // The refusal covers the whole archive and comes before entries are counted, so both
        // numbers are 0 even for the 30 entries of nested.zip.
        EXPECT_TRUE(Contains(extract.output, "0 of 0 entries restored")) << extract.output;
        EXPECT_FALSE(fs::exists(out)) << "nothing is written, not even the destination folder";
        // The archive itself is intact: every byte an entry claims lies in the file.
        auto list = RunTool("--list " + ShellQuote(archive));
        EXPECT_EQ(list.exitCode, 1) << list.output;
        EXPECT_TRUE(Contains(list.output, "overlapping entries")) << list.output;
    }
}

// A write that fails (a full disk, a file size limit) fails that entry alone: the entries after
// it that still fit are restored, the count says how many, each failure is named.
TEST_F(ExtractCommand, AWriteErrorFailsOnlyItsEntry) {
    std::string archive = tmp / "sizes.zip";
    // Random bytes from a fixed seed give the same archive each time. The two big files exceed
    // both limits used below, and each is followed by entries that fit, so the run has to continue
    // after a failure twice.
    WriteFile(tmp / "make.py",
              "import zipfile, random\n"
              "r = random.Random(7)\n"
              "with zipfile.ZipFile('" +
                  archive +
                  "', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                  "    z.writestr('big1.bin', r.randbytes(300000))\n"
                  "    z.writestr('small1.txt', 'first small file\\n')\n"
                  "    z.writestr('big2.bin', r.randbytes(300000))\n"
                  "    z.writestr('sub/small2.txt', 'second small file\\n')\n"
                  "    z.writestr('medium.bin', r.randbytes(50000))\n");
    ASSERT_EQ(RunShell(test::SystemPython() + " " + ShellQuote(tmp / "make.py")).exitCode, 0);
    // A small file system of its own for the full disk (as root: skipped otherwise), and a
    // per-file size limit of 100 KiB with its signal ignored, so that the write fails instead.
    const std::string disk = tmp / "disk";
    fs::create_directories(disk);
    // The mount is tried only as root, and root may still be refused it, for example in a
    // container. In both situations mounted is false and the disk case is left out instead of
    // failing.
    const bool mounted =
        geteuid() == 0 &&
        RunShell("mount -t tmpfs -o size=200k tmpfs " + ShellQuote(disk) + " 2>&1").exitCode == 0;
    // The destructor unmounts however the test body ends, also when a filesystem call throws.
    // Locals are destroyed before the fixture is, so the disk is released before the temporary
    // folder is cleaned up.
    struct Unmount {
        bool mounted;
        std::string disk;
        ~Unmount() {
            if (mounted)
                RunShell("umount " + ShellQuote(disk));
        }
    } unmount{mounted, disk};
    struct Case {
        std::string limit, out, error;
    };
    // An ignored signal stays ignored in the program the shell starts, so its write returns an
    // error instead of ending it. Shells differ in the unit of ulimit -f: 100 means 102400 bytes
    // in blocks of 1024, but 51200 in blocks of 512. The 50000 bytes of medium.bin fit under both,
    // the 300000 of the big files under neither.
    std::vector<Case> cases = {
        {"trap '' XFSZ && ulimit -f 100 && ", tmp / "restore", "File too large"}};
    // The disk holds 200 KiB = 204800 bytes. A big file fills it, so the later entries fit only if
    // the partial file is removed before they are written.
    if (mounted)
        cases.push_back({"", disk + "/restore", "No space left on device"});
    else
        std::printf(
            "no file system mounted for the full disk (not root?): that case is left out\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The limit has to be set in the same shell that starts the program, so it goes into the
        // command line between the cd and the program. It ends with that shell and does not affect
        // the test process.
        auto result = RunShell("cd " + ShellQuote(tmp.path()) + " && " + c.limit +
                               ShellQuote(TARVELO_RUN_BIN) + " --extract " + ShellQuote(archive) +
                               " --to " + ShellQuote(c.out) + " 2>&1");
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(Contains(result.output, "sizes.zip: 3 of 5 entries restored to"))
            << result.output;
        for (const char* name : {"big1.bin", "big2.bin"}) {
            // The message must name the final path of the entry, not a temporary file, together
            // with the system's text for the error.
            EXPECT_TRUE(Contains(result.output, std::string("sizes.zip: ") + name +
                                                    ": cannot write " + c.out + "/" + name + ": " +
                                                    c.error))
                << name << "\n"
                << result.output;
        }
        std::vector<std::string> onDisk;
        for (const auto& item : fs::recursive_directory_iterator(c.out)) {
            if (item.is_regular_file())
                onDisk.push_back(fs::relative(item.path(), c.out).string());
        }
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with a fixed list.
        std::sort(onDisk.begin(), onDisk.end());
        EXPECT_EQ(onDisk, (std::vector<std::string>{"medium.bin", "small1.txt", "sub/small2.txt"}))
            << "no partial file and no temporary file is left";
        EXPECT_EQ(ReadFile(c.out + "/small1.txt"), "first small file\n");
        EXPECT_EQ(ReadFile(c.out + "/sub/small2.txt"), "second small file\n");
        EXPECT_EQ(fs::file_size(c.out + "/medium.bin"), 50000u);
    }
}

// What a restore says about odd entries, and the dates it gives folders.
TEST_F(ExtractCommand, OddEntriesAreReportedAsWhatTheyAre) {
    std::string archive = tmp / "odd.zip";
    // The second half of the script patches the finished archive. It looks for each header
    // signature, compares the name that follows the fixed part (30 bytes in a local header, 46 in
    // a central record), and raises the uncompressed size at offset 22 or 24 by 1000. The
    // compressed size stays as it was, so the data can still be located but yields fewer bytes
    // than declared.
    WriteFile(tmp / "make.py",
              "import zipfile, struct\n"
              "old = (2001, 2, 3, 4, 5, 6)\n"
              "with zipfile.ZipFile('" +
                  archive +
                  "', 'w') as z:\n"
                  "    z.writestr(zipfile.ZipInfo('docs/', old), b'')\n"
                  "    z.writestr(zipfile.ZipInfo('docs/inner/', (2002, 3, 4, 5, 6, 8)), b'')\n"
                  "    z.writestr(zipfile.ZipInfo('docs/inner/a.txt', (2020, 1, 1, 0, 0, 0)), "
                  "'in a folder')\n"
                  "    z.writestr(zipfile.ZipInfo('same-date.txt', old), 'dated like docs')\n"
                  "    z.writestr(zipfile.ZipInfo('', old), 'no name')\n"
                  "    z.writestr('bell\\x07\\x1b[2J.txt', 'control characters')\n"
                  "    z.writestr(zipfile.ZipInfo('stored-short.txt'), 'stored ' * 20)\n"
                  "    z.writestr(zipfile.ZipInfo('deflated-short.txt'), 'deflated ' * 200,\n"
                  "               zipfile.ZIP_DEFLATED)\n"
                  "data = bytearray(open('" +
                  archive +
                  "', 'rb').read())\n"
                  "# Declare 1000 bytes more than each short entry holds, in both headers.\n"
                  "for name in (b'stored-short.txt', b'deflated-short.txt'):\n"
                  "    for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
                  "        i = 0\n"
                  "        while True:\n"
                  "            i = data.find(sig, i)\n"
                  "            n = struct.unpack_from('<H', data, i + at + 4)[0]\n"
                  "            off = i + (30 if at == 22 else 46)\n"
                  "            if data[off:off + n] == name: break\n"
                  "            i += 4\n"
                  "        size = struct.unpack_from('<I', data, i + at)[0]\n"
                  "        struct.pack_into('<I', data, i + at, size + 1000)\n"
                  "open('" +
                  archive + "', 'wb').write(data)\n");
    ASSERT_EQ(RunShell(test::SystemPython() + " " + ShellQuote(tmp / "make.py")).exitCode, 0);

    // Listing succeeds although three of the entries cannot be restored: the wrong sizes show only
    // when the data is read.
    auto list = RunTool("--list " + ShellQuote(archive));
    EXPECT_EQ(list.exitCode, 0) << list.output;
    // The name is printed with its control characters as visible text such as \x07. The raw bytes
    // must not appear anywhere in the output, where a terminal would act on them.
    EXPECT_TRUE(Contains(list.output, "  bell\\x07\\x1b[2J.txt\n")) << list.output;
    EXPECT_EQ(list.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(list.output.find('\x07'), std::string::npos);

    std::string out = tmp / "restore";
    auto result = RunTool("--extract " + ShellQuote(archive) + " --to " + ShellQuote(out));
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // The sizes follow from the script: 7 * 20 = 140 and 9 * 200 = 1800 real bytes, each declared
    // 1000 higher. Eight entries less the nameless one and the two short ones leave 5, with the
    // folders docs/ and docs/inner/ counted as entries.
    for (const std::string& line : std::vector<std::string>{
             "odd.zip: an entry without a name, not restored",
             "odd.zip: stored-short.txt: size 140 bytes, expected 1140",
             "odd.zip: deflated-short.txt: size 1800 bytes, expected 2800",
             "odd.zip: 5 of 8 entries restored to " + out,
         }) {
        EXPECT_TRUE(Contains(result.output, line + "\n")) << line << "\n" << result.output;
    }
    EXPECT_FALSE(fs::exists(out + "/stored-short.txt"));
    EXPECT_FALSE(fs::exists(out + "/deflated-short.txt"));
    // Escaping is for display only: the file on disk carries the real control bytes in its name.
    EXPECT_EQ(ReadFile(out + "/bell\x07\x1b[2J.txt"), "control characters");
    EXPECT_EQ(ReadFile(out + "/docs/inner/a.txt"), "in a folder");
    // Folders keep their own dates although files were written into them afterwards.
    EXPECT_EQ(fs::last_write_time(out + "/docs"), fs::last_write_time(out + "/same-date.txt"));
    // The dates must come out as 2001 for docs, 2002 for docs/inner and 2020 for a.txt. Writing
    // into a folder updates its time, so a folder dated before its content was written would carry
    // the time of this run and be newer than a.txt. Comparing files with each other avoids any
    // conversion between time zones.
    EXPECT_LT(fs::last_write_time(out + "/docs/inner"),
              fs::last_write_time(out + "/docs/inner/a.txt"));
    EXPECT_GT(fs::last_write_time(out + "/docs/inner"), fs::last_write_time(out + "/docs"));
}

// An extraction killed half-way leaves its temporary file where the entry was being written;
// the next extraction into that folder removes it and says so, but never one of a live process.
TEST_F(ExtractCommand, LeftoversOfAnEndedExtractionAreRemovedWhereItWritesAgain) {
    // The number after ".tarvelo-" is the id of the process that owns the temporary file. One file
    // gets the id of a process that has ended, the other that of this test, which is alive while
    // the program runs. Both lie in JPG, a folder the archive writes into.
    const std::string out = tmp / "restore";
    const std::string dead =
        out + "/JPG/.tarvelo-" + std::to_string(test::EndedProcessId()) + "-3.tmp";
    const std::string live = out + "/JPG/.tarvelo-" + std::to_string(getpid()) + "-4.tmp";
    WriteFile(dead, std::string(40000, 'x'));
    WriteFile(live, "still being written");
    auto run = RunTool("--extract implode-dos-cp866name-sharpcompress.zip --to " + ShellQuote(out));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output,
                         "Removed leftover temporary file " + dead + " of an earlier extraction"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "3 of 3 entries restored"));
    EXPECT_FALSE(fs::exists(dead));
    // The file of the running process must survive with its content unchanged, not merely exist.
    EXPECT_EQ(ReadFile(live), "still being written");
    EXPECT_EQ(fs::file_size(out + "/JPG/TEST.JPG"), 40372u);
}

}  // namespace
}  // namespace tarvelo
