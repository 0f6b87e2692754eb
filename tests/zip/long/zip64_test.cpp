// Zip64 archives written by the engine: more than 65,534 entries, and files over 4 GiB (sparse
// sources, so the test needs little disk), checked by the real tools.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/platform.h"
#include "support/test_support.h"
#include "zip/format/byte_io.h"
#include "zip/read/zip_reader.h"
#include "zip/write/zip_writer.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;
namespace platform = tarvelo::platform;

namespace {

// Streams every entry through Python's zipfile (which checks each CRC at the end of the data)
// and compares its size with the source file; prints the entry count.
const char* kStreamCheck = R"PY(
import os, sys, zipfile
archive, root = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    infos = z.infolist()
    for info in infos:
        if info.is_dir():
            continue
        assert info.file_size == os.path.getsize(os.path.join(root, info.filename)), info.filename
        with z.open(info) as f:
            while f.read(1 << 24):
                pass
print(len(infos))
)PY";

// Has four independent readers judge the archive. In a plain shell pipeline the exit status is
// that of the last command, here tail or wc, so for 7-Zip the searched text carries the verdict
// and for bsdtar the line count does. Directory entries would be listed too, so `entries` has to
// include them if an archive holds some.
void ExpectPeersAccept(const std::string& archive, const std::string& root, size_t entries) {
    auto unzip = RunShell("unzip -t -qq " + ShellQuote(archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.substr(0, 2000);
    auto seven = RunShell(SevenZipProgram() + " t -bd " + ShellQuote(archive) + " | tail -5");
    EXPECT_EQ(seven.exitCode, 0) << seven.output;
    EXPECT_NE(seven.output.find("Everything is Ok"), std::string::npos) << seven.output;
    auto tar = RunShell("bsdtar -tf " + ShellQuote(archive) + " | wc -l");
    EXPECT_EQ(tar.exitCode, 0);
    EXPECT_EQ(std::stoul(tar.output), entries);
    auto py = RunShell(SystemPython() + " -c " + ShellQuote(kStreamCheck) + " " +
                       ShellQuote(archive) + " " + ShellQuote(root));
    // A CRC mismatch or a failed size assertion raises an exception and ends Python with a nonzero
    // status, so the count is printed only after every file entry has been read to its end.
    EXPECT_EQ(py.exitCode, 0) << py.output;
    EXPECT_EQ(py.output, std::to_string(entries) + "\n");
}

// Makes a file of `size` bytes that is one hole up to the tail. The tail must not be longer than
// `size`, since the unsigned subtraction would wrap. A failed ASSERT returns only from this
// helper, not from the test that called it.
void MakeSparse(const std::string& path, uint64_t size, const std::string& tail) {
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // For big.bin the cut is at 4,418,424,061, and the 24 tail bytes written there bring the file
    // to 4,418,424,085.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size - tail.size())), 0);
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
              static_cast<ssize_t>(tail.size()));
    close(fd);
}

class Zip64Test : public TempDirTest {};

}  // namespace

TEST_F(Zip64Test, SeventyThousandEntriesUseTheZip64EndRecords) {
    const std::string root = tmp / "many";
    for (int d = 0; d < 70; ++d) {
        std::string folder = root + "/d" + std::to_string(d);
        platform::ForceDirectories(folder);
        for (int f = 0; f < 1000; ++f) {
            std::string path = folder + "/f" + std::to_string(f) + ".txt";
            int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            std::string body = std::to_string(d * 1000 + f);
            ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
            close(fd);
        }
    }
    std::string archive = tmp / "many.zip";
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(root);
    w.SetRelativePaths(true);
    w.PackLevel = 1;
    w.FilesList = {"*.*"};
    // 70 folders of 1000 files pass the 65,535 that a 16-bit count can hold. The folders add
    // nothing to the result, as directory entries are not asked for here.
    ASSERT_EQ(w.Zip(), 70000);

    std::string bytes = ReadFile(archive);
    // Room for the end record, the locator and the Zip64 end record, so that the offsets counted
    // back from the end below cannot wrap.
    ASSERT_GT(bytes.size(), 22u + 20u + 56u);
    // Stepping back the fixed 22 bytes finds the end record only as long as the archive has no
    // comment after it.
    size_t end = bytes.size() - 22;
    EXPECT_EQ(LoadU32(bytes.data() + end), kEndCentralSignature);
    EXPECT_EQ(static_cast<uint8_t>(bytes[end + 10]), 0xFF);  // total entries 0xFFFF
    EXPECT_EQ(static_cast<uint8_t>(bytes[end + 11]), 0xFF);
    EXPECT_EQ(LoadU32(bytes.data() + end - 20), kZip64LocatorSignature);
    // This offset holds only if the Zip64 end record has its 56-byte form and touches the locator.
    EXPECT_EQ(LoadU32(bytes.data() + end - 20 - 56), kZip64EndSignature);

    TZipReader r;
    r.SetZipName(archive);
    r.LoadDirectory();
    EXPECT_EQ(r.EntryCount(), 70000);
    EXPECT_TRUE(r.EndCentral().Zip64Found);
    ExpectPeersAccept(archive, root, 70000);

    // An update of such an archive keeps every entry.
    WriteFile(root + "/d0/added.txt", "added");
    TZipWriter u;
    u.SetZipName(archive);
    u.SetRootDir(root);
    u.SetRelativePaths(true);
    u.FilesList = {"*.*"};
    // The list matches all 70,001 files, but only the added one is counted in the result. The
    // entry count read afterwards shows that the others were kept.
    EXPECT_EQ(u.Zip(), 1);
    TZipReader r2;
    r2.SetZipName(archive);
    r2.LoadDirectory();
    EXPECT_EQ(r2.EntryCount(), 70001);
}

TEST_F(Zip64Test, FilesOverFourGibibytesGetZip64FieldsInBothHeaders) {
    // The stored variant really writes 4.5 GB; the sources themselves are sparse.
    struct statvfs fs {};
    // If statvfs itself fails, the test runs instead of being skipped. The cast comes before the
    // multiplication so that the product is computed in 64 bits.
    if (statvfs(tmp.path().c_str(), &fs) == 0 &&
        static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < (6ull << 30)) {
        GTEST_SKIP() << "needs 6 GiB free in " << tmp.path();
    }
    const std::string root = tmp / "big";
    platform::ForceDirectories(root);
    const uint64_t big = (4ull << 30) + 123456789;  // over 4 GiB
    // 4,160,749,568 bytes, 128 MiB short of 2^32, so this size still fits a 32-bit header field.
    const uint64_t near = 0xF8000000ull;            // under 4 GiB, but near it
    MakeSparse(root + "/big.bin", big, "the end of the big file\n");
    MakeSparse(root + "/near.bin", near, "the end of the near file\n");
    WriteFile(root + "/small.txt", "after the big ones\n");

    struct Case {
        int level;
        std::vector<std::string> files;
    };
    // Level 1 keeps the archive small; stored data puts small.txt beyond 4 GiB (Zip64 offset).
    for (const Case& c :
         {Case{1, {"big.bin", "near.bin", "small.txt"}}, Case{0, {"big.bin", "small.txt"}}}) {
        SCOPED_TRACE(c.level);
        std::string archive = tmp / ("big" + std::to_string(c.level) + ".zip");
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(root);
        w.PackLevel = c.level;
        w.FilesList = c.files;
        ASSERT_EQ(w.Zip(), static_cast<int>(c.files.size()));

        TZipReader r;
        r.SetZipName(archive);
        r.LoadDirectory();
        ASSERT_EQ(r.EntryCount(), static_cast<int>(c.files.size()));
        // Entries are expected in the order of FilesList, which puts big.bin first and small.txt
        // last in both cases.
        EXPECT_EQ(r.Entry(0).UncompressedSize(), big);
        EXPECT_EQ(r.Entry(0).VersionNeeded, 45);
        const TZipHeaderInfo& last = r.Entry(r.EntryCount() - 1);
        EXPECT_EQ(last.FileName(), "small.txt");
        // small.txt has a tiny size, so only its offset can call for Zip64. At level 0 it follows
        // more than 4,418,424,085 stored bytes and needs version 45; at level 1 the zeros before
        // it shrink, its offset fits 32 bits and version 20 is enough.
        EXPECT_EQ(last.VersionNeeded, c.level == 0 ? 45 : 20);  // offset beyond 4 GiB
        ExpectPeersAccept(archive, root, c.files.size());
        std::remove(archive.c_str());
    }
}
