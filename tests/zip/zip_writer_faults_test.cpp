// TZipWriter under faults: killed mid-update, disk full, unreadable and vanishing sources, and
// sources that shrink or grow while they are read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "support/test_support.h"
#include "support/tree_compare.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/zip_reader.h"
#include "zip/write/entry_data.h"
#include "zip/write/zip_writer.h"
#include "zip_peer_check.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;
namespace platform = tarvelo::platform;

namespace {

// Gives each test a source folder and a separate temporary folder below tmp. Where a test needs a
// kill, a file size limit or another user, the writer runs in a child process, and the parent
// judges the result by the child's exit status and the files left on disk.
class ZipFaultTest : public TempDirTest {
  protected:
    void SetUp() override {
        src = tmp / "src";
        temp = tmp / "temp";
        WriteFile(src + "/keep.txt", "kept as it is");
        // 6 MiB is large enough to give progress events in the middle of the entry and to exceed
        // the 1 MiB file size limit set in the disk-full test. Random bytes hardly compress, so
        // the archive stays about as large.
        WriteFile(src + "/big.bin", RandomBytes(6 << 20, 11));
        // A fixed time, older than the 1700000000 set later, makes the changed file newer than its
        // entry whatever the clock says.
        platform::SetFileTime(src + "/big.bin", 1600000000);
        platform::ForceDirectories(temp);
    }

    // An archive of keep.txt and big.bin, then a newer big.bin and a new file to add.
    std::string MakeArchiveAndChangeSources() {
        std::string archive = tmp / "archive.zip";
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.FilesList = {"*.*"};
        EXPECT_EQ(w.Zip(), 2);
        // The length stays 6 MiB, so the new big.bin differs from the archived one in content and
        // time but not in size.
        WriteFile(src + "/big.bin", RandomBytes(6 << 20, 12));
        platform::SetFileTime(src + "/big.bin", 1700000000);
        WriteFile(src + "/new.txt", "added later");
        return archive;
    }

    // Setting TempPath to a folder of the test's own lets a test list that folder afterwards and
    // find anything the writer left there.
    void Configure(TZipWriter& w, const std::string& archive) {
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.TempPath = temp;
        w.FilesList = {"*.*"};
    }

    std::string src, temp;
};

}  // namespace

// SIGKILL cannot be caught, so no destructor or handler gets to clean up or restore anything. The
// archive can only survive if the writer has not touched it by then. All three rounds use the same
// archive, as each must leave it unchanged.
TEST_F(ZipFaultTest, KilledDuringUpdateLeavesArchiveByteForByte) {
    std::string archive = MakeArchiveAndChangeSources();
    const std::string before = ReadFile(archive);
    enum Point { DuringData, WhileKeeping, AfterLastEntry };
    for (Point point : {DuringData, WhileKeeping, AfterLastEntry}) {
        SCOPED_TRACE(point);
        int status = RunInChild([&] {
            TZipWriter w;
            Configure(w, archive);
            if (point == DuringData) {
                w.OnFilePercentDone = [](TZipReader&, int p) {
                    // Compared with >= because the reported percentages may step over 50.
                    if (p >= 50)
                        raise(SIGKILL);
                };
            } else if (point == WhileKeeping) {
                w.OnUpdate = [](TZipWriter&, TUpdateAction a, int) {
                    if (a == TUpdateAction::uaKeeping)
                        raise(SIGKILL);
                };
            } else {
                w.OnEndZip = [](TZipWriter&, const std::string& name, uint32_t, uint32_t,
                                uint32_t) {
                    // A substring match works whether the event passes a bare name or a full path.
                    if (name.find("new.txt") != std::string::npos)
                        raise(SIGKILL);
                };
            }
            w.Zip();
            // Reached only if the signal was never raised. The child then ends with 0 instead of
            // 137, and the check below fails rather than passing without a kill.
            return 0;
        });
        // 128 plus the signal number, 137 for SIGKILL, stands for a death by that signal.
        EXPECT_EQ(status, 128 + SIGKILL);
        EXPECT_EQ(ReadFile(archive), before);
    }
    // A new archive killed half-way never appears under its name.
    std::string fresh = tmp / "fresh.zip";
    int status = RunInChild([&] {
        TZipWriter w;
        Configure(w, fresh);
        w.OnFilePercentDone = [](TZipReader&, int p) {
            if (p >= 50)
                raise(SIGKILL);
        };
        w.Zip();
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGKILL);
    EXPECT_FALSE(platform::FileExists(fresh));
}

// Runs once against an existing archive, which must survive, and once against a new name, which
// must not appear.
TEST_F(ZipFaultTest, DiskFullGivesNotEnoughRoomAndDeletesPartialOutput) {
    std::string archive = MakeArchiveAndChangeSources();
    const std::string before = ReadFile(archive);
    for (const std::string& target : {archive, tmp / "new-archive.zip"}) {
        SCOPED_TRACE(target);
        int status = RunInChild([&] {
            // By default SIGXFSZ ends the process when a file grows past its limit. Ignored, it
            // lets the write fail with an error that the writer can turn into an exception.
            signal(SIGXFSZ, SIG_IGN);
            // Files may grow to 1 MiB, while big.bin alone needs 6. The hard limit is lowered too,
            // and an ordinary process cannot raise that again, so this must stay inside the child.
            struct rlimit limit = {1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
            TZipWriter w;
            Configure(w, target);
            w.PackLevel = 0;
            try {
                w.Zip();
            } catch (const ENotEnoughRoom& e) {
                // The exit status tells the outcomes apart: 0 for the right exception and text, 2
                // for the right type with another text, 1 below if Zip returns normally.
                return std::string(e.what()) == "Not enough room to write archive" ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_FALSE(platform::FileExists(tmp / "new-archive.zip"));
    // With -A the listing includes names that begin with a dot, such as the writer's .tarvelo-
    // files, which a plain ls would hide.
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(temp)).output, "");
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(tmp.path()) + " | grep -F .tarvelo-").output, "");
}

TEST_F(ZipFaultTest, UnreadableAndVanishingFilesAreLeftOut) {
    WriteFile(src + "/secret.txt", "no access");
    chmod((src + "/secret.txt").c_str(), 0);
    WriteFile(src + "/vanish.txt", "gone before storing");
    // The test runs as root, who may read anything: open files as an ordinary user instead.
    RunShell("chmod -R a+rwX " + ShellQuote(tmp.path()) + " && chmod 0 " +
             ShellQuote(src + "/secret.txt"));
    // The archive goes to a folder outside src, opened to all users below, because the child gives
    // up root before it creates the file.
    std::string archive = tmp / "out/partial.zip";
    platform::ForceDirectories(tmp / "out");
    RunShell("chmod a+rwx " + ShellQuote(tmp / "out"));
    int status = RunInChild([&] {
        // The group must change first: once setuid has dropped root, the process may no longer
        // call setgid for another group. Status 10 marks a failure of this step, apart from the
        // results of the test itself.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 10;
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.FilesList = {"*.txt"};
        std::string events;
        // This event comes after the files are listed and before they are opened, so vanish.txt is
        // on the list but gone when its turn comes.
        w.OnStartZipInfo = [&](TZipWriter&, int, uint64_t, TEndCentral*&, bool&) {
            std::remove((src + "/vanish.txt").c_str());
        };
        w.OnSkippingFile = [&](TZipReader&, TSkipReason r, const std::string& n, int, bool&) {
            if (r == TSkipReason::srFileOpenError && n == src + "/secret.txt")
                events += "S";
        };
        w.OnNoSuchFile = [&](TZipWriter&, const std::string& n) {
            if (n == src + "/vanish.txt")
                events += "V";
        };
        int stored = w.Zip();
        // Only keep.txt can be stored. A wrong count shows in the exit status: two stored files
        // would give 22.
        if (stored != 1)
            return 20 + stored;
        // Two letters, one of them S and one V, mean that each event came exactly once, in either
        // order.
        return events.size() == 2 && events.find('S') != std::string::npos &&
                       events.find('V') != std::string::npos
                   ? 0
                   : 30;
    });
    EXPECT_EQ(status, 0);
    chmod((src + "/secret.txt").c_str(), 0644);
    std::remove((src + "/secret.txt").c_str());
    PeerReport report = CheckWithPeers(archive, src);
    EXPECT_TRUE(report.ok) << report.details;
    EXPECT_EQ(report.names, "keep.txt\n");
}

// Small files are opened by the workers, well after the listing: what is stored is the file
// as it was opened, whatever the listing saw.
TEST_F(ZipFaultTest, FilesChangedBetweenListingAndOpeningAreStoredAsOpened) {
    // The mask takes only .txt files, so big.bin would be in src but not in the archive when the
    // two trees are compared below.
    std::remove((src + "/big.bin").c_str());
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const std::string grow = src + "/grow.txt", aged = src + "/aged.txt",
                          pipe = src + "/pipe.txt";
        WriteFile(grow, "small");
        WriteFile(aged, "old text");
        chmod(aged.c_str(), 0644);
        WriteFile(pipe, "a file when listed");
        std::string archive = tmp / ("changed" + std::to_string(threads) + ".zip");
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.FilesList = {"*.txt"};
        w.CompressionThreads = threads;
        // grow.txt has 5 bytes when listed but 300 KiB when opened, well over this 64 KiB limit. A
        // choice made from the listed size alone would therefore be wrong.
        w.WholeEntryLimit = 64 << 10;
        w.OnStartZipInfo = [&](TZipWriter&, int, uint64_t, TEndCentral*&, bool&) {
            WriteFile(grow, RandomBytes(300 << 10, 3));  // past what the workers take whole
            // Content, mode and time all change here, so a value carried over from the listing
            // shows up in the checks on the restored file.
            WriteFile(aged, "new text, other mode and time");
            chmod(aged.c_str(), 0600);
            platform::SetFileTime(aged, 1500000000);
            std::remove(pipe.c_str());
            // Opening a pipe for reading normally waits until somebody writes to it. Nobody does
            // here, so a writer that opened it like a regular file would hang.
            ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
        };
        std::string passedOver;
        w.OnSourceSkipped = [&](TZipWriter&, const std::string& name, const std::string& why) {
            passedOver += name + ": " + why + "\n";
        };
        EXPECT_EQ(w.Zip(), 3);  // keep.txt, grow.txt, aged.txt
        EXPECT_EQ(passedOver, pipe + ": not a regular file (named pipe)\n");
        // The pipe is still in src but rightly not in the archive, so it has to go before the
        // trees are compared.
        std::remove(pipe.c_str());

        const std::string out = tmp / ("restored" + std::to_string(threads));
        EXPECT_EQ(ExtractAndCompare("unzip", archive, src, out), "");
        struct stat st {};
        ASSERT_EQ(stat((out + "/aged.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1500000000);
        // The mask removes the file type bits, leaving the permissions only.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        PeerReport report = CheckWithPeers(archive, src);
        EXPECT_TRUE(report.ok) << report.details;
        // The second round needs these files to start again with their small size, old text and
        // first mode.
        std::remove(grow.c_str());
        std::remove(aged.c_str());
    }
}

TEST_F(ZipFaultTest, UnreadableFoldersAreNamedAndPathsPastPathMaxAreTaken) {
    WriteFile(src + "/locked/inside.txt", "cannot be listed");
    // A chain of folders whose full path is longer than PATH_MAX (4096 bytes), made one level
    // at a time as no single call can name it.
    std::string deep = src;
    // Each level adds 201 characters, the slash and 200 letters. From a src of 40 characters the
    // loop stops after 22 levels, at 4462.
    while (deep.size() < 4300)
        deep += "/" + std::string(200, 'd');
    // Only the short relative name is passed to mkdir and open, after a chdir into each new level,
    // so no call sees the full path.
    const char* makeDeep =
        "import os, sys\nos.chdir(sys.argv[1])\nfor i in range(int(sys.argv[2])):\n"
        "    os.mkdir('d' * 200)\n    os.chdir('d' * 200)\n"
        "open('deep.txt', 'w').write('far below')\n";
    // Divides without remainder, as deep was built from src in steps of 201.
    const size_t levels = (deep.size() - src.size()) / 201;
    ASSERT_EQ(RunShell(SystemPython() + " -c " + ShellQuote(makeDeep) + " " + ShellQuote(src) +
                       " " + std::to_string(levels))
                  .exitCode,
              0);
    RunShell("chmod -R a+rwX " + ShellQuote(tmp.path()) + " && chmod 0 " +
             ShellQuote(src + "/locked"));
    std::string archive = tmp / "out/partial.zip";
    platform::ForceDirectories(tmp / "out");
    RunShell("chmod a+rwx " + ShellQuote(tmp / "out"));
    // The child's strings are lost when it exits and its status carries just a number, so the list
    // of problems comes back through this file.
    std::string reportFile = tmp / "problems.txt";
    int status = RunInChild([&] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 10;
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.SetRelativePaths(true);
        w.FilesList = {"*.*"};
        std::string problems;
        w.OnSkippingFile = [&](TZipReader&, TSkipReason r, const std::string& n, int, bool&) {
            if (r == TSkipReason::srFileOpenError)
                problems += "E " + n + "\n";
        };
        w.Zip();
        WriteFile(reportFile, problems);
        return 0;
    });
    // Restored before the assertion, which would otherwise leave the test early with a folder that
    // an ordinary user cannot clean up.
    chmod((src + "/locked").c_str(), 0755);
    ASSERT_EQ(status, 0);
    const std::string problems = ReadFile(reportFile);
    // The exact match also proves that no folder or file of the deep chain was reported as
    // unreadable. A folder is named with a trailing slash.
    EXPECT_EQ(problems, "E " + src + "/locked/\n");
    // A path past PATH_MAX is opened piece by piece: the deep file is stored with its bytes.
    TZipReader r;
    r.SetZipName(archive);
    r.LoadDirectory();
    // Entry names are relative to the root folder, so src and the slash after it are cut off.
    const std::string deepName = deep.substr(src.size() + 1) + "/deep.txt";
    bool stored = false;
    for (int i = 0; i < r.EntryCount(); ++i)
        stored = stored || r.EntryName(i) == deepName;
    EXPECT_TRUE(stored) << problems;
    auto py = RunShell(SystemPython() + " -c " +
                       ShellQuote("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                                  "print(z.read(sys.argv[2]).decode(), end='')") +
                       " " + ShellQuote(archive) + " " + ShellQuote(deepName));
    EXPECT_EQ(py.output, "far below");
    // rm can go down the chain level by level, so the long paths are gone before the temporary
    // folder itself is cleaned up.
    RunShell("rm -rf " + ShellQuote(src + "/" + std::string(200, 'd')));
}

TEST_F(ZipFaultTest, UpdateFallsBackToTempPathOnlyWhenTheArchiveFolderTakesNoFile) {
    // The archive's folder belongs to root and is closed to others; the archive itself and the
    // temporary folder are open to the ordinary user who runs the update.
    std::string archive = MakeArchiveAndChangeSources();
    platform::ForceDirectories(tmp / "closed");
    std::string inClosed = tmp / "closed/archive.zip";
    RunShell("cp " + ShellQuote(archive) + " " + ShellQuote(inClosed));
    // The recursive chmod opens everything, including the archive inside the folder. Closing the
    // folder must come after it, or it would be undone.
    RunShell("chmod -R a+rwX " + ShellQuote(tmp.path()) + " && chmod 0755 " +
             ShellQuote(tmp / "closed"));
    const std::string before = ReadFile(inClosed);
    int status = RunInChild([&] {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 10;
        TZipWriter w;
        Configure(w, inClosed);
        std::string seen;
        // The temporary file is gone once Zip has failed, so the folder is listed while the update
        // still runs. Each finished entry overwrites the listing, and the last one counts.
        w.OnEndZip = [&](TZipWriter&, const std::string&, uint32_t, uint32_t, uint32_t) {
            seen = RunShell("ls -A " + ShellQuote(temp)).output;
        };
        // Zip must throw here. Status 0 also requires that the listing began with a .tarvelo- name
        // holding the child's process id, 2 means it did not, and 1 that Zip returned normally.
        try {
            w.Zip();
        } catch (const EZipFileReplaceError&) {
            // Without a writable folder no complete archive can take the old one's place.
            return seen.rfind(".tarvelo-" + std::to_string(getpid()) + "-", 0) == 0 ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(inClosed), before);
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(temp)).output, "");
    // The closed folder must hold just the old archive, with no partly written file beside it.
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(tmp / "closed")).output, "archive.zip\n");
}

// A file that shrinks is named with what the entry holds of it and never counted as archived;
// one that grows is archived whole as it then is, behind a Zip64 header once it outgrows the
// header written before its data.
TEST_F(ZipFaultTest, SourcesChangingWhileReadGiveConsistentEntries) {
    struct Case {
        const char* name;
        int64_t change;           // bytes appended (or, negative, the size it is cut to)
        uint64_t zip64Threshold;  // the writer's, lowered to reach it without gigabytes
        uint64_t archivedSize;    // entry size; 0: the file is not reported as archived
    };
    // The file starts at 2 MiB. It is cut to 100000 bytes or grows by 1 MiB to 3 MiB. In the last
    // case the threshold is 2.5 MiB: the size known when the header is written lies below it and
    // the final size above it.
    const Case cases[] = {
        {"shrink", -100000, 0xF0000000ull, 0},
        {"grow", 1 << 20, 0xF0000000ull, 3u << 20},
        {"grow past the header", 1 << 20, (2u << 20) + (512u << 10), 3u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = src + "/big.bin";
        WriteFile(file, RandomBytes(2 << 20, 5));
        std::string archive = tmp / (std::string(c.name) + ".zip");
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src);
        w.FilesList = {"big.bin"};
        // Streamed in blocks, so the change lands while the file is being read.
        w.WholeEntryLimit = 64 << 10;
        // At 64 KiB a block, the 2 MiB file takes 32 blocks.
        w.DeflateBlockSize = 64 << 10;
        w.Zip64HeaderThreshold = c.zip64Threshold;
        bool changed = false;
        w.OnFilePercentDone = [&](TZipReader&, int) {
            // The event comes repeatedly. Without this flag the file would grow by another 1 MiB
            // each time.
            if (changed)
                return;
            changed = true;
            if (c.change < 0) {
                // The negative change is the new length, so -100000 leaves the first 100000 bytes.
                ASSERT_EQ(truncate(file.c_str(), -c.change), 0);
            } else {
                FILE* f = fopen(file.c_str(), "ab");
                std::string more = RandomBytes(static_cast<size_t>(c.change), 6);
                fwrite(more.data(), 1, more.size(), f);
                fclose(f);
            }
        };
        std::vector<std::string> messages;
        w.OnHandleMessage = [&](TZipReader&, int id, const std::string& m1, const std::string& m2,
                                int flags, int&) {
            messages.push_back(std::to_string(id) + "|" + m1 + "|" + m2 + "|" +
                               std::to_string(flags));
        };
        std::vector<std::pair<std::string, uint64_t>> archived;
        w.OnFileArchived = [&](TZipWriter&, const std::string& name,
                               const TArchivedIdentity& identity) {
            archived.emplace_back(name, identity.size);
        };
        // The shrunken file still counts as one entry here, although OnFileArchived must stay
        // silent about it.
        ASSERT_EQ(w.Zip(), 1);
        if (c.change < 0) {
            EXPECT_EQ(messages,
                      std::vector<std::string>{
                          "208|changed size while being read: archived 100000 of 2097152 bytes|" +
                          file + "|0"});
            EXPECT_TRUE(archived.empty());
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(archived,
                      (std::vector<std::pair<std::string, uint64_t>>{{file, c.archivedSize}}));
        }
        // The entry is the file as it is now, byte for byte, for every peer.
        PeerReport report = CheckWithPeers(archive, src);
        EXPECT_TRUE(report.ok) << report.details;
        // The exit status of the pipe is that of cmp, which is 0 only if both the bytes and the
        // lengths agree.
        EXPECT_EQ(
            RunShell("unzip -p " + ShellQuote(archive) + " big.bin | cmp - " + ShellQuote(file))
                .exitCode,
            0);
    }
}

namespace {

// A source whose bytes differ on every pass, like a file rewritten between two reads.
class ChangingSource : public TEntrySource {
  public:
    // Hands out what is left of the 1000 bytes, then 0 as the end. Reads of 600 give 600, 400 and
    // 0. The first pass yields only the letter a, the next only b.
    size_t Read(void* data, size_t size) override {
        size_t n = std::min(size, left_);
        std::memset(data, 'a' + pass_, n);
        left_ -= n;
        return n;
    }
    bool Rewind() override {
        ++pass_;
        // Every pass has the same length, so a change between two passes can be noticed from the
        // content alone, not from the size.
        left_ = 1000;
        return true;
    }

  private:
    int pass_ = 0;
    size_t left_ = 1000;
};

}  // namespace

TEST(EntryData, EncryptedSourceChangingBetweenPassesIsReported) {
    TEntryDataProducer producer;
    TEntryDataSettings settings;
    // The password is what makes the producer read the source more than once, and so meet the
    // second, different content.
    settings.password = "pw";
    ChangingSource source;
    std::string out;
    auto result = producer.Produce(
        source, settings,
        [&](const uint8_t* d, size_t n) { out.append(reinterpret_cast<const char*>(d), n); },
        nullptr);
    EXPECT_TRUE(result.sourceChanged);
    // Without a password one pass is made and the result is always consistent.
    ChangingSource plain;
    // The settings are reused with the password removed, but the source is a new one, since the
    // first has already been read and rewound.
    settings.password.clear();
    auto ok = producer.Produce(
        plain, settings, [](const uint8_t*, size_t) {}, nullptr);
    EXPECT_FALSE(ok.sourceChanged);
    EXPECT_EQ(ok.bytesRead, 1000u);
}
