// TestArchive on third-party fixtures and damaged archives: verdicts, events and exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/zip_reader.h"

namespace tarvelo::zip {
namespace {

using test::ReadFile;
using test::TestDataPath;
using test::WriteFile;

std::string Fixture(const std::string& name) {
    return TestDataPath("zip/" + name);
}

// Fixture name -> password (empty for none), from expected.tsv.
std::map<std::string, std::string> FixturePasswords() {
    std::map<std::string, std::string> files;
    std::istringstream lines(ReadFile(Fixture("expected.tsv")));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string file, password;
        std::getline(fields, file, '\t');
        std::getline(fields, password, '\t');
        files[file] = password == "-" ? "" : password;
    }
    return files;
}

struct Events {
    std::vector<std::string> log;
    void Attach(TZipReader& r) {
        r.OnBadCRC = [this](TZipReader&, uint32_t calc, uint32_t stored, int index) {
            char text[64];
            std::snprintf(text, sizeof text, "badcrc %d %08x %08x", index, calc, stored);
            log.push_back(text);
        };
        r.OnSkippingFile = [this](TZipReader&, TSkipReason reason, const std::string& name,
                                  int index, bool&) {
            log.push_back("skip " + std::to_string(index) + " " +
                          std::to_string(static_cast<int>(reason)) + " " + name);
        };
        r.OnEntryError = [this](TZipReader&, int index, const std::string& reason) {
            log.push_back("error " + std::to_string(index) + " " + reason);
        };
    }
};

// What a test says of each entry: "ok", "badcrc", "password", or the reason of OnEntryError.
struct EntryOutcomes {
    std::map<int, std::string> failed;
    void Attach(TZipReader& r) {
        r.OnBadCRC = [this](TZipReader&, uint32_t, uint32_t, int index) {
            failed[index] = "badcrc";
        };
        r.OnSkippingFile = [this](TZipReader&, TSkipReason reason, const std::string&, int index,
                                  bool&) {
            failed[index] = reason == TSkipReason::srBadPassword ? "password" : "skipped";
        };
        r.OnEntryError = [this](TZipReader&, int index, const std::string& reason) {
            failed[index] = reason;
        };
    }
    // Every entry: passed ("ok"), failed with its reason, or never reached ("-").
    std::map<int, std::string> All(const TZipReader& r) const {
        std::map<int, std::string> all;
        for (int i = 0; i < r.EntryCount(); ++i) {
            auto f = failed.find(i);
            all[i] = r.Entry(i).Processed ? "ok" : f != failed.end() ? f->second : "-";
        }
        return all;
    }
};

// Every fixture's verdict and what became of each entry: every entry not listed must pass, and
// every fixture not listed must pass as a whole.
TEST(TestArchive, FixtureVerdicts) {
    struct Expected {
        std::string verdict;  // "true", "false", "false, damaged directory" or an exception
        std::map<int, std::string> failed;
    };
    const std::string longer = "File is larger than uncompressed size!";
    const std::map<std::string, Expected> failing = {
        // AES-128 and -192 are foreign methods; the AES-256 entries need a password.
        {"aes-unsupported-zip2.zip",
         {"false", {{0, "badcrc"}, {1, "badcrc"}, {2, "password"}, {3, "password"}}}},
        {"bad-crc-libzip.zip", {"false", {{0, "badcrc"}}}},
        {"dd-mixed-deflate64-commons-compress.zip", {"false", {{0, "badcrc"}}}},  // method 9
        {"empty-libzip.zip", {"false", {}}},                                      // no entries
        {"empty-comment-garbage-zip2.zip", {"false", {}}},
        {"empty-misaligned-comment-zip2.zip", {"false", {}}},
        {"method12-bzip2-commons-compress.zip", {"false", {{0, "badcrc"}}}},
        {"method14-lzma-libzip.zip", {"false", {{0, "badcrc"}}}},
        {"method98-ppmd-zip2.zip", {"false", {{0, "badcrc"}}}},
        {"strong-encryption-flag6-yauzl.zip", {"false", {{0, "badcrc"}}}},
        {"unsupported-method7-commons-compress.zip", {"false", {{0, "badcrc"}}}},
        // 5 bytes stored, 4 GiB + 5 recorded: the archive ends inside the entry.
        {"zip64-usize-off-by-4gib-libarchive.zip",
         {"false", {{0, "size 5 bytes, expected 4294967301"}}}},
        // The first entry inflates past its recorded 10 bytes; the second is intact.
        {"deflate-exceeds-declared-size-libarchive.zip", {"false", {{0, longer}}}},
        // Two CRC errors and a broken deflate stream; the entries after them are still tested.
        {"tester-negatives-broken-libzip.zip",
         {"false", {{1, "badcrc"}, {3, "badcrc"}, {4, "invalid compressed data"}}}},
        // Central headers broken: the entries found from their local headers and descriptors
        // pass, but the archive does not.
        {"dd-streamed-central-damaged-infozip.zip", {"false, damaged directory", {}}},
        {"zip64dd-stdin-central-damaged-infozip.zip", {"false, damaged directory", {}}},
        {"dd-descriptor-lost-infozip.zip",
         {"false, damaged directory",
          {{0, "size and CRC unknown: its data descriptor was not found"}}}},
    };
    const auto fixtures = FixturePasswords();
    ASSERT_GT(fixtures.size(), 90u);
    for (const auto& [file, password] : fixtures) {
        SCOPED_TRACE(file);
        TZipReader reader;
        reader.SetZipName(Fixture(file));
        reader.Password = password;
        EntryOutcomes outcomes;
        outcomes.Attach(reader);
        std::string verdict;
        try {
            verdict = reader.TestArchive() ? "true" : "false";
            if (reader.DirectoryDamaged())
                verdict += ", damaged directory";
        } catch (const std::exception& e) {
            verdict = e.what();
        }
        auto expected = failing.find(file);
        EXPECT_EQ(verdict, expected == failing.end() ? "true" : expected->second.verdict);
        std::map<int, std::string> want;
        for (int i = 0; i < reader.EntryCount(); ++i)
            want[i] = "ok";
        if (expected != failing.end()) {
            for (const auto& [index, outcome] : expected->second.failed)
                want[index] = outcome;
        }
        EXPECT_EQ(outcomes.All(reader), want);
    }
}

TEST(TestArchive, EventsOfFailingEntries) {
    struct Case {
        const char* file;
        const char* password;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"bad-crc-libzip.zip", "", {"badcrc 0 71beeff9 e8b7be43"}},
        // Unknown methods decode nothing; the CRC check fails them.
        {"method98-ppmd-zip2.zip", "", {"badcrc 0 00000000 fa29ed3a"}},
        // Wrong password: the check byte fails for both entries.
        {"zipcrypto-stored-dd-pass1-libarchive.zip", "wrong", {"skip 0 0 file1", "skip 1 0 file2"}},
        // A wrong password that passes the check byte of the first entry: its data does not
        // inflate, and that is reported as the wrong password it is.
        {"zipcrypto-three-secret-infozip.zip",
         "wrong178",
         {"skip 0 0 notes.txt", "skip 1 0 data.bin"}},
        // Two CRC failures and a broken deflate stream, each failing its own entry only.
        {"tester-negatives-broken-libzip.zip",
         "crypt",
         {"badcrc 1 b71a694c b71a694d", "badcrc 3 fdb799c9 fdb799ca",
          "error 4 invalid compressed data"}},
        {"deflate-exceeds-declared-size-libarchive.zip",
         "",
         {"error 0 File is larger than uncompressed size!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TZipReader reader;
        reader.SetZipName(Fixture(c.file));
        reader.Password = c.password;
        Events events;
        events.Attach(reader);
        EXPECT_FALSE(reader.TestArchive());
        EXPECT_EQ(events.log, c.events);
    }
}

TEST(TestArchive, BadPasswordHandlerSuppliesTheRightOne) {
    TZipReader reader;
    reader.SetZipName(Fixture("zipcrypto-deflate-password-rubyzip.zip"));
    reader.Password = "guess";
    std::vector<std::string> asked;
    reader.OnBadPassword = [&](TZipReader&, int index, std::string& password) {
        asked.push_back(std::to_string(index) + ":" + password);
        password = "password";
    };
    EXPECT_TRUE(reader.TestArchive());
    // Asked once; the new password then serves the second entry too.
    EXPECT_EQ(asked, std::vector<std::string>{"0:guess"});
    EXPECT_EQ(reader.Password, "password");
}

TEST(TestArchive, EventSequenceAndSettingsRestored) {
    TZipReader reader;
    reader.SetZipName(Fixture("comment-go.zip"));
    reader.SetDestDir("/somewhere");
    reader.DoAll = false;
    reader.RecreateDirs = false;
    std::vector<std::string> log;
    reader.OnStartUnZipInfo = [&](TZipReader&, int files, uint64_t bytes, bool&) {
        log.push_back("info " + std::to_string(files) + " " + std::to_string(bytes));
    };
    reader.OnStartUnZip = [&](TZipReader&, int index, std::string& name, bool&) {
        log.push_back("start " + std::to_string(index) + " [" + name + "]");
    };
    reader.OnEndUnZip = [&](TZipReader&, int index, const std::string&) {
        log.push_back("end " + std::to_string(index));
    };
    int lastTotal = -1;
    reader.OnTotalPercentDone = [&](TZipReader&, int percent) {
        EXPECT_GE(percent, lastTotal);
        lastTotal = percent;
    };
    reader.OnUnZipComplete = [&](TZipReader&, int count) {
        log.push_back("complete " + std::to_string(count));
    };
    EXPECT_TRUE(reader.TestArchive());
    EXPECT_EQ(log, (std::vector<std::string>{"info 2 811", "start 0 []", "end 0", "start 1 []",
                                             "end 1", "complete 2"}));
    EXPECT_EQ(lastTotal, 100);
    EXPECT_EQ(reader.DestDir(), "/somewhere");
    EXPECT_FALSE(reader.DoAll);
    EXPECT_FALSE(reader.RecreateDirs);

    // StopNow ends the operation before any entry.
    log.clear();
    reader.OnTotalPercentDone = nullptr;
    reader.OnStartUnZipInfo = [&](TZipReader&, int, uint64_t, bool& stop) { stop = true; };
    EXPECT_FALSE(reader.TestArchive());
    EXPECT_TRUE(log.empty());

    // Skip in OnStartUnZip leaves the entry uncounted.
    reader.OnStartUnZipInfo = nullptr;
    reader.OnStartUnZip = [&](TZipReader&, int index, std::string&, bool& skip) {
        skip = index == 1;
    };
    EXPECT_FALSE(reader.TestArchive());
}

class DamagedArchive : public test::TempDirTest {
  protected:
    // Two stored entries and one deflated one, written by Python's zipfile.
    std::string MakeArchive() {
        std::string path = tmp / "good.zip";
        std::string script =
            "import zipfile\n"
            "with zipfile.ZipFile('" +
            path +
            "', 'w') as z:\n"
            "    z.writestr('one.txt', 'first entry ' * 50)\n"
            "    z.writestr('two.txt', 'second entry ' * 50)\n"
            "    z.writestr('three.txt', 'third entry ' * 500, zipfile.ZIP_DEFLATED)\n";
        WriteFile(tmp / "make.py", script);
        auto result =
            test::RunShell(test::SystemPython() + " " + test::ShellQuote(tmp / "make.py"));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return path;
    }
    bool Test(const std::string& bytes, Events& events) {
        std::string path = tmp / "damaged.zip";
        WriteFile(path, bytes);
        TZipReader reader;
        reader.SetZipName(path);
        events.Attach(reader);
        return reader.TestArchive();
    }
};

TEST_F(DamagedArchive, FlippedStoredByteFailsOnlyThatEntry) {
    std::string bytes = ReadFile(MakeArchive());
    size_t at = bytes.find("second entry");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] ^= 0x01;
    Events events;
    EXPECT_FALSE(Test(bytes, events));
    ASSERT_EQ(events.log.size(), 1u);
    EXPECT_EQ(events.log[0].substr(0, 9), "badcrc 1 ");
}

// Thousands of entries are checked by the workers while the directory is still read: each
// verdict must still reach its own entry, in archive order and by the index of a sorted view,
// including for damaged entries early, late and beyond what is checked during the load.
TEST_F(DamagedArchive, VerdictsOfManyEntriesReachTheirOwnEntry) {
    const std::string path = tmp / "many.zip";
    WriteFile(tmp / "make.py", R"(
import random, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    words = ["folder", "backup", "entry", "archive", "of", "the", "block", "copy", "file"]
    for i in range(40000):
        method = zipfile.ZIP_DEFLATED if i % 3 else zipfile.ZIP_STORED
        # Mostly short entries (one block of fixed codes), every tenth one long enough for a
        # block with codes of its own.
        pick = random.Random(i)
        text = ("entry %d " % i) * (i % 7) if i % 10 else " ".join(
            "%s %d" % (pick.choice(words), pick.randrange(1000)) for k in range(200))
        z.writestr("f%05d.txt" % (39999 - i), text, method)
    # Where each damaged entry's data begins, for the test to flip a byte there: fixed codes,
    # codes of its own, stored.
    for i in (5, 20000, 39000):
        info = z.infolist()[i]
        print(info.header_offset + 30 + len(info.filename.encode()))
)");
    auto made = test::RunShell(test::SystemPython() + " " + test::ShellQuote(tmp / "make.py") +
                               " " + test::ShellQuote(path));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string bytes = ReadFile(path);
    std::istringstream offsets(made.output);
    for (size_t at; offsets >> at;)
        bytes[at + 2] ^= 0x20;
    WriteFile(path, bytes);
    for (TZipSortMode mode : {TZipSortMode::ByNone, TZipSortMode::ByName}) {
        TZipReader reader;
        reader.CompressionThreads = 2;
        reader.SetSortMode(mode);
        reader.SetZipName(path);
        EntryOutcomes outcomes;
        outcomes.Attach(reader);
        EXPECT_FALSE(reader.TestArchive());
        std::map<std::string, std::string> failedNames;
        for (const auto& [index, what] : outcomes.failed)
            failedNames[reader.EntryName(index)] = what;
        // Names count down in archive order: entry i is f(39999 - i).
        EXPECT_EQ(failedNames,
                  (std::map<std::string, std::string>{{"f00999.txt", "badcrc"},
                                                      {"f19999.txt", "invalid compressed data"},
                                                      {"f39994.txt", "badcrc"}}));
        int passed = 0;
        for (int i = 0; i < reader.EntryCount(); ++i)
            passed += reader.Entry(i).Processed ? 1 : 0;
        EXPECT_EQ(passed, 39997);
    }
}

TEST_F(DamagedArchive, TruncationFailsThatEntryAndNeverHangs) {
    std::string bytes = ReadFile(MakeArchive());
    // The directory says the second (stored) entry holds 100,000 bytes: far more than the file.
    size_t central = bytes.find(std::string("PK\x01\x02", 4));
    size_t second = bytes.find(std::string("PK\x01\x02", 4), central + 4);
    ASSERT_NE(second, std::string::npos);
    std::string lying = bytes;
    for (size_t field : {second + 20, second + 24}) {
        for (int i = 0; i < 4; ++i)
            lying[field + i] = static_cast<char>(100000 >> (8 * i));
    }
    Events events;
    EXPECT_FALSE(Test(lying, events));
    EXPECT_EQ(events.log, std::vector<std::string>{"error 1 Premature end of file reached"});

    // Every shorter cut of the whole file ends with a verdict or an engine error.
    for (size_t size = 0; size < bytes.size(); size += 13) {
        try {
            Test(bytes.substr(0, size), events);
        } catch (const EZipEngineException&) {
        } catch (const EZCompressionError&) {
        }
    }
}

// An entry too long to decode in one buffer is inflated piece by piece (on a worker, or on the
// caller's thread with one thread): intact it passes, and damaged or cut short it fails alone.
TEST_F(DamagedArchive, LongEntryInflatedPieceByPiece) {
    const std::string path = tmp / "long.zip";
    WriteFile(tmp / "make.py", R"(
import sys, zipfile
data = b"".join(b"%d %x %s\n" % (i, (i * 2654435761) % 2**32, b"abc" * (i % 17))
                for i in range(200000))
open(sys.argv[1] + ".long.txt", "wb").write(data)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("small.txt", b"small " * 100)
    z.writestr("long.txt", data)
    info = z.getinfo("long.txt")
    print(len(data), info.compress_size, info.header_offset + 30 + len(info.filename))
)");
    auto made = test::RunShell(test::SystemPython() + " " + test::ShellQuote(tmp / "make.py") +
                               " " + test::ShellQuote(path));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    size_t size = 0, packed = 0, dataStart = 0;
    std::istringstream(made.output) >> size >> packed >> dataStart;
    ASSERT_GT(size, size_t{6} << 20);  // beyond what is decoded as one buffer
    const std::string intact = ReadFile(path);
    std::string flipped = intact;
    for (size_t at : {packed / 3, packed / 2, packed * 3 / 4})
        flipped[dataStart + at] ^= 0x5a;
    // The directory claims half the packed bytes: the stream runs out before its end.
    std::string cut = intact;
    size_t central = cut.find(std::string("PK\x01\x02", 4));
    central = cut.find(std::string("PK\x01\x02", 4), central + 4);
    ASSERT_NE(central, std::string::npos);
    for (int i = 0; i < 4; ++i)
        cut[central + 20 + i] = static_cast<char>((packed / 2) >> (8 * i));

    struct Case {
        const char* what;
        const std::string& bytes;
        bool passes;
    };
    for (const Case& c :
         {Case{"intact", intact, true}, Case{"flipped", flipped, false}, Case{"cut", cut, false}}) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            WriteFile(path, c.bytes);
            TZipReader reader;
            reader.CompressionThreads = threads;
            reader.SetZipName(path);
            EntryOutcomes outcomes;
            outcomes.Attach(reader);
            EXPECT_EQ(reader.TestArchive(), c.passes);
            const std::map<int, std::string> all = outcomes.All(reader);
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all.at(0), "ok");
            if (c.passes)
                EXPECT_EQ(all.at(1), "ok");
            else
                EXPECT_NE(all.at(1), "ok");
            if (!c.passes)
                continue;
            // Restored, the long entry holds exactly the bytes Python compressed.
            const std::string dest = tmp / ("restored-" + std::to_string(threads));
            std::filesystem::create_directories(dest);
            TZipReader extractor;
            extractor.CompressionThreads = threads;
            extractor.SetZipName(path);
            extractor.SetDestDir(dest);
            extractor.DoAll = true;
            EXPECT_EQ(extractor.UnZip(), 2);
            EXPECT_TRUE(ReadFile(dest + "/long.txt") == ReadFile(path + ".long.txt"));
        }
    }
}

TEST_F(DamagedArchive, DamagedCentralHeaderNeverTestsOk) {
    const std::string good = ReadFile(MakeArchive());
    const size_t first = good.find(std::string("PK\x01\x02", 4));
    const size_t second = good.find(std::string("PK\x01\x02", 4), first + 4);
    struct Case {
        const char* what;
        size_t at;
        char value;
    };
    const Case cases[] = {
        {"first signature", first + 3, '\x09'},
        {"second signature", second + 2, '\x00'},
        {"second name length", second + 28, '\x7f'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        bytes[c.at] = c.value;
        WriteFile(tmp / "damaged.zip", bytes);
        auto unzip = test::RunShell("unzip -tq " + test::ShellQuote(tmp / "damaged.zip"));
        EXPECT_GT(unzip.exitCode, 1) << unzip.output;
        Events events;
        EXPECT_FALSE(Test(bytes, events));
        TZipReader reader;
        reader.SetZipName(tmp / "damaged.zip");
        reader.LoadDirectory();
        EXPECT_TRUE(reader.DirectoryDamaged());
    }
}

// Archives with data descriptors from several writers, their central directory broken (so the
// directory is rebuilt from local headers) or 100 bytes put before them (so every offset is
// off): the entries come out with the CRC and sizes the intact directory holds.
TEST_F(DamagedArchive, DescriptorsGiveRebuiltEntriesTheirSizes) {
    const std::map<std::string, std::string> fixtures = {
        {"dd-stored-nosig-go.zip", ""},
        {"dd-stored-sig-go.zip", ""},
        {"dd-deflate-go.zip", ""},
        {"dd-deflate-libzip.zip", ""},
        {"zip64-dd-yauzl.zip", ""},
        {"zip64-streamed-dd-libzip.zip", ""},
        {"dd-stored-utf8flag-sharpcompress.zip", ""},
        {"zipcrypto-stored-dd-pass1-libarchive.zip", "pass1"},
        {"deflate-high-ratio-libarchive.zip", ""},
    };
    auto listing = [](TZipReader& r) {
        std::vector<std::string> rows;
        for (int i = 0; i < r.EntryCount(); ++i) {
            const TZipHeaderInfo& e = r.Entry(i);
            char row[64];
            std::snprintf(row, sizeof row, " %08x %llu %llu", e.CRC32,
                          static_cast<unsigned long long>(e.CompressedSize()),
                          static_cast<unsigned long long>(e.UncompressedSize()));
            rows.push_back(e.FullName() + row);
        }
        return rows;
    };
    for (const auto& [file, password] : fixtures) {
        SCOPED_TRACE(file);
        TZipReader intact;
        intact.SetZipName(Fixture(file));
        intact.LoadDirectory();
        const std::string bytes = ReadFile(Fixture(file));

        // The last central header: the one after the last entry must stay intact for a
        // descriptor without signature to be recognised.
        std::string broken = bytes;
        size_t central = broken.rfind(std::string("PK\x01\x02", 4));
        ASSERT_NE(central, std::string::npos);
        broken[central + 2] = '\x09';
        WriteFile(tmp / "broken.zip", broken);
        TZipReader rebuilt;
        rebuilt.SetZipName(tmp / "broken.zip");
        rebuilt.Password = password;
        EntryOutcomes outcomes;
        outcomes.Attach(rebuilt);
        EXPECT_FALSE(rebuilt.TestArchive());  // the directory is damaged
        EXPECT_TRUE(rebuilt.DirectoryDamaged());
        EXPECT_EQ(listing(rebuilt), listing(intact));
        for (const auto& [index, outcome] : outcomes.All(rebuilt))
            EXPECT_EQ(outcome, "ok") << rebuilt.EntryName(index);

        WriteFile(tmp / "prefixed.zip", std::string(100, 'x') + bytes);
        TZipReader prefixed;
        prefixed.SetZipName(tmp / "prefixed.zip");
        prefixed.Password = password;
        EXPECT_TRUE(prefixed.TestArchive());
        EXPECT_EQ(prefixed.OffsetShift(), 100);
        EXPECT_FALSE(prefixed.DirectoryDamaged());
        EXPECT_EQ(listing(prefixed), listing(intact));
    }
}

TEST_F(DamagedArchive, EmptyFileAndNonArchive) {
    Events events;
    EXPECT_FALSE(Test("", events));
    std::string path = tmp / "text.zip";
    WriteFile(path, std::string(5000, 'x'));
    TZipReader reader;
    reader.SetZipName(path);
    reader.LoadDirectory();  // no OnInCompleteZip handler: nothing loaded, nothing raised
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_THROW(reader.TestArchive(), EIncompleteZip);
    reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
    EXPECT_THROW(reader.TestArchive(), ENotAZipFile);
}

TEST_F(DamagedArchive, CentralRecordsLostRebuiltFromLocalHeaders) {
    std::string bytes = ReadFile(MakeArchive());
    size_t central = bytes.find(std::string("PK\x01\x02", 4));
    std::string headless = bytes.substr(0, central);
    std::string path = tmp / "headless.zip";
    WriteFile(path, headless);
    TZipReader reader;
    reader.SetZipName(path);
    TIncompleteZipMode offered = TIncompleteZipMode::izAssumeMulti;
    reader.OnInCompleteZip = [&](TZipReader&, TIncompleteZipMode& mode) {
        offered = mode;
        mode = TIncompleteZipMode::izAssumeBad;
    };
    EXPECT_TRUE(reader.TestArchive());
    EXPECT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(reader.EntryName(2), "three.txt");
    EXPECT_THROW(reader.EntryName(3), EListError);
    try {
        reader.EntryName(-1);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Index -1 is out of range");
    }
}

TEST_F(DamagedArchive, SavedDirectoryStandsInForAMissingOne) {
    std::string bytes = ReadFile(MakeArchive());
    size_t central = bytes.find(std::string("PK\x01\x02", 4));
    WriteFile(tmp / "part.zip", bytes.substr(0, central));
    WriteFile(tmp / "part.zfc", bytes.substr(central));
    TZipReader reader;
    reader.SetZipName(tmp / "part.zip");
    EXPECT_TRUE(reader.TestArchive());
    EXPECT_EQ(reader.EntryCount(), 3);
    // Without the saved copy the archive is incomplete again.
    std::filesystem::remove(tmp / "part.zfc");
    TZipReader fresh;
    fresh.SetZipName(tmp / "part.zip");
    EXPECT_THROW(fresh.TestArchive(), EIncompleteZip);
}

TEST_F(DamagedArchive, EventIndexesFollowTheSortedView) {
    TZipReader reader;
    reader.SetZipName(MakeArchive());
    reader.SetSortMode(TZipSortMode::ByName);
    std::vector<std::string> started;
    reader.OnStartUnZip = [&](TZipReader& r, int index, std::string&, bool&) {
        started.push_back(r.EntryName(index));
    };
    EXPECT_TRUE(reader.TestArchive());
    // Processed in archive order, announced by their index in name order.
    EXPECT_EQ(started, (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
    EXPECT_EQ(reader.EntryName(1), "three.txt");
}

TEST_F(DamagedArchive, CancelFromAnEvent) {
    std::string path = MakeArchive();
    TZipReader reader;
    reader.SetZipName(path);
    reader.OnFilePercentDone = [&](TZipReader& r, int) { r.CancelZip(); };
    try {
        reader.TestArchive();
        FAIL() << "not cancelled";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User Aborted Operation");
    }
    EXPECT_FALSE(reader.EngineBusy());
    reader.OnFilePercentDone = nullptr;
    EXPECT_TRUE(reader.TestArchive());
}

}  // namespace
}  // namespace tarvelo::zip
