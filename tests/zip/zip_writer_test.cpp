// TZipWriter end to end: archives of many shapes checked by the real tools, the update pass,
// flags and sizes of special entries, comments, duplicates and cancelling.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/platform.h"
#include "support/test_support.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/zip_reader.h"
#include "zip/select/lfn_file_stream.h"
#include "zip/write/zip_crypto.h"
#include "zip/write/zip_writer.h"
#include "zip_peer_check.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;
namespace platform = tarvelo::platform;

namespace {

// A small tree with the shapes that matter: empty file, empty folder, blanks, non-ASCII names,
// compressible and incompressible data, nested folders.
void MakeTree(const std::string& root) {
    // The six files and three folders made here (sub, sub/deeper, emptydir) are what the level
    // test counts as 9 and lists by name, so a change to this tree has to be carried over there.
    WriteFile(root + "/plain.txt", "hello\n");
    WriteFile(root + "/empty.dat", "");
    WriteFile(root + "/with space.txt", std::string(3000, 'x'));
    WriteFile(root + "/Grüße €.txt", "non-ascii name\n");
    // Random bytes give deflate nothing to shrink, while text.log below repeats one line with a
    // changing number and packs well, so one tree takes both ways through the packer.
    WriteFile(root + "/sub/random.bin", RandomBytes(200000, 1));
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + " of compressible text\n";
    WriteFile(root + "/sub/deeper/text.log", text);
    // Nothing is written into this folder, so it can reach an archive only as a folder entry of
    // its own, which needs AddDirEntriesOnRecurse.
    platform::ForceDirectories(root + "/emptydir");
}

// Points a writer at the whole tree. It sets the archive name first, and a new name drops the
// archive comment, so SetArchiveComment has to come after this call. Zip() uses up FilesList: a
// writer that runs twice needs the list filled again before the second run.
void ConfigureTree(TZipWriter& w, const std::string& root, const std::string& archive) {
    w.SetZipName(archive);
    w.SetRootDir(root);
    w.SetRelativePaths(true);
    w.AddDirEntriesOnRecurse = true;
    // The pattern also takes names without a dot, such as id_key in the Linux tree, and it goes
    // down into subfolders.
    w.FilesList = {"*.*"};
}

// Returns the entry names in the order of the archive's directory, one to a line and not sorted. A
// test that compares the whole string therefore checks the order of the entries too, unlike the
// names of a PeerReport, which the tests expect in byte order.
std::string Entries(const std::string& archive) {
    TZipReader r;
    r.SetZipName(archive);
    r.LoadDirectory();
    std::string out;
    for (int i = 0; i < r.EntryCount(); ++i)
        out += r.EntryName(i) + "\n";
    return out;
}

class ZipWriterTest : public TempDirTest {
  protected:
    // Archives are mostly placed beside this folder, directly in tmp, so that a walk of the
    // sources does not meet them; the test with self.zip puts one inside on purpose.
    std::string src() const { return tmp / "src"; }
};

}  // namespace

TEST_F(ZipWriterTest, EveryLevelWithAndWithoutPasswordPassesAllPeers) {
    MakeTree(src());
    struct Case {
        int level;
        std::string password;
    };
    // Levels 0 and 6 come up twice, with and without a password, so that encryption is tried over
    // stored and over deflated data. The blank in "pa ss" makes both the password and the archive
    // name need quoting in the shell.
    for (const Case& c : {Case{0, ""}, Case{1, ""}, Case{6, ""}, Case{9, ""}, Case{6, "pa ss"},
                          Case{0, "secret"}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " password '" + c.password + "'");
        // The password is part of the name to keep the runs apart. With the level alone, the
        // second run at level 6 would find the archive of the first, keep all its entries as
        // unchanged and return 0 where 9 is expected.
        std::string archive = tmp / ("out" + std::to_string(c.level) + c.password + ".zip");
        TZipWriter w;
        ConfigureTree(w, src(), archive);
        w.PackLevel = c.level;
        w.Password = c.password;
        w.SetArchiveComment("Backup of src\r\nsecond line");
        int stored = w.Zip();
        EXPECT_EQ(stored, 9);  // 6 files + 3 folders
        // Zip() empties the list it was given, so a second call without a new list selects no
        // files.
        EXPECT_TRUE(w.FilesList.empty());
        PeerReport report = CheckWithPeers(archive, src(), c.password);
        EXPECT_TRUE(report.ok) << report.details;
        // The names are in byte order: the capital G comes before the small letters, and a folder,
        // which ends in a slash, comes before what it holds.
        EXPECT_EQ(report.names,
                  "Grüße €.txt\nempty.dat\nemptydir/\nplain.txt\nsub/\nsub/deeper/\n"
                  "sub/deeper/text.log\nsub/random.bin\nwith space.txt\n");
        // Python reads the comment on its own, so the CR LF inside it must have been stored
        // unchanged. The last line feed of the expected text comes from print, not from the
        // archive.
        auto py = RunShell(
            SystemPython() + " -c " +
            ShellQuote("import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).comment.decode())") +
            " " + ShellQuote(archive));
        EXPECT_EQ(py.output, "Backup of src\r\nsecond line\n");
    }
}

TEST_F(ZipWriterTest, FlagsMethodsAndSizesOfSpecialEntries) {
    WriteFile(src() + "/empty.txt", "");
    WriteFile(src() + "/photo.jpg", RandomBytes(1000, 2));
    WriteFile(src() + "/a.txt", std::string(1000, 'a'));
    // Bytes deflate cannot shrink are stored at every level, as they are.
    WriteFile(src() + "/noise.dat", RandomBytes(256, 4));
    WriteFile(src() + "/noise2.dat", RandomBytes(3000, 5));
    // The two flag fields have equal values in each case: the level sets the flags even for
    // photo.jpg, which is stored without compression.
    struct Case {
        int level;
        uint16_t txtFlags;
        uint16_t jpgFlags;
    };
    // Bits 1 and 2 of the flags tell how hard deflate was asked to work: level 6 leaves them at 0,
    // level 9 sets 2, and level 1 sets 4. Level 0 is expected to carry the same 4 as level 1.
    for (const Case& c : {Case{0, 4, 4}, Case{6, 0, 0}, Case{9, 2, 2}, Case{1, 4, 4}}) {
        SCOPED_TRACE(c.level);
        std::string archive = tmp / ("f" + std::to_string(c.level) + ".zip");
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src());
        w.PackLevel = c.level;
        // The pattern is in capitals and the file name is not, so the match has to ignore case for
        // the entry to count as one not to be compressed.
        w.NoCompressList = {"*.JPG"};
        w.FilesList = {"*.*"};
        w.Zip();
        TZipReader r;
        r.SetZipName(archive);
        r.LoadDirectory();
        ASSERT_EQ(r.EntryCount(), 5);
        for (int i = 0; i < 5; ++i) {
            const TZipHeaderInfo& e = r.Entry(i);
            EXPECT_EQ(e.VersionNeeded, 20);
            // This is a plain TZipReader, which leaves the extra fields out when it loads the
            // directory. It does not mean that new entries have none: the test of exact times
            // further down finds time fields in them.
            EXPECT_TRUE(e.CarriedCentralExtra().empty());
            if (e.FileName() == "photo.jpg") {
                EXPECT_EQ(e.CompressionMethod, 0);
                EXPECT_EQ(e.Flags, c.jpgFlags);
                EXPECT_EQ(e.CompressedSize(), 1000u);
            } else if (e.FileName() == "empty.txt") {
                // An empty file is still deflated above level 0, and a deflate stream of no data
                // takes 2 bytes. So the rule that data which does not shrink is stored has an
                // exception here: 2 bytes are written for 0. At level 0 the entry is stored and
                // takes none.
                EXPECT_EQ(e.CompressionMethod, c.level == 0 ? 0 : 8);
                EXPECT_EQ(e.CompressedSize(), c.level == 0 ? 0u : 2u);
                EXPECT_EQ(e.CRC32, 0u);
                EXPECT_EQ(e.Flags, c.txtFlags);
            } else if (e.FileName().rfind("noise", 0) == 0) {
                // rfind with position 0 is a test for a prefix, so this branch takes noise.dat and
                // noise2.dat. Their random bytes would grow under deflate, so the entry must fall
                // back to method 0, with both sizes equal, even at level 9.
                EXPECT_EQ(e.CompressionMethod, 0) << e.FileName();
                EXPECT_EQ(e.CompressedSize(), e.UncompressedSize()) << e.FileName();
            } else {
                EXPECT_EQ(e.Flags, c.txtFlags);
            }
        }
        PeerReport report = CheckWithPeers(archive, src());
        EXPECT_TRUE(report.ok) << report.details;
    }
}

TEST_F(ZipWriterTest, EncryptedEntriesCarryCheckBytesAndTwelveExtraBytes) {
    WriteFile(src() + "/a.txt", std::string(5000, 'q'));
    std::string archive = tmp / "enc.zip";
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src());
    w.Password = "pw";
    // Level 0 keeps the data at its 5000 bytes, so the size in the entry can be checked exactly:
    // 5000 plus the 12 bytes of the encryption header make 5012.
    w.PackLevel = 0;
    w.FilesList = {"a.txt"};
    ASSERT_EQ(w.Zip(), 1);
    TZipReader r;
    r.SetZipName(archive);
    r.LoadDirectory();
    const TZipHeaderInfo& e = r.Entry(0);
    EXPECT_TRUE(e.IsEncrypted());
    EXPECT_EQ(e.CompressedSize(), 5000u + 12u);
    // Decrypt the header and compare its last two bytes with the CRC.
    std::string bytes = ReadFile(archive);
    // Reads a little-endian 16-bit number. The casts to uint8_t matter because char may be signed:
    // a byte of 0x80 or above would turn negative and spoil the upper bits of the result.
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) |
                                   static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    // The archive has one entry, so its local header starts at offset 0. The fixed part takes 30
    // bytes, with the length of the name at 26 and of the extra field at 28. For a.txt the name
    // takes 5 bytes, so the encryption header starts at 35 plus the length of the extra field.
    std::string header = bytes.substr(30 + u16(26) + u16(28), 12);  // after name and extra
    // The keys change with each byte that passes through, so the header needs a fresh object and
    // has to be decrypted from its first byte, although only the last two bytes are compared.
    TZipCrypto crypto("pw");
    crypto.Decrypt(reinterpret_cast<uint8_t*>(header.data()), 12);
    EXPECT_EQ(static_cast<uint8_t>(header[10]), static_cast<uint8_t>(e.CRC32 >> 16));
    EXPECT_EQ(static_cast<uint8_t>(header[11]), static_cast<uint8_t>(e.CRC32 >> 24));
    // One check byte can match a wrong password by chance, about once in 256 times; unzip then
    // still fails on the CRC of the wrongly decrypted data, so a nonzero exit code can be relied
    // on.
    EXPECT_NE(RunShell("unzip -t -qq -P nope " + ShellQuote(archive)).exitCode, 0);
}

TEST_F(ZipWriterTest, UpdateKeepsReplacesAndAddsEntries) {
    WriteFile(src() + "/keep.txt", "keep me");
    WriteFile(src() + "/change.txt", "old content");
    WriteFile(src() + "/sub/deep.txt", "deep");
    // Fixed times in the past make the later runs repeatable: a file counts as unchanged when its
    // time agrees with the archive, and the edit below gets a time that is clearly newer.
    for (const char* f : {"/keep.txt", "/change.txt", "/sub/deep.txt"}) {
        platform::SetFileTime(src() + f, 1600000000);
    }
    std::string archive = tmp / "upd.zip";
    TZipWriter w;
    ConfigureTree(w, src(), archive);
    w.SetArchiveComment("first");
    // Three files and the entry of the folder sub.
    ASSERT_EQ(w.Zip(), 4);

    // Unchanged folder: every entry kept, nothing compressed, archive bytes unchanged.
    std::string before = ReadFile(archive);
    std::vector<TUpdateAction> actions;
    TZipWriter again;
    ConfigureTree(again, src(), archive);
    // The handler is called for the entries already in the archive and notes what is decided for
    // each: four entries, four times uaKeeping.
    again.OnUpdate = [&](TZipWriter&, TUpdateAction a, int) { actions.push_back(a); };
    EXPECT_EQ(again.Zip(), 0);
    EXPECT_EQ(actions, std::vector<TUpdateAction>(4, TUpdateAction::uaKeeping));
    EXPECT_EQ(ReadFile(archive), before);

    // One newer file, one new file: replaced and added, the rest copied as it was.
    WriteFile(src() + "/change.txt", "new content, longer than before");
    platform::SetFileTime(src() + "/change.txt", 1700000000);
    WriteFile(src() + "/added.txt", "added");
    actions.clear();
    // The run before has used up the list. The handler stays set, which is why the notes are
    // cleared before this run.
    again.FilesList = {"*.*"};
    // The result counts what was read from the sources, one replaced and one added file. The three
    // kept entries, keep.txt, sub/ and sub/deep.txt, are not counted.
    EXPECT_EQ(again.Zip(), 1 + 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), TUpdateAction::uaReplacing), 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), TUpdateAction::uaKeeping), 3);
    PeerReport report = CheckWithPeers(archive, src());
    EXPECT_TRUE(report.ok) << report.details;
    EXPECT_EQ(report.names, "added.txt\nchange.txt\nkeep.txt\nsub/\nsub/deep.txt\n");
    EXPECT_EQ(again.ArchiveComment(), "first");  // the old comment is carried over

    // zaReplace replaces even unchanged files; a changed comment alone rewrites the archive.
    TZipWriter replace;
    replace.SetZipName(archive);
    replace.SetRootDir(src());
    replace.ZipAction = TZipAction::zaReplace;
    // The list names one file only. The other four entries are not selected and must survive, so
    // zaReplace governs what is done with the selected files and does not clear out the rest.
    replace.FilesList = {"keep.txt"};
    EXPECT_EQ(replace.Zip(), 1);
    replace.SetArchiveComment("second");
    // The list is empty after the run before, so nothing is stored and the result is 0, yet the
    // archive has to be written again to take the new comment.
    EXPECT_EQ(replace.Zip(), 0);
    // The order counts here: keep.txt leads the list even after it was replaced, and added.txt,
    // which came in last, stands at the end.
    EXPECT_EQ(Entries(archive), "keep.txt\nsub/\nsub/deep.txt\nchange.txt\nadded.txt\n");
    TZipReader check;
    check.SetZipName(archive);
    check.LoadDirectory();
    EXPECT_EQ(check.ArchiveComment(), "second");
}

TEST_F(ZipWriterTest, KeptEntriesFromForeignArchivesKeepExtraFieldsAndDropDescriptors) {
    WriteFile(src() + "/a.txt", std::string(2000, 'a'));
    WriteFile(src() + "/b.txt", "bbb");
    std::string archive = tmp / "foreign.zip";
    // Streamed input makes Info-ZIP write data descriptors (bit 3).
    auto r = RunShell("cd " + ShellQuote(src()) + " && zip -q " + ShellQuote(archive) +
                      " b.txt && cat a.txt | zip -q " + ShellQuote(archive) + " -");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src());
    // The file named here is written only on the next line. That is enough, since the list is
    // looked up when Zip() runs and not when it is filled.
    w.FilesList = {"new.txt"};
    WriteFile(src() + "/new.txt", "new");
    ASSERT_EQ(w.Zip(), 1);
    TZipWriter reader;  // loads the extra fields a plain reader leaves out
    reader.SetZipName(archive);
    reader.LoadDirectory();
    // The two foreign entries come first, in their old order, followed by new.txt. Info-ZIP calls
    // the entry read from standard input "-".
    ASSERT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(reader.Entry(0).FullName(), "b.txt");
    EXPECT_FALSE(reader.Entry(0).CarriedCentralExtra().empty());  // Info-ZIP's time/uid fields
    EXPECT_EQ(reader.Entry(1).FullName(), "-");
    // The flag and the descriptor behind the data belong together. If the writer dropped the
    // descriptor and left bit 3 set, a reader would look for one that is not there; the runs of
    // unzip and 7-Zip below would meet such a mismatch.
    EXPECT_EQ(reader.Entry(1).Flags & kFlagDataDescriptor, 0);
    auto t = RunShell("unzip -t -qq " + ShellQuote(archive));
    EXPECT_EQ(t.exitCode, 0) << t.output;
    // What another tool sees of the kept entry: its central extra fields are still there.
    auto info = RunShell("unzip -Z -v " + ShellQuote(archive) + " b.txt");
    EXPECT_NE(info.output.find("The central-directory extra field contains"), std::string::npos)
        << info.output;
    auto seven = RunShell(SevenZipProgram() + " t -bd " + ShellQuote(archive));
    EXPECT_EQ(seven.exitCode, 0) << seven.output;
}

TEST_F(ZipWriterTest, EmptySelectionWritesOnlyTheEndRecord) {
    std::string archive = tmp / "empty.zip";
    TZipWriter w;
    w.SetZipName(archive);
    w.SetArchiveComment("just a comment");
    // No files are asked for, but there is an archive name, so an archive is still made. With a
    // blank name nothing would be written at all.
    w.FilesList = {};
    EXPECT_EQ(w.Zip(), 0);
    // An end record has a fixed part of 22 bytes, and "just a comment" adds 14, so the file is 36
    // bytes long with no local or central header in it.
    EXPECT_EQ(ReadFile(archive).size(), 22u + 14u);
    auto py = RunShell(SystemPython() + " -c " +
                       ShellQuote("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                  "print(len(z.infolist()), z.comment.decode())") +
                       " " + ShellQuote(archive));
    EXPECT_EQ(py.output, "0 just a comment\n");
}

TEST_F(ZipWriterTest, NewArchiveGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    MakeTree(src());
    std::string archive = tmp / "modes.zip";
    // The expected mode depends on the umask of the process: 0666 without the bits of 022 gives
    // 0644. Setting it here makes the result the same in whatever environment the tests run, and
    // the old mask is put back at the end.
    const mode_t mask = umask(022);
    {
        TZipWriter w;
        ConfigureTree(w, src(), archive);
        ASSERT_GT(w.Zip(), 0);
    }
    struct stat st {};
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // 0640 differs from the 0644 a new archive gets, so the check after the update can tell a mode
    // that was kept from one that was set afresh.
    ASSERT_EQ(chmod(archive.c_str(), 0640), 0);
    // Without a new file the update would keep all entries and leave the archive as it is, and the
    // mode check that follows would pass without an archive having been replaced.
    WriteFile(src() + "/added.txt", "new");
    {
        TZipWriter w;
        ConfigureTree(w, src(), archive);
        ASSERT_GT(w.Zip(), 0);
    }
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    // An update puts a newly written file in the place of the old one, so the mode does not stay
    // by itself and has to be carried over to the new file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    umask(mask);
}

TEST_F(ZipWriterTest, DuplicatesMissingFilesAndEventsAreReported) {
    WriteFile(src() + "/one/same.txt", "1");
    WriteFile(src() + "/two/same.txt", "2");
    std::string archive = tmp / "dup.zip";
    TZipWriter w;
    w.SetZipName(archive);
    // Neither a root folder nor relative paths are set, so both same.txt files would get the same
    // entry name. In the last item the slash binds before the plus: the path is built first, then
    // the ">" is put in front.
    w.FilesList = {src() + "/one/same.txt", src() + "/two/same.txt", src() + "/missing.txt",
                   ">" + tmp / "nowhere/*.txt"};
    std::vector<std::string> log;
    w.OnSkippingFile = [&](TZipReader&, TSkipReason reason, const std::string& name, int index,
                           bool&) {
        // The skipped name comes from the list of sources, and the handler gets -1 in place of an
        // entry index.
        EXPECT_EQ(index, -1);
        log.push_back("skip " + std::to_string(static_cast<int>(reason)) + " " + name);
    };
    w.OnNoSuchFile = [&](TZipWriter&, const std::string& name) { log.push_back("none " + name); };
    w.OnStartZipInfo = [&](TZipWriter&, int n, uint64_t total, TEndCentral*& end, bool&) {
        // The archive does not exist yet, and the handler is given a null pointer for the end
        // record.
        EXPECT_EQ(end, nullptr);
        log.push_back("info " + std::to_string(n) + " " + std::to_string(total));
    };
    w.OnStartZip = [&](TZipWriter&, const std::string& name, TZipHeaderInfo&, bool&) {
        log.push_back("start " + name);
    };
    w.OnEndZip = [&](TZipWriter&, const std::string& name, uint32_t u, uint32_t, uint32_t) {
        log.push_back("end " + name + " " + std::to_string(u));
    };
    // The start value of -1 cannot come from a run, so a handler that was never called is told
    // apart from one that reported 0.
    int completed = -1;
    w.OnZipComplete = [&](TZipWriter&, int count) { completed = count; };
    EXPECT_EQ(w.Zip(), 1);
    EXPECT_EQ(completed, 1);
    // The order is part of the check. Names that match nothing are reported first, while files are
    // being selected. "info 2 2" then counts two files with 1 byte each, before the clash of names
    // is dealt with. The second same.txt gets a skip and no start or end, and the run goes on to
    // complete with a count of 1.
    std::vector<std::string> expected = {
        "none " + src() + "/missing.txt",
        "none >" + tmp / "nowhere/*.txt",
        "info 2 2",
        "start " + src() + "/one/same.txt",
        "end " + src() + "/one/same.txt 1",
        "skip " + std::to_string(static_cast<int>(TSkipReason::srNoOverwrite)) + " " + src() +
            "/two/same.txt",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(ZipWriterTest, CancelLeavesTheOldArchiveAndNoTemporaryFile) {
    // At 3 MiB the file should take several progress steps, which gives the handler below its
    // chance to cancel while part of the data is already written.
    WriteFile(src() + "/big.bin", RandomBytes(3 << 20, 3));
    WriteFile(src() + "/small.txt", "small");
    std::string archive = tmp / "cancel.zip";
    {
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src());
        w.FilesList = {"small.txt"};
        ASSERT_EQ(w.Zip(), 1);
    }
    std::string before = ReadFile(archive);
    platform::ForceDirectories(tmp / "t");
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src());
    w.TempPath = tmp / "t";
    w.FilesList = {"*.*"};
    // The handler runs inside Zip(), and CancelZip() does not end the run from there by itself:
    // the run stops afterwards, and Zip() leaves with EUserCanceled.
    w.OnFilePercentDone = [&](TZipReader& sender, int percent) {
        if (percent > 30)
            sender.CancelZip();
    };
    try {
        w.Zip();
        FAIL() << "no cancel";
    } catch (const EUserCanceled& e) {
        EXPECT_STREQ(e.what(), "User Aborted Operation");
    }
    // The run was an update of an existing archive, so work done before the cancel must not have
    // touched it: byte for byte it is still the archive with small.txt alone.
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_TRUE(w.FilesList.empty());
    // A cancelled run must leave the writer ready for use, because the same object starts the next
    // run below.
    EXPECT_FALSE(w.EngineBusy());
    // ls -A also lists names that begin with a dot, so a hidden temporary file would show up here.
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(tmp / "t")).output, "");

    // StopNow in OnStartZipInfo: nothing written, nothing deleted.
    w.OnFilePercentDone = nullptr;
    w.OnStartZipInfo = [](TZipWriter&, int, uint64_t, TEndCentral*&, bool& stop) { stop = true; };
    w.FilesList = {"*.*"};
    try {
        w.Zip();
        FAIL() << "no stop";
    } catch (const EUserCanceled& e) {
        // The two ways to stop raise the same exception type with different texts: this one
        // belongs to the stop flag of OnStartZipInfo, "User Aborted Operation" to CancelZip().
        EXPECT_STREQ(e.what(), "User canceled Zip operation");
    }
    EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ZipWriterTest, ArchiveInsideTheWalkedFolderIsNotAddedToItself) {
    WriteFile(src() + "/a.txt", "a");
    std::string archive = src() + "/self.zip";
    // Two rounds are needed: before the first there is no self.zip in the folder, while in the
    // second the finished archive lies there and matches the pattern. Only the second round shows
    // that the archive is left out of its own selection.
    for (int round = 0; round < 2; ++round) {
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src());
        w.FilesList = {"*.*"};
        w.Zip();
    }
    EXPECT_EQ(Entries(archive), "a.txt\n");
    // No temporary file is left beside it.
    EXPECT_EQ(RunShell("ls " + ShellQuote(src())).output, "a.txt\nself.zip\n");
}

TEST_F(ZipWriterTest, DisposeDeletesStoredSourcesAfterSuccess) {
    WriteFile(src() + "/a.txt", "a");
    WriteFile(src() + "/b.txt", "b");
    std::string archive = tmp / "dispose.zip";
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src());
    w.Dispose = true;
    w.FilesList = {"*.txt"};
    // Setting skip keeps the source on disk and has no effect on what is stored: both files go
    // into the archive, so Zip() returns 2, and only a.txt is deleted.
    w.OnDisposeFile = [](TZipWriter&, const std::string& name, bool& skip) {
        skip = name.find("b.txt") != std::string::npos;
    };
    EXPECT_EQ(w.Zip(), 2);
    EXPECT_FALSE(platform::FileExists(src() + "/a.txt"));
    EXPECT_TRUE(platform::FileExists(src() + "/b.txt"));
    std::string names = Entries(archive);
    // Both orders are accepted because the files come from a pattern, and this test does not
    // depend on the order in which the folder is walked.
    EXPECT_TRUE(names == "a.txt\nb.txt\n" || names == "b.txt\na.txt\n") << names;
}

TEST_F(ZipWriterTest, ProgressReachesOneHundredAndEncryptHandlerSeesEveryDataByte) {
    // One file is random and one is a single repeated letter, so the handler gets data that hardly
    // changed in size as well as data that shrank a lot.
    WriteFile(src() + "/a.bin", RandomBytes(300000, 4));
    WriteFile(src() + "/b.txt", std::string(100000, 'b'));
    TZipWriter w;
    w.SetZipName(tmp / "progress.zip");
    w.SetRootDir(src());
    w.Password = "pw";
    w.FilesList = {"*.*"};
    std::vector<int> file, total;
    w.OnFilePercentDone = [&](TZipReader&, int p) { file.push_back(p); };
    w.OnTotalPercentDone = [&](TZipReader&, int p) { total.push_back(p); };
    size_t handled = 0;
    // With a handler set, the data passes through it in place of the built-in cipher. It changes
    // the bytes in the buffer it is given and must keep their number, since the buffer's size is
    // all it can work on.
    w.OnEncrypt = [&](TZipWriter&, uint8_t* data, size_t size, const std::string& password) {
        EXPECT_EQ(password, "pw");
        for (size_t i = 0; i < size; ++i)
            data[i] ^= 0x5A;  // the handler's own cipher
        handled += size;
    };
    ASSERT_EQ(w.Zip(), 2);
    // The total may repeat a value but must not go back, and it has to end at 100; each of the two
    // files reports its own 100 exactly once.
    EXPECT_TRUE(std::is_sorted(total.begin(), total.end()));
    ASSERT_FALSE(total.empty());
    EXPECT_EQ(total.back(), 100);
    EXPECT_EQ(std::count(file.begin(), file.end(), 100), 2);
    TZipReader r;
    r.SetZipName(tmp / "progress.zip");
    r.LoadDirectory();
    uint64_t data = 0;
    // The handler sees the data after compression and without the 12-byte encryption header, so
    // the bytes it counted must equal the packed sizes less 12 for each entry.
    for (int i = 0; i < r.EntryCount(); ++i)
        data += r.Entry(i).CompressedSize() - 12;
    EXPECT_EQ(handled, data);
}

// A handler's own cipher on writing is undone by its counterpart on reading: OnDecrypt takes
// the data of the encrypted entry (and of no other), when testing and when extracting.
TEST_F(ZipWriterTest, DecryptHandlerReadsWhatTheEncryptHandlerWrote) {
    // The random part keeps the packed entry large, and the run of one letter lets it shrink, so
    // the handler has to work together with deflate and not just with stored data.
    const std::string secret = RandomBytes(100000, 7) + std::string(50000, 's');
    WriteFile(src() + "/plain.txt", std::string(20000, 'p'));
    WriteFile(src() + "/secret.bin", secret);
    const std::string archive = tmp / "handlers.zip";
    // XOR with a fixed byte undoes itself, so one function can serve as the cipher on writing and
    // as its counterpart on reading.
    auto xorCipher = [](uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i)
            data[i] ^= 0x5A;
    };
    {
        // Two runs give one archive with mixed entries: plain.txt is stored before a password is
        // set, and the second run, with password and handler, adds secret.bin and keeps plain.txt
        // unencrypted.
        TZipWriter w;
        w.SetZipName(archive);
        w.SetRootDir(src());
        w.FilesList = {"plain.txt"};
        ASSERT_EQ(w.Zip(), 1);
        w.Password = "pw";
        w.OnEncrypt = [&](TZipWriter&, uint8_t* data, size_t size, const std::string&) {
            xorCipher(data, size);
        };
        w.FilesList = {"secret.bin"};
        ASSERT_EQ(w.Zip(), 1);
    }

    TZipReader r;
    r.SetZipName(archive);
    r.Password = "pw";
    std::string current;
    std::map<std::string, uint64_t> decrypted;  // entry name -> bytes given to the handler
    // OnDecrypt is not told which entry its data belongs to, so the name is noted here when an
    // entry starts. That works for testing as well as extracting, because the event comes in both.
    r.OnStartUnZip = [&](TZipReader& reader, int index, std::string&, bool&) {
        current = reader.EntryName(index);
    };
    r.OnDecrypt = [&](TZipReader&, uint8_t* data, size_t size, const std::string& password) {
        EXPECT_EQ(password, "pw");
        // The sizes are added up because the data of one entry may arrive in several pieces.
        decrypted[current] += size;
        xorCipher(data, size);
    };
    EXPECT_TRUE(r.TestArchive());
    r.LoadDirectory();
    uint64_t secretPacked = 0;
    for (int i = 0; i < r.EntryCount(); ++i) {
        if (r.EntryName(i) == "secret.bin")
            secretPacked = r.Entry(i).CompressedSize() - 12;
    }
    // Comparing the whole map checks two things at once: no other entry reached the handler, and
    // the bytes counted for secret.bin are its packed size without the 12-byte header.
    EXPECT_EQ(decrypted, (std::map<std::string, uint64_t>{{"secret.bin", secretPacked}}));

    // Cleared so that the extraction is counted by itself; the bytes from the test run would
    // otherwise double the sum.
    decrypted.clear();
    r.SetDestDir(tmp / "out");
    r.FilesList = {"*.*"};
    EXPECT_EQ(r.UnZip(), 2);
    EXPECT_EQ(ReadFile(tmp / "out/secret.bin"), secret);
    EXPECT_EQ(ReadFile(tmp / "out/plain.txt"), std::string(20000, 'p'));
    EXPECT_EQ(decrypted, (std::map<std::string, uint64_t>{{"secret.bin", secretPacked}}));

    // Without the handler the built-in cipher cannot read the handler's data.
    TZipReader plain;
    plain.SetZipName(archive);
    // The password is the one used for writing, so the missing handler is the only difference from
    // the reader above that passed.
    plain.Password = "pw";
    EXPECT_FALSE(plain.TestArchive());
}

TEST_F(ZipWriterTest, UpdateIsStagedBesideTheArchiveNotInTheTemporaryFolder) {
    // A temporary folder on another (memory-backed) file system is not used while the archive's
    // own folder takes the temporary file: nothing is copied and the final rename is atomic.
    std::string shm = "/dev/shm/tarvelo-zip-" + std::to_string(getpid());
    // The test says something only if the two folders lie on different file systems, so it is
    // skipped where /dev/shm cannot be used or shares a file system with tmp.
    if (!platform::ForceDirectories(shm) || platform::SameFileSystem(shm, tmp.path())) {
        GTEST_SKIP() << "no second file system for the temporary folder";
    }
    WriteFile(src() + "/a.txt", "first");
    std::string archive = tmp / "out/cross.zip";
    platform::ForceDirectories(tmp / "out");
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src());
    w.TempPath = shm;
    w.FilesList = {"a.txt"};
    ASSERT_EQ(w.Zip(), 1);
    WriteFile(src() + "/b.txt", "second");
    std::string besideSeen, shmSeen;
    // The folders are looked at from inside the run, when an entry is finished and the archive not
    // yet in its place. After Zip() returns, the temporary file has been renamed and there would
    // be nothing to see. The grep leaves cross.zip out of the listing.
    w.OnEndZip = [&](TZipWriter&, const std::string&, uint32_t, uint32_t, uint32_t) {
        besideSeen = RunShell("ls -A " + ShellQuote(tmp / "out") + " | grep -F .tarvelo-").output;
        shmSeen = RunShell("ls -A " + ShellQuote(shm)).output;
    };
    w.FilesList = {"*.txt"};
    // a.txt is kept and b.txt added, so this is a true update of an existing archive with one file
    // stored.
    ASSERT_EQ(w.Zip(), 1);
    // The update was written there, under a name that carries this process.
    EXPECT_EQ(besideSeen.rfind(".tarvelo-" + std::to_string(getpid()) + "-", 0), 0u) << besideSeen;
    EXPECT_EQ(shmSeen, "");
    PeerReport report = CheckWithPeers(archive, src());
    EXPECT_TRUE(report.ok) << report.details;
    EXPECT_EQ(report.names, "a.txt\nb.txt\n");
    // Only the archive remains: ls -A would also list a temporary file with a leading dot.
    EXPECT_EQ(RunShell("ls -A " + ShellQuote(tmp / "out")).output, "cross.zip\n");
    RunShell("rm -rf " + ShellQuote(shm));
}

TEST_F(ZipWriterTest, BlankNameDoesNothingAndANewNameDropsTheComment) {
    WriteFile(src() + "/a.txt", "a");
    TZipWriter w;
    // A name of blanks counts as no name: the run returns 0 without an error, and still uses up
    // the list as other runs do.
    w.SetZipName("  ");
    w.FilesList = {src() + "/a.txt"};
    EXPECT_EQ(w.Zip(), 0);
    EXPECT_TRUE(w.FilesList.empty());

    w.SetZipName(tmp / "first.zip");
    w.SetArchiveComment("lost");
    w.SetZipName(tmp / "second.zip");  // another archive: the comment goes with the old name
    bool busyDuringRun = false;
    // The flag is read from inside an event, the one place where the test can see it set while
    // Zip() is at work; once Zip() has returned it must be off again.
    w.OnEndZip = [&](TZipWriter& s, const std::string&, uint32_t, uint32_t, uint32_t) {
        busyDuringRun = s.EngineBusy();
    };
    w.FilesList = {src() + "/a.txt"};
    EXPECT_EQ(w.Zip(), 1);
    EXPECT_TRUE(busyDuringRun);
    EXPECT_FALSE(w.EngineBusy());
    TZipReader r;
    r.SetZipName(tmp / "second.zip");
    r.LoadDirectory();
    EXPECT_EQ(r.ArchiveComment(), "");
    EXPECT_EQ(r.EntryCount(), 1);
}

namespace {

// What Linux folders hold and Windows never does: names that differ only in case, names that are
// not UTF-8, wildcard characters in folder names, modes that matter, a named pipe.
void MakeLinuxTree(const std::string& root) {
    WriteFile(root + "/README.txt", "upper\n");
    WriteFile(root + "/readme.txt", "lower\n");
    // The byte 0xE9 followed by a dot is not valid UTF-8, so the name can only be carried through
    // as raw bytes. The name on the next line is valid UTF-8 and should be marked as such.
    WriteFile(root + "/caf\xe9.txt", "latin-1 name\n");
    WriteFile(root + "/sub/\xc3\xbcmlaut \xc3\xa4.txt", "utf-8 name\n");
    for (const char* folder : {"q?x", "a<b>", "*", "|"})
        WriteFile(root + "/" + folder + "/in.txt", folder);
    WriteFile(root + "/run.sh", "#!/bin/sh\necho hi\n");
    // The modes are set with chmod after writing because the mode of a new file depends on the
    // umask, and the test compares the modes exactly.
    chmod((root + "/run.sh").c_str(), 0755);
    WriteFile(root + "/id_key", "private\n");
    chmod((root + "/id_key").c_str(), 0600);
    // Opening a pipe for reading waits until someone writes to it, and nobody does here. A writer
    // that tried to read it as a file would hang, so it has to be recognised by its type.
    mkfifo((root + "/pipe").c_str(), 0644);
}

}  // namespace

TEST_F(ZipWriterTest, LinuxNamesModesAndSpecialFilesReachEveryPeerIntact) {
    MakeLinuxTree(src());
    std::string archive = tmp / "linux.zip";
    TZipWriter w;
    ConfigureTree(w, src(), archive);
    std::vector<std::string> passedOver;
    // The pipe is not an error that ends the run: it is reported with a reason, and all other
    // sources are stored.
    w.OnSourceSkipped = [&](TZipWriter&, const std::string& name, const std::string& why) {
        EXPECT_EQ(why, "not a regular file (named pipe)");
        passedOver.push_back(name);
    };
    // An archived file (its archive attribute cleared) is stored without the A bit.
    ASSERT_TRUE(platform::ClearArchiveAttribute(src() + "/id_key"));
    ASSERT_EQ(w.Zip(), 15);  // 10 files, 4 folders with wildcard characters, "sub"
    EXPECT_EQ(passedOver, std::vector<std::string>{src() + "/pipe"});

    PeerReport report = CheckWithPeers(archive, src());
    EXPECT_TRUE(report.ok) << report.details;
    EXPECT_EQ(
        report.names,
        "*/\n*/in.txt\nREADME.txt\na<b>/\na<b>/in.txt\ncaf\xe9.txt\nid_key\nq?x/\n"
        "q?x/in.txt\nreadme.txt\nrun.sh\nsub/\nsub/\xc3\xbcmlaut \xc3\xa4.txt\n|/\n|/in.txt\n");
    // Bit 11 only on the UTF-8 name; every entry made by UNIX with the file's mode.
    TZipReader r;
    // The entries are compared with the files on disk, so the source tree must stay unchanged
    // between Zip() and this loop.
    r.SetZipName(archive);
    r.LoadDirectory();
    for (int i = 0; i < r.EntryCount(); ++i) {
        const TZipHeaderInfo& e = r.Entry(i);
        SCOPED_TRACE(e.FullName());
        EXPECT_EQ(e.VersionMadeBy >> 8, 3);
        // FileName() is the last part of the path and FullName() the whole of it, so the name is
        // compared without "sub/". The Latin-1 name and the plain ASCII names must not have the
        // flag, as the first is not UTF-8 and the others do not need it.
        EXPECT_EQ((e.Flags & kFlagUtf8) != 0, e.FileName() == "\xc3\xbcmlaut \xc3\xa4.txt");
        struct stat st {};
        ASSERT_EQ(lstat((src() + "/" + e.FullName()).c_str(), &st), 0);
        // The upper half holds the whole st_mode, file type included: run.sh is a regular file
        // with mode 0755, that is 0100755 or 0x81ED. The lower half keeps the MS-DOS attributes,
        // checked next.
        EXPECT_EQ(e.ExternalAttributes >> 16, st.st_mode & 0xFFFF);
        EXPECT_EQ(e.ExternalAttributes & platform::faDirectory, S_ISDIR(st.st_mode) ? 0x10u : 0u);
        // The low byte must agree with the attributes the platform layer reports for the file,
        // which for id_key means without the archive bit cleared above.
        EXPECT_EQ(e.ExternalAttributes & 0xFF,
                  platform::GetFileAttributes(src() + "/" + e.FullName()) & 0xFF);
    }
    // Names, bytes and modes come back from unzip, bsdtar and our own extractor.
    EXPECT_EQ(ExtractAndCompare("unzip", archive, src(), tmp / "by-unzip"), "");
    EXPECT_EQ(ExtractAndCompare("bsdtar", archive, src(), tmp / "by-bsdtar"), "");
    TZipReader x;
    x.SetZipName(archive);
    x.SetDestDir(tmp / "by-us");
    x.RecreateDirs = true;
    // DoAll takes the whole archive, so no FilesList is needed for this extraction.
    x.DoAll = true;
    x.UnZip();
    EXPECT_EQ(CompareTrees(src(), tmp / "by-us"), "");
}

TEST_F(ZipWriterTest, UpdateMatchesNamesExactlyAndKeepsForeignNameBytes) {
    // A foreign archive from Info-ZIP with a Latin-1 name and a UTF-8 one, neither flagged as
    // UTF-8 (bit 11).
    WriteFile(src() + "/caf\xe9.txt", "latin-1 name\n");
    const std::string utf8Name = "Gr\u00fc\u00dfe.txt";
    WriteFile(src() + "/" + utf8Name, "utf-8 name\n");
    WriteFile(src() + "/README.txt", "upper\n");
    WriteFile(src() + "/readme.txt", "lower\n");
    for (const char* f : {"caf\xe9.txt", utf8Name.c_str(), "README.txt", "readme.txt"})
        platform::SetFileTime(src() + "/" + f, 1600000000);
    std::string archive = tmp / "foreign.zip";
    // The shell finds the two names with special bytes through its wildcards, so they reach zip
    // exactly as they are on disk.
    auto made = RunShell("cd " + ShellQuote(src()) + " && zip -q " + ShellQuote(archive) +
                         " caf*.txt Gr*.txt README.txt readme.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;

    // Only README.txt changes: it alone is replaced; readme.txt and the other two are kept, their
    // names the same bytes, still without the flag.
    WriteFile(src() + "/README.txt", "UPPER, changed\n");
    // The other three files still have the time that the archive holds, so this newer time marks
    // README.txt alone as changed. If names were matched without regard to case, readme.txt could
    // be taken for it.
    platform::SetFileTime(src() + "/README.txt", 1700000000);
    std::vector<std::string> replaced;
    TZipWriter w;
    w.SetZipName(archive);
    w.SetRootDir(src());
    w.FilesList = {"*.*"};
    w.OnUpdate = [&](TZipWriter& s, TUpdateAction a, int index) {
        if (a == TUpdateAction::uaReplacing)
            replaced.push_back(s.EntryName(index));
    };
    EXPECT_EQ(w.Zip(), 1);
    EXPECT_EQ(replaced, std::vector<std::string>{"README.txt"});
    PeerReport report = CheckWithPeers(archive, src());
    EXPECT_TRUE(report.ok) << report.details;
    EXPECT_EQ(report.names, utf8Name + "\nREADME.txt\ncaf\xe9.txt\nreadme.txt\n");
    auto flags = RunShell(SystemPython() + " -c " +
                          ShellQuote("import zipfile,sys\n"
                                     "for i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                                     "print(i.flag_bits & 0x800, i.create_system)") +
                          " " + ShellQuote(archive));
    // Four entries, each without bit 11 and made by UNIX (3). That covers README.txt too, which
    // this writer stored anew: its name is plain ASCII and needs no flag.
    EXPECT_EQ(flags.output, "0 3\n0 3\n0 3\n0 3\n");
}

// An update that disposes of its sources must hold each file's current content whenever the
// file is not the one archived: older, or edited twice within one second or one MS-DOS step.
TEST_F(ZipWriterTest, UpdateTakesEveryChangeOlderOrWithinOneSecond) {
    // MS-DOS times count in steps of two seconds. Starting from an even second, t and t + 1 fall
    // into the same step, which the third case relies on.
    const int64_t t = 1700000000;  // an even second
    struct State {
        std::string text;
        int64_t seconds;  // after t
        int32_t ns;
    };
    struct Case {
        const char* what;
        State first, second;
        int storedBySecondRun;
    };
    // The two texts of each case have the same length, so the size cannot give the change away and
    // the time has to. In the second case the times differ by half a second, 0.1 against 0.6, and
    // in the third by one second within one MS-DOS step. The last case is the counter-check: the
    // same time and text must store nothing.
    const Case cases[] = {
        {"an older copy restored", {"version 2", 3600, 0}, {"version 1", 0, 0}, 1},
        {"two edits within one second", {"aaaa", 0, 100000000}, {"bbbb", 0, 600000000}, 1},
        {"two edits within one MS-DOS step", {"cccc", 0, 0}, {"dddd", 1, 0}, 1},
        {"the same file again", {"same", 5, 250000000}, {"same", 5, 250000000}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own archive, so its first run always makes a new one and stores the
        // file.
        const std::string archive = tmp / ("update" + std::to_string(++n) + ".zip");
        const std::string file = src() + "/note.txt";
        for (const State* state : {&c.first, &c.second}) {
            WriteFile(file, state->text);
            // The time is set after the content because writing the file changes it.
            ASSERT_TRUE(platform::SetFileTime(file, t + state->seconds, state->ns));
            TZipWriter w;
            w.SetZipName(archive);
            w.SetRootDir(src());
            w.Dispose = true;
            w.FilesList = {"note.txt"};
            // The pointers tell the two passes apart: the first must store the file, the second as
            // many as the case says.
            EXPECT_EQ(w.Zip(), state == &c.first ? 1 : c.storedBySecondRun);
            // This holds for the unchanged file as well: nothing is stored in that run, but the
            // archive already has the content, so the source is still deleted.
            EXPECT_FALSE(platform::FileExists(file));  // disposed of: the archive is its copy
            auto unzipped = RunShell("unzip -p " + ShellQuote(archive) + " note.txt");
            // The content is the final proof. Had a change been missed, the source would be gone
            // by now and the archive would give back the first text.
            EXPECT_EQ(unzipped.output, state->text);
        }
    }
}

// New entries carry the modification time to 100 ns in the NTFS field and to the second in the
// extended timestamp, in both headers, once each (also after an update that keeps them); the
// peers restore it from there.
TEST_F(ZipWriterTest, ExactModificationTimesAreStoredAndReadBackByThePeers) {
    const int64_t t = 1700000001;  // an odd second: the MS-DOS stamp cannot hold it
    WriteFile(src() + "/exact.txt", "timed");
    WriteFile(src() + "/sub/later.bin", RandomBytes(5000, 3));
    ASSERT_TRUE(platform::SetFileTime(src() + "/exact.txt", t, 123456789));
    // The fraction is as large as it can be: rounding it up to 100 ns would carry into the next
    // second, so this file shows whether the time is cut or rounded.
    ASSERT_TRUE(platform::SetFileTime(src() + "/sub/later.bin", t + 86400, 999999999));
    const std::string archive = tmp / "times.zip";
    TZipWriter w;
    ConfigureTree(w, src(), archive);
    // Without folder entries the counts below are files only: two in the first run, one in the
    // second.
    w.AddDirEntriesOnRecurse = false;
    ASSERT_EQ(w.Zip(), 2);
    WriteFile(src() + "/added.txt", "added later");
    w.FilesList = {"*.*"};
    ASSERT_EQ(w.Zip(), 1);  // the two entries kept, written again by the same writer

    PeerReport report = CheckWithPeers(archive, src());
    EXPECT_TRUE(report.ok) << report.details;

    // Python's zipfile reads both headers: the central one holds one field of each kind with the
    // time, the local one the extended timestamp alone.
    WriteFile(tmp / "fields.py",
              "import struct, sys, zipfile\n"
              "def fields(extra):\n"
              "    out, i = {}, 0\n"
              "    while i + 4 <= len(extra):\n"
              "        hid, size = struct.unpack('<HH', extra[i:i + 4])\n"
              "        out.setdefault(hid, []).append(extra[i + 4:i + 4 + size])\n"
              "        i += 4 + size\n"
              "    return out\n"
              "with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[1], 'rb') as raw:\n"
              "    for i in z.infolist():\n"
              "        raw.seek(i.header_offset + 26)\n"
              "        n, m = struct.unpack('<HH', raw.read(4))\n"
              "        local = raw.read(n + m)[n:]\n"
              "        central, local = fields(i.extra), fields(local)\n"
              "        assert 0x000a not in local and local[0x5455] == central[0x5455], local\n"
              "        ut, ntfs = central[0x5455], central[0x000a]\n"
              "        assert len(ut) == 1 and len(ntfs) == 1, central\n"
              "        flags, secs = struct.unpack('<Bi', ut[0])\n"
              "        mtime = struct.unpack('<Q', ntfs[0][8:16])[0]\n"
              "        ns = (mtime - 116444736000000000) * 100\n"
              "        assert flags == 1 and secs == ns // 10**9, (secs, ns)\n"
              "        print(i.filename, secs, ns % 10**9)\n");
    auto fields = RunShell(SystemPython() + " " + ShellQuote(tmp / "fields.py") + " " +
                           ShellQuote(archive) + " | grep exact.txt");
    // The time is cut to units of 100 ns: 123456789 ns hold 1234567 full units, which read back as
    // 123456700 ns.
    EXPECT_EQ(fields.output, "exact.txt 1700000001 123456700\n");

    // What each tool restores: whole seconds from the extended timestamp (unzip, bsdtar), 100 ns
    // from the NTFS field (7-Zip, and tarvelo below).
    struct Restore {
        std::string tool;
        std::string command;  // extracts into the folder that follows it
        int64_t exactNs;      // the restored time's nanoseconds
    };
    const Restore restores[] = {
        {"unzip", "unzip -q -o " + ShellQuote(archive) + " -d", 0},
        {"7z", SevenZipProgram() + " x -bd -y " + ShellQuote(archive) + " -o", 123456700},
        {"bsdtar", "bsdtar -xf " + ShellQuote(archive) + " -C", 0},
    };
    for (const Restore& r : restores) {
        SCOPED_TRACE(r.tool);
        const std::string out = tmp / ("by-" + r.tool);
        platform::ForceDirectories(out);
        // 7-Zip wants the folder joined to -o with no blank between, while unzip -d and bsdtar -C
        // take it as the next argument.
        auto result = RunShell(r.command + (r.tool == "7z" ? "" : " ") + ShellQuote(out));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        struct stat st {};
        ASSERT_EQ(stat((out + "/exact.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, t);
        EXPECT_EQ(st.st_mtim.tv_nsec, r.exactNs);
        EXPECT_EQ(ReadFile(out + "/exact.txt"), "timed");
    }
    TZipReader ours;
    ours.SetZipName(archive);
    ours.SetDestDir(tmp / "by-tarvelo");
    ours.RecreateDirs = true;
    ours.DoAll = true;
    // The two timed files and added.txt from the second run.
    EXPECT_EQ(ours.UnZip(), 3);
    struct stat st {};
    ASSERT_EQ(stat((tmp / "by-tarvelo/sub/later.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, t + 86400);
    // 999999999 ns are cut to 9999999 units of 100 ns, so the second stays as it was.
    EXPECT_EQ(st.st_mtim.tv_nsec, 999999900);

    // 7-Zip lists the time to 100 ns, zipinfo the extended timestamp's second (in UTC).
    auto listed = RunShell(SevenZipProgram() + " l -slt " + ShellQuote(archive));
    EXPECT_NE(listed.output.find(".1234567"), std::string::npos) << listed.output;
    auto info = RunShell("zipinfo -v " + ShellQuote(archive) + " exact.txt");
    EXPECT_NE(info.output.find("(UT extra field modtime): 2023 Nov 14 22:13:21 UTC"),
              std::string::npos)
        << info.output;
}

// Each file the archive holds is reported with its state as it was read: files stored whole by
// the workers, files streamed here, and (in an update) files whose entries were kept. Folders
// and named pipes hold no file data and are not reported; selection alone finds the same files.
TEST_F(ZipWriterTest, EachFileTheArchiveHoldsIsReportedAsItWasRead) {
    WriteFile(src() + "/small.txt", "small");
    WriteFile(src() + "/large.bin", RandomBytes(50000, 3));  // above WholeEntryLimit below
    WriteFile(src() + "/sub/deep.txt", "deep");
    ASSERT_EQ(mkfifo((src() + "/sub/pipe").c_str(), 0600), 0);
    const std::string archive = tmp / "reported.zip";
    // The map is sorted by path, which gives the names below a fixed order whatever the order in
    // which the files were reported.
    std::map<std::string, TArchivedIdentity> reported;
    auto configure = [&](TZipWriter& w) {
        ConfigureTree(w, src(), archive);
        // With this limit small.txt and deep.txt are below and large.bin, at 50000 bytes, is
        // above, so one run goes through both ways of storing a file.
        w.WholeEntryLimit = 4096;
        w.OnFileArchived = [&](TZipWriter&, const std::string& path,
                               const TArchivedIdentity& identity) {
            // emplace does not overwrite: it returns false for a path already in the map, so a
            // file reported twice fails here.
            EXPECT_TRUE(reported.emplace(path, identity).second) << path;
        };
    };
    // Checks the reported states against the files as they are now, which works only as long as
    // the sources have not changed since the run. It also compares the full list of names, so a
    // file left out or a reported pipe would fail.
    auto expectCurrentStates = [&] {
        std::vector<std::string> names;
        for (const auto& [path, identity] : reported) {
            names.push_back(path.substr(src().size()));
            const auto now = platform::CurrentArchivedState(path);
            ASSERT_TRUE(now.has_value()) << path;
            EXPECT_TRUE(*now == identity) << path;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"/large.bin", "/small.txt", "/sub/deep.txt"}));
    };

    TZipWriter selector;
    configure(selector);
    std::vector<std::string> selected;
    for (const TSelectedFile& file : selector.Select()) {
        selected.push_back(file.path.substr(src().size()));
    }
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"/large.bin", "/small.txt", "/sub/deep.txt"}));
    // Select() only looks: unlike Zip() it leaves FilesList filled, and no archive appears on
    // disk.
    EXPECT_EQ(selector.FilesList, std::vector<std::string>{"*.*"});
    EXPECT_FALSE(platform::FileExists(archive));

    TZipWriter first;
    configure(first);
    first.Zip();
    expectCurrentStates();

    // An update: one file replaced, the others kept, all of them held and reported.
    reported.clear();
    WriteFile(src() + "/small.txt", "small, and now longer");
    // An hour ahead of now is certainly newer than the time stored a moment ago, however quickly
    // the two runs follow each other.
    platform::SetFileTime(src() + "/small.txt", std::time(nullptr) + 3600);
    TZipWriter update;
    configure(update);
    // One file is stored, but all three are expected in the reports, since the kept entries belong
    // to what the archive holds.
    EXPECT_EQ(update.Zip(), 1);
    expectCurrentStates();
    // The new text has 21 characters and the old one 5, so the report must describe the replaced
    // file and not the earlier entry.
    EXPECT_EQ(reported.at(src() + "/small.txt").size, 21u);
}
