// TestArchive on third-party fixtures and damaged archives: verdicts, events and exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zip/zip_exceptions.h"
#include "zip/zip_reader.h"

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
    }
};

// Everything that fails, and how; every other fixture must pass.
TEST(TestArchive, FixtureVerdicts) {
    const std::map<std::string, std::string> failing = {
        {"aes-unsupported-zip2.zip", "false"},                 // method 99
        {"bad-crc-libzip.zip", "false"},                       // CRC off
        {"dd-mixed-deflate64-commons-compress.zip", "false"},  // method 9
        {"empty-libzip.zip", "false"},                         // no entries
        {"empty-comment-garbage-zip2.zip", "false"},
        {"empty-misaligned-comment-zip2.zip", "false"},
        {"method12-bzip2-commons-compress.zip", "false"},
        {"method14-lzma-libzip.zip", "false"},
        {"method98-ppmd-zip2.zip", "false"},
        {"strong-encryption-flag6-yauzl.zip", "false"},
        {"unsupported-method7-commons-compress.zip", "false"},
        {"zip64-usize-off-by-4gib-libarchive.zip", "false"},  // 5 bytes, 4 GiB + 5 recorded
        {"deflate-exceeds-declared-size-libarchive.zip", "File is larger than uncompressed size!"},
        {"tester-negatives-broken-libzip.zip", "error"},  // invalid deflate data
    };
    const auto fixtures = FixturePasswords();
    ASSERT_GT(fixtures.size(), 90u);
    for (const auto& [file, password] : fixtures) {
        SCOPED_TRACE(file);
        TZipReader reader;
        reader.SetZipName(Fixture(file));
        reader.Password = password;
        std::string verdict;
        try {
            verdict = reader.TestArchive() ? "true" : "false";
        } catch (const std::exception& e) {
            verdict = e.what();
        }
        auto expected = failing.find(file);
        EXPECT_EQ(verdict, expected == failing.end() ? "true" : expected->second);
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
        // Two CRC failures, then the broken deflate stream ends the whole test.
        {"tester-negatives-broken-libzip.zip",
         "crypt",
         {"badcrc 1 b71a694c b71a694d", "badcrc 3 fdb799c9 fdb799ca"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TZipReader reader;
        reader.SetZipName(Fixture(c.file));
        reader.Password = c.password;
        Events events;
        events.Attach(reader);
        try {
            EXPECT_FALSE(reader.TestArchive());
        } catch (const EZCompressionError& e) {
            EXPECT_STREQ(e.what(), "error");
        }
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

TEST_F(DamagedArchive, TruncationIsFatalAndNeverHangs) {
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
    try {
        Test(lying, events);
        FAIL() << "no exception";
    } catch (const EFatalUnzipError& e) {
        EXPECT_STREQ(e.what(), "Premature end of file reached");
    }

    // Every shorter cut of the whole file ends with a verdict or an engine error.
    for (size_t size = 0; size < bytes.size(); size += 13) {
        try {
            Test(bytes.substr(0, size), events);
        } catch (const EZipEngineException&) {
        } catch (const EZCompressionError&) {
        }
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
