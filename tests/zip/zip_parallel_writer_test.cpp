// TZipWriter across threads: the same archive bytes for any thread count, files cut into
// flush-joined blocks, Stop in the middle of parallel work, a read error on one worker, and the
// workers' priority.
#include <gtest/gtest.h>

#include <dirent.h>
#include <libdeflate.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/platform.h"
#include "support/test_support.h"
#include "zip/format/zip_exceptions.h"
#include "zip/write/zip_writer.h"
#include "zip_peer_check.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;
namespace platform = tarvelo::platform;

namespace {

// Small blocks keep the fixtures small while cutting files into many blocks.
constexpr size_t kBlock = 16 << 10;

// Text-like bytes that deflate well but never repeat verbatim for long.
std::string Words(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"archive ", "backup ", "folder ", "entry ", "block ",
                                         "deflate ", "stream ", "window ", "the ",   "of "};
    std::string random = RandomBytes(size, seed);
    std::string out;
    for (size_t i = 0; out.size() < size; ++i)
        out += kWords[static_cast<unsigned char>(random[i % random.size()]) % 10];
    out.resize(size);
    return out;
}

// A file cut into many blocks: a 20 KiB random run repeated at once, so one long match crosses
// the boundary at 32 KiB; a random (incompressible) block; text; the length chosen by the caller.
std::string BlockFile(size_t size, uint32_t seed) {
    std::string run = RandomBytes(20 << 10, seed);
    std::string data = run + run + RandomBytes(kBlock, seed + 1);
    while (data.size() < size)
        data += Words(kBlock, seed + static_cast<uint32_t>(data.size()));
    data.resize(size);
    return data;
}

class ParallelWriterTest : public TempDirTest {
  protected:
    void SetUp() override {
        src = tmp / "src";
        // Exactly ten blocks; ten blocks and a bit; the largest whole entry and one byte more.
        WriteFile(src + "/blocks/exact multiple.bin", BlockFile(10 * kBlock, 1));
        WriteFile(src + "/blocks/ragged.bin", BlockFile(10 * kBlock + 1234, 2));
        WriteFile(src + "/blocks/whole.txt", Words(kBlock, 3));
        WriteFile(src + "/blocks/one more.txt", Words(kBlock + 1, 4));
        for (int i = 0; i < 40; ++i) {
            const std::string folder = src + "/tree/d" + std::to_string(i % 5) + "/";
            WriteFile(folder + "f" + std::to_string(i) + ".txt", Words(1 + i * 300, 10 + i));
        }
        WriteFile(src + "/tree/empty.txt", "");
        WriteFile(src + "/tree/d1/also empty", "");
        platform::ForceDirectories(src + "/tree/empty folder/inner");
        WriteFile(src + "/tree/Grüße ünï.bin", RandomBytes(3000, 99));
        // Files a few hundred bytes long, and a last block as short (the small-input deflater's
        // fixed-code and stored blocks).
        const size_t smallSizes[] = {2, 3, 100, 255, 256, 257};
        for (size_t size : smallSizes) {
            WriteFile(src + "/tree/small/w" + std::to_string(size),
                      Words(size, static_cast<uint32_t>(50 + size)));
        }
        WriteFile(src + "/tree/small/a run", std::string(256, 'a'));
        WriteFile(src + "/tree/small/random", RandomBytes(200, 77));
        WriteFile(src + "/blocks/short tail.bin", BlockFile(3 * kBlock + 100, 5));
    }

    // A writer of the whole source folder into `archive` with `threads` compression threads.
    void SetUpWriter(TZipWriter& w, const std::string& archive, int threads) {
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.SetRelativePaths(true);
        w.AddDirEntriesOnRecurse = true;
        w.FilesList = {"*.*"};
        w.CompressionThreads = threads;
        w.WholeEntryLimit = kBlock;
        w.DeflateBlockSize = kBlock;
    }

    // Zips the whole source folder with `threads` compression threads; returns the bytes.
    std::string ZipWith(int threads, int level, const std::string& password) {
        std::string archive = tmp / ("t" + std::to_string(threads) + ".zip");
        std::remove(archive.c_str());
        TZipWriter w;
        SetUpWriter(w, archive, threads);
        w.PackLevel = level;
        w.Password = password;
        w.SeedRandom(7);
        EXPECT_GT(w.Zip(), 40);
        return archive;
    }

    std::string src;
};

TEST_F(ParallelWriterTest, SameBytesForAnyThreadCountAndPeersReadThem) {
    struct Case {
        const char* name;
        int level;
        const char* password;
    };
    const Case cases[] = {
        {"level 6", 6, ""},
        {"level 1", 1, ""},
        {"level 9", 9, ""},
        {"stored", 0, ""},
        {"encrypted", 6, "sécret pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string one = ReadFile(ZipWith(1, c.level, c.password));
        for (int threads : {2, 4}) {
            SCOPED_TRACE(threads);
            std::string archive = ZipWith(threads, c.level, c.password);
            EXPECT_TRUE(ReadFile(archive) == one) << "archive bytes differ from one thread's";
            PeerReport report = CheckWithPeers(archive, src, c.password);
            EXPECT_TRUE(report.ok) << report.details;
            EXPECT_NE(report.names.find("blocks/exact multiple.bin\n"), std::string::npos);
            EXPECT_NE(report.names.find("tree/empty folder/inner/"), std::string::npos);
        }
    }
}

TEST_F(ParallelWriterTest, BlocksJoinNearlyAsSmallAsOneStream) {
    // Blocks of the default size, deflated apart and joined, come within 1% of the same
    // compressor run over the whole file in one go: the joins cost a few bytes each, not a
    // restart of the compression.
    const std::string data = Words(5 << 20, 17) + RandomBytes(300 << 10, 18) + Words(1 << 20, 19);
    WriteFile(src + "/long/text.txt", data);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    ASSERT_NE(compressor, nullptr);
    std::string whole(libdeflate_deflate_compress_bound(compressor, data.size()), '\0');
    const uint64_t rawWhole = libdeflate_deflate_compress(compressor, data.data(), data.size(),
                                                          whole.data(), whole.size());
    libdeflate_free_compressor(compressor);
    ASSERT_GT(rawWhole, 0u);

    const std::string archive = tmp / "long.zip";
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src + "/long");
    w.FilesList = {"text.txt"};
    w.CompressionThreads = 2;
    w.WholeEntryLimit = 1 << 20;
    ASSERT_EQ(w.Zip(), 1);
    TZipReader r;
    r.SetZipName(archive);
    r.LoadDirectory();
    ASSERT_EQ(r.EntryCount(), 1);
    const uint64_t packed = r.Entry(0).CompressedSize();
    EXPECT_LT(packed, rawWhole + rawWhole / 100) << "one stream: " << rawWhole;
    PeerReport report = CheckWithPeers(archive, src + "/long");
    EXPECT_TRUE(report.ok) << report.details;
}

TEST_F(ParallelWriterTest, StopDuringParallelRunLeavesNoArchiveAndNoTemporaryFile) {
    for (int i = 0; i < 60; ++i)
        WriteFile(src + "/many/m" + std::to_string(i) + ".bin", BlockFile(200 << 10, 50 + i));
    const std::string out = tmp / "out";
    const std::string temp = tmp / "temp";
    platform::ForceDirectories(out);
    platform::ForceDirectories(temp);
    const std::string existing = out + "/existing.zip";
    {
        TZipWriter w;
        w.SetZipName(existing);
        w.SetRootDir(src + "/tree");
        w.FilesList = {"*.txt"};
        ASSERT_GT(w.Zip(), 0);
    }
    const std::string before = ReadFile(existing);
    for (const std::string& target : {out + "/new.zip", existing}) {
        SCOPED_TRACE(target);
        TZipWriter w;
        w.SetZipName(target);
        w.SetRootDir(src);
        w.SetRelativePaths(true);
        w.FilesList = {"*.*"};
        w.TempPath = temp;
        w.CompressionThreads = 2;
        w.WholeEntryLimit = kBlock;
        w.DeflateBlockSize = kBlock;
        std::optional<std::chrono::steady_clock::time_point> stopAt;
        w.OnTotalPercentDone = [&](TZipReader& z, int percent) {
            if (percent >= 30 && !stopAt) {
                stopAt = std::chrono::steady_clock::now();
                z.CancelZip();
            }
        };
        EXPECT_THROW(w.Zip(), EUserCanceled);
        ASSERT_TRUE(stopAt.has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - *stopAt, std::chrono::seconds(1));
    }
    EXPECT_FALSE(platform::FileExists(out + "/new.zip"));
    EXPECT_EQ(ReadFile(existing), before);
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(out)).output, "existing.zip\n");
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(temp)).output, "");
}

TEST_F(ParallelWriterTest, ReadErrorOnOneFileIsThatFilesError) {
    // The kernel refuses to read a loopback device's speed: a regular file whose read fails.
    const std::string unreadable = "/sys/devices/virtual/net/lo/speed";
    if (!platform::FileExists(unreadable) || RunShell("cat " + unreadable).exitCode == 0)
        GTEST_SKIP() << unreadable << " reads without error here";
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const std::string archive = tmp / ("read-error" + std::to_string(threads) + ".zip");
        TZipWriter w;
        w.SetZipName(archive);
        w.FilesList = {src + "/tree/d0/f0.txt", unreadable, src + "/blocks/ragged.bin"};
        w.CompressionThreads = threads;
        w.WholeEntryLimit = kBlock;
        w.DeflateBlockSize = kBlock;
        std::vector<std::string> messages;
        w.OnHandleMessage = [&](TZipReader&, int id, const std::string& m1, const std::string& m2,
                                int, int&) {
            messages.push_back(std::to_string(id) + "|" + m1 + "|" + m2);
        };
        EXPECT_EQ(w.Zip(), 3);
        // Nothing could be read of it: named with what the entry holds.
        EXPECT_EQ(messages,
                  std::vector<std::string>{"208|could not be read to its end: archived 0 of " +
                                           std::to_string(platform::GetFileInfo(unreadable)->size) +
                                           " bytes|" + unreadable});
        for (const std::string& name : {std::string("f0.txt"), std::string("ragged.bin")}) {
            CommandResult data = RunShell("unzip -p " + ShellQuote(archive) + " " + name);
            EXPECT_EQ(data.exitCode, 0);
            const std::string original =
                ReadFile(name == "f0.txt" ? src + "/tree/d0/f0.txt" : src + "/blocks/ragged.bin");
            EXPECT_TRUE(data.output == original) << name;
        }
    }
}

// Workers open the small files of a batch together; near the process's limit of open files
// they must fall back to one at a time, not report files as unreadable.
TEST_F(ParallelWriterTest, EveryFileArchivedNearTheOpenFileLimit) {
    for (int i = 0; i < 60; ++i)
        WriteFile(src + "/many/m" + std::to_string(i) + ".txt", Words(50 + i, 200 + i));
    const std::string archive = tmp / "limit.zip";
    int status = RunInChild([&] {
        // A first archive while descriptors are plenty: the checked build's sanitizers open a
        // pipe of their own the first time they check a type, and with none to spare they
        // report an object they could not check as a fault.
        {
            TZipWriter first;
            SetUpWriter(first, tmp / "first.zip", 2);
            first.Zip();
        }
        const size_t open = OpenDescriptorTargets().size();
        // Room for the archive, its folder, the workers' rings and a few sources at a time.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(open + 12);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 10;
        TZipWriter w;
        SetUpWriter(w, archive, 2);
        int skipped = 0;
        w.OnSkippingFile = [&](TZipReader&, TSkipReason, const std::string&, int, bool&) {
            ++skipped;
        };
        w.Zip();
        return skipped == 0 ? 0 : 20;
    });
    EXPECT_EQ(status, 0);
    PeerReport report = CheckWithPeers(archive, src);
    EXPECT_TRUE(report.ok) << report.details;
    // Every file and folder of the source is in the archive.
    size_t sourceItems = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::recursive_directory_iterator(src))
        ++sourceItems;
    EXPECT_EQ(static_cast<size_t>(std::count(report.names.begin(), report.names.end(), '\n')),
              sourceItems);
    EXPECT_NE(report.names.find("many/m59.txt\n"), std::string::npos);
}

// Scheduling policies of every thread of this process.
std::vector<int> ThreadPolicies() {
    std::vector<int> policies;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return policies;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] != '.')
            policies.push_back(sched_getscheduler(std::atoi(e->d_name)));
    }
    closedir(tasks);
    return policies;
}

TEST_F(ParallelWriterTest, IdlePriorityHoldsOnEveryWorker) {
    const std::string archive = tmp / "idle.zip";
    int status = RunInChild([&] {
        if (!platform::SetOwnPriority(platform::PriorityClass::Idle))
            return 10;
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.SetRelativePaths(true);
        w.FilesList = {"*.*"};
        w.CompressionThreads = 3;
        w.WholeEntryLimit = kBlock;
        w.DeflateBlockSize = kBlock;
        size_t most = 0;
        bool allIdle = true;
        w.OnFilePercentDone = [&](TZipReader&, int) {
            std::vector<int> policies = ThreadPolicies();
            most = std::max(most, policies.size());
            for (int p : policies)
                allIdle = allIdle && p == SCHED_IDLE;
        };
        w.Zip();
        if (most < 4)
            return 20;  // the caller and three workers
        return allIdle ? 0 : 30;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
