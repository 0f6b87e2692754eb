// TestArchive and UnZip across threads: the same verdicts and the same events in the same order
// for any thread count (fixtures and archives made by Info-ZIP), identical extracted trees, and
// Stop in the middle of parallel work.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "support/test_support.h"
#include "support/tree_compare.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/zip_reader.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;
namespace fs = std::filesystem;

namespace {

// One thread is part of the list so that tests comparing with a single-threaded run also check
// that such a run repeats itself.
const int kThreadCounts[] = {1, 2, 4};

// Text-like bytes that deflate well but never repeat verbatim for long.
std::string Words(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"archive ", "backup ", "folder ", "entry ", "block ",
                                         "deflate ", "stream ", "window ", "the ",   "of "};
    std::string random = RandomBytes(size, seed);
    std::string out;
    // Each random byte picks one of the ten words; the unsigned cast keeps the index from going
    // negative. Every word has at least three characters, so the bytes never run out. For size 0
    // the loop does not start, and the modulo by an empty string's length is never reached.
    for (size_t i = 0; out.size() < size; ++i)
        out += kWords[static_cast<unsigned char>(random[i % random.size()]) % 10];
    // The last word usually overshoots, so it is cut to give exactly the requested size.
    out.resize(size);
    return out;
}

// Every event of a test or an extraction, in the order they came; `root` is cut from paths so
// that runs into different folders compare equal.
struct EventLog {
    // One line per event, with its kind first. For events about an entry the index comes second,
    // which Failures() depends on.
    std::vector<std::string> lines;
    // Has to be set before the run starts. Empty, as in a test without extraction, it leaves names
    // as they are.
    std::string root;

    // The handlers hold a pointer to this log, so it must stay in place while the reader runs.
    // They append without a lock and so count on events coming one at a time, whatever the number
    // of threads.
    void Attach(TZipReader& r) {
        r.OnStartUnZipInfo = [this](TZipReader&, int files, uint64_t bytes, bool&) {
            Add("info " + std::to_string(files) + " " + std::to_string(bytes));
        };
        r.OnStartUnZip = [this](TZipReader&, int index, std::string& name, bool&) {
            Add("start " + std::to_string(index) + " " + Cut(name));
        };
        r.OnFilePercentDone = [this](TZipReader&, int p) { Add("file " + std::to_string(p)); };
        r.OnTotalPercentDone = [this](TZipReader&, int p) { Add("total " + std::to_string(p)); };
        r.OnEndUnZip = [this](TZipReader&, int index, const std::string& name) {
            Add("end " + std::to_string(index) + " " + Cut(name));
        };
        r.OnBadCRC = [this](TZipReader&, uint32_t calc, uint32_t stored, int index) {
            // Both checksums are logged, so runs that reject the same entry but compute different
            // values for it do not compare equal.
            Add("badcrc " + std::to_string(index) + " " + std::to_string(calc) + " " +
                std::to_string(stored));
        };
        r.OnEntryError = [this](TZipReader&, int index, const std::string& reason) {
            Add("error " + std::to_string(index) + " " + reason);
        };
        r.OnSkippingFile = [this](TZipReader&, TSkipReason reason, const std::string& name,
                                  int index, bool&) {
            Add("skip " + std::to_string(index) + " " + std::to_string(static_cast<int>(reason)) +
                " " + Cut(name));
        };
        r.OnUnZipComplete = [this](TZipReader&, int count) {
            Add("complete " + std::to_string(count));
        };
    }
    void Add(const std::string& line) { lines.push_back(line); }
    std::string Cut(const std::string& path) const {
        // rfind with position 0 looks only at the start of the path. With root "/t/out-1",
        // "/t/out-1/a.txt" becomes "/a.txt".
        return !root.empty() && path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    }
    // The names of the entries that failed, from the failure events.
    std::vector<std::string> Failures(const TZipReader& r) const {
        std::vector<std::string> failed;
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string kind;
            int index = -1;
            // Lines without an index, such as "passed", fail to parse here, which does no harm
            // because their kind is not one of the three below.
            words >> kind >> index;
            if (kind == "badcrc" || kind == "error" || kind == "skip")
                failed.push_back(r.EntryName(index));
        }
        return failed;
    }
};

// Fixture name -> password (empty for none), from expected.tsv.
std::map<std::string, std::string> Fixtures() {
    std::map<std::string, std::string> files;
    std::istringstream lines(ReadFile(TestDataPath("zip/expected.tsv")));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string file, password;
        std::getline(fields, file, '\t');
        std::getline(fields, password, '\t');
        // The table has one row per entry, so an archive appears many times; the map reduces that
        // to one item per archive. Its full path is the key, the same form in which generated
        // archives are added later.
        files[TestDataPath("zip/" + file)] = password == "-" ? "" : password;
    }
    return files;
}

class ParallelReaderTest : public TempDirTest {
  protected:
    void SetUp() override {
        src = tmp / "src";
        // Many small entries (text deflated, .bin stored), empty files and a folder, and one
        // entry far above the size decoded whole, which streams with its reading done ahead.
        for (int i = 0; i < 300; ++i) {
            // Seven folders, d0 to d6, chosen by remainder: 10 % 7 is 3, so file 10 is
            // "d3/f10.txt". The names used for damaged entries follow from this.
            const std::string folder = src + "/many/d" + std::to_string(i % 7) + "/";
            // Sizes are spread between 0 and just under 20000 bytes: file 0 is empty, file 10 has
            // 970 bytes, file 206 has 19982 and file 207 wraps around to 79.
            WriteFile(folder + "f" + std::to_string(i) + ".txt", Words(i * 97 % 20000, i));
            // Every tenth file gets a random neighbour that does not compress. "r50.bin" has 1550
            // bytes, so the damage at offset 700 falls inside its data.
            if (i % 10 == 0)
                WriteFile(folder + "r" + std::to_string(i) + ".bin", RandomBytes(i * 31, i));
        }
        WriteFile(src + "/many/empty.txt", "");
        fs::create_directories(src + "/many/empty folder");
        // A name outside ASCII, so that event texts and extracted paths are compared for those as
        // well.
        WriteFile(src + "/many/Grüße ünï.txt", Words(5000, 77));
        WriteFile(src + "/big/big one.txt", Words(9 << 20, 5));
        // A small neighbour of the long entry, to show that damage to the big one leaves it
        // intact.
        WriteFile(src + "/big/after.txt", Words(3000, 6));
    }

    // Zips `folder` (below src) with Info-ZIP: .bin stored, the rest deflated at level 6.
    std::string InfoZip(const std::string& folder, const std::string& name,
                        const std::string& options = "") {
        std::string archive = tmp / name;
        // Changing into the folder first makes the stored names relative to it, such as
        // "d3/f10.txt". `options` is inserted as it is, so a value with spaces must bring its own
        // quotes. The archive is written outside the zipped folder and cannot include itself.
        auto result =
            RunShell("cd " + ShellQuote(src + "/" + folder) + " && zip -r -6 -q -n .bin " +
                     options + " " + ShellQuote(archive) + " .");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return archive;
    }

    // Flips one byte `offset` bytes into the data of the entry called `name`, or the first
    // byte of its local header's signature.
    static void Damage(std::string& bytes, const std::string& name, size_t offset,
                       bool signature = false) {
        // `name` has to be the complete stored name, because the header is located by counting
        // back from it.
        size_t local = bytes.find(name);  // the first match is the local header's
        // This ASSERT leaves only Damage(), not the test that called it.
        ASSERT_NE(local, std::string::npos) << name;
        // A local header has 30 fixed bytes, directly followed by the name.
        const size_t header = local - 30;
        // The length of the extra field is a little-endian 16-bit value at offset 28: the bytes 1c
        // 00 give 28. The data starts after the name and this field, so for "d3/f10.txt" that
        // would be 10 + 28 bytes after the start of the name.
        const size_t extra = static_cast<uint8_t>(bytes[header + 28]) |
                             static_cast<uint8_t>(bytes[header + 29]) << 8;
        // XOR with a value other than zero is certain to change the byte, whatever it was.
        bytes[signature ? header : local + name.size() + extra + offset] ^= 0x5a;
    }

    // The archives of the table: generated ones and every fixture.
    std::map<std::string, std::string> Archives() {
        std::map<std::string, std::string> archives = Fixtures();
        archives[InfoZip("many", "many.zip")] = "";
        archives[InfoZip("big", "big.zip")] = "";
        archives[InfoZip("many", "encrypted.zip", "-P 'pass word'")] = "pass word";
        // Only a copy in memory is damaged. many.zip itself stays intact for the tests that expect
        // it to pass.
        std::string bytes = ReadFile(tmp / "many.zip");
        Damage(bytes, "d3/f10.txt", 100);     // deflated
        Damage(bytes, "d1/r50.bin", 700);     // stored
        Damage(bytes, "d2/f9.txt", 0, true);  // no local header
        WriteFile(tmp / "damaged.zip", bytes);
        archives[tmp / "damaged.zip"] = "";
        std::string big = ReadFile(tmp / "big.zip");
        // One MiB into the compressed data is well past the start, so the entry fails while it is
        // being streamed, not when it is opened.
        Damage(big, "big one.txt", 1 << 20);
        WriteFile(tmp / "damaged big.zip", big);
        archives[tmp / "damaged big.zip"] = "";
        return archives;
    }

    // Tests `archive` with `threads`; the events, then the verdict or the exception.
    static std::vector<std::string> TestWith(const std::string& archive,
                                             const std::string& password, int threads,
                                             std::vector<std::string>* failures = nullptr) {
        // The thread count is the only setting that varies between runs to be compared;
        // CompressionThreads also governs reading.
        TZipReader reader;
        reader.SetZipName(archive);
        reader.Password = password;
        reader.CompressionThreads = threads;
        EventLog log;
        log.Attach(reader);
        // Some fixtures may end in an exception instead of a verdict. Its text becomes the last
        // line, so that outcome too must be the same for any thread count.
        try {
            log.Add(reader.TestArchive() ? "passed" : "failed");
        } catch (const std::exception& e) {
            log.Add(std::string("exception ") + e.what());
        }
        // The list is replaced, not extended, so a caller can reuse one vector. It is built here
        // because the names come from the reader, which ends with this function.
        if (failures != nullptr)
            *failures = log.Failures(reader);
        return log.lines;
    }

    // Extracts `archive` with `threads` into a fresh folder; the events and the count.
    std::vector<std::string> ExtractWith(const std::string& archive, const std::string& password,
                                         int threads, const std::string& dest) {
        TZipReader reader;
        reader.SetZipName(archive);
        reader.Password = password;
        reader.CompressionThreads = threads;
        reader.SetDestDir(dest);
        reader.RecreateDirs = true;
        reader.DoAll = true;
        // Never settles the case of two entries with the same path without a question, so nothing
        // depends on a prompt.
        reader.OverwriteMode = TUZOverwriteMode::Never;
        EventLog log;
        // With the folder cut from the paths, logs of runs into different folders can be compared
        // line by line.
        log.root = dest;
        log.Attach(reader);
        try {
            log.Add("extracted " + std::to_string(reader.UnZip()));
        } catch (const std::exception& e) {
            log.Add(std::string("exception ") + e.what());
        }
        return log.lines;
    }

    std::string src;
};

TEST_F(ParallelReaderTest, TestGivesTheSameEventsForAnyThreadCount) {
    const auto archives = Archives();
    // Guards against a table that was not found or not read, which would leave only the generated
    // archives to test.
    ASSERT_GT(archives.size(), 95u);
    for (const auto& [archive, password] : archives) {
        SCOPED_TRACE(archive);
        // The single-threaded run is the reference. Comparing whole logs covers the order of
        // events and the percentages as well as the final verdict.
        const std::vector<std::string> one = TestWith(archive, password, 1);
        ASSERT_FALSE(one.empty());
        for (int threads : {2, 4})
            EXPECT_EQ(TestWith(archive, password, threads), one) << threads << " threads";
    }
}

TEST_F(ParallelReaderTest, DamagedEntriesFailAlone) {
    // Called for the archives it writes into tmp; the returned map is not needed here.
    Archives();
    for (int threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        std::vector<std::string> failures;
        EXPECT_EQ(TestWith(tmp / "many.zip", "", threads, &failures).back(), "passed");
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(TestWith(tmp / "encrypted.zip", "pass word", threads, &failures).back(),
                  "passed");
        // A wrong password gives a failed verdict, not an exception, and the test goes on through
        // the archive: more than 300 entries are reported instead of just the first.
        EXPECT_EQ(TestWith(tmp / "encrypted.zip", "wrong", threads, &failures).back(), "failed");
        EXPECT_GT(failures.size(), 300u);
        EXPECT_EQ(TestWith(tmp / "big.zip", "", threads, &failures).back(), "passed");

        EXPECT_EQ(TestWith(tmp / "damaged.zip", "", threads, &failures).back(), "failed");
        // Events follow the order of the archive, which depends on how zip walked the folders, so
        // the names are sorted before comparing.
        std::sort(failures.begin(), failures.end());
        // One name for each kind of damage: a stored entry, a missing local header and a deflated
        // entry. Nothing else in the archive may fail with them.
        EXPECT_EQ(failures, (std::vector<std::string>{"d1/r50.bin", "d2/f9.txt", "d3/f10.txt"}));
        EXPECT_EQ(TestWith(tmp / "damaged big.zip", "", threads, &failures).back(), "failed");
        EXPECT_EQ(failures, std::vector<std::string>{"big one.txt"});
    }
}

TEST_F(ParallelReaderTest, ExtractionGivesIdenticalTreesForAnyThreadCount) {
    Archives();
    const std::pair<std::string, std::string> cases[] = {
        {"many.zip", ""},    {"big.zip", ""},         {"encrypted.zip", "pass word"},
        {"damaged.zip", ""}, {"damaged big.zip", ""},
    };
    for (const auto& [name, password] : cases) {
        SCOPED_TRACE(name);
        // The output of the first run is kept as the reference for all later ones.
        const std::string first = tmp / ("out-" + name + "-1");
        const std::vector<std::string> events = ExtractWith(tmp / name, password, 1, first);
        // Only undamaged archives can be compared with the source folder; the damaged ones are
        // compared between runs and then checked by name below.
        if (name == "many.zip" || name == "encrypted.zip") {
            EXPECT_EQ(CompareTrees(src + "/many", first), "");
        }
        if (name == "big.zip") {
            EXPECT_EQ(CompareTrees(src + "/big", first), "");
        }
        for (int threads : kThreadCounts) {
            // The "x" keeps these folders apart from the reference, which would otherwise share
            // its name with the run on one thread.
            const std::string out = tmp / ("out-" + name + "-" + std::to_string(threads) + "x");
            EXPECT_EQ(ExtractWith(tmp / name, password, threads, out), events) << threads;
            EXPECT_EQ(CompareTrees(first, out), "") << threads;
        }
    }
    // What failed is not there; everything else is, intact.
    const std::string damaged = tmp / "out-damaged.zip-4x";
    EXPECT_FALSE(fs::exists(damaged + "/d3/f10.txt"));
    EXPECT_FALSE(fs::exists(damaged + "/d1/r50.bin"));
    // f17.txt lies in the same folder as the damaged f10.txt, as 17 % 7 is also 3, and must not be
    // affected by it.
    EXPECT_EQ(ReadFile(damaged + "/d3/f17.txt"), ReadFile(src + "/many/d3/f17.txt"));
    EXPECT_FALSE(fs::exists(tmp / "out-damaged big.zip-4x/big one.txt"));
    EXPECT_EQ(ReadFile(tmp / "out-damaged big.zip-4x/after.txt"), ReadFile(src + "/big/after.txt"));
}

TEST_F(ParallelReaderTest, StopDuringParallelWorkEndsWithinASecondAndLeavesNoPartialFile) {
    // Twelve files of 3 MiB each give the run enough work to be stopped in the middle, with
    // several entries under way at once.
    for (int i = 0; i < 12; ++i)
        WriteFile(src + "/stop/part" + std::to_string(i) + ".txt", Words(3 << 20, 100 + i));
    const std::pair<std::string, std::string> cases[] = {
        {InfoZip("stop", "stop.zip", "-1"), "stop"},  // many entries decoded ahead
        {InfoZip("big", "big.zip"), "big"},           // inside the one long entry
    };
    for (const auto& [archive, folder] : cases) {
        for (bool extract : {false, true}) {
            SCOPED_TRACE(archive + (extract ? " extract" : " test"));
            const std::string dest = tmp / ("stopped " + folder);
            TZipReader reader;
            reader.SetZipName(archive);
            reader.CompressionThreads = 2;
            reader.SetDestDir(dest);
            reader.RecreateDirs = true;
            reader.DoAll = true;
            // `asked` is set by the event handler and `stopped` by the other thread. Each side
            // waits for the other's flag, which fixes the order: 20 percent reached, Stop given,
            // run continued.
            std::atomic<bool> asked{false}, stopped{false};
            std::chrono::steady_clock::time_point stopAt;
            // A fifth of the way in, Stop comes from another thread; the run is held until then
            // so it cannot end first.
            reader.OnTotalPercentDone = [&](TZipReader&, int percent) {
                // Checking `asked` as well makes the handler wait only the first time, although
                // later events also report 20 percent or more.
                if (percent < 20 || asked)
                    return;
                asked = true;
                while (!stopped)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            // Counts the entries reported as finished, to be compared with the files found on
            // disk.
            int ended = 0;
            reader.OnEndUnZip = [&](TZipReader&, int, const std::string&) { ++ended; };
            std::thread stopper([&] {
                while (!asked)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The time is taken just before the call, so the limit of one second includes
                // CancelZip itself. stopAt needs no atomic: the main thread reads it only after
                // the join.
                stopAt = std::chrono::steady_clock::now();
                reader.CancelZip();
                stopped = true;
            });
            bool cancelled = false;
            try {
                // The inner conditional turns the verdict into an int so that both branches have
                // the same type. The value is dropped, since only the exception matters.
                extract ? reader.UnZip() : (reader.TestArchive() ? 1 : 0);
            } catch (const EUserCanceled&) {
                cancelled = true;
            }
            // Taken before the join, so the time the other thread needs to finish is not charged
            // to the reader.
            const auto end = std::chrono::steady_clock::now();
            stopper.join();
            EXPECT_TRUE(cancelled);
            EXPECT_LT(std::chrono::duration<double>(end - stopAt).count(), 1.0);
            // Cancelling must also return the reader to idle; a worker still running would keep it
            // busy.
            EXPECT_FALSE(reader.EngineBusy());
            if (!extract)
                continue;
            // Every file there is whole; nothing half-written or temporary is left behind.
            int files = 0;
            for (const auto& item : fs::recursive_directory_iterator(dest)) {
                // Counts everything found, folders included. Both source folders are flat, so each
                // item should be a file, and its bare name is enough to find the original.
                ++files;
                const std::string name = item.path().filename().string();
                EXPECT_EQ(ReadFile(item.path().string()), ReadFile(src + "/" + folder + "/" + name))
                    << name;
            }
            // Equality works in both directions: a file without its end event and an end event
            // without its file both fail. A leftover temporary file would raise the count as well.
            EXPECT_EQ(files, ended);
        }
    }
}

}  // namespace
