// Records, encoders, directory loading and the traditional cipher, checked against real tools.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>

#include "support/test_support.h"
#include "util/ascii_case.h"
#include "zip/format/byte_io.h"
#include "zip/format/dos_time.h"
#include "zip/format/end_central.h"
#include "zip/format/record_arena.h"
#include "zip/format/sorted_zip.h"
#include "zip/format/zip_exceptions.h"
#include "zip/format/zip_header_info.h"
#include "zip/read/directory_loader.h"
#include "zip/read/zip_reader.h"
#include "zip/select/lfn_file_stream.h"
#include "zip/write/zip_crypto.h"
#include "zip/write/zip_writer.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;

namespace {

uint16_t U16At(const std::string& s, size_t pos) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[pos]) |
                                 (static_cast<uint8_t>(s[pos + 1]) << 8));
}
uint32_t U32At(const std::string& s, size_t pos) {
    return U16At(s, pos) | (uint32_t{U16At(s, pos + 2)} << 16);
}

// Builds a stored (optionally encrypted) single-entry archive with the encoders alone.
std::string HandMadeArchive(const std::string& name, const std::string& data,
                            const std::string& password, const std::string& comment) {
    TZipHeaderInfo r;
    r.SetFullName(name);
    r.CompressionMethod = kMethodStored;
    r.ModDateTime = UnixToDosDateTime(1700000000);
    r.CRC32 = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    std::string payload = data;
    if (!password.empty()) {
        r.Flags |= kFlagEncrypted;
        TZipCrypto c(password);
        std::string header = "0123456789";
        header.push_back(static_cast<char>(r.CRC32 >> 16));
        header.push_back(static_cast<char>(r.CRC32 >> 24));
        payload = header + data;
        c.Encrypt(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    }
    r.SetUncompressedSize(data.size());
    r.SetCompressedSize(payload.size());
    r.SetRelativeOffset(0);
    std::string out = EncodeLocalHeader(r) + payload;
    TEndCentral end;
    end.CentralOffset = out.size();
    std::string central = EncodeCentralHeader(r);
    out += central;
    end.CentralSize = central.size();
    end.TotalEntries = end.EntriesOnDisk = 1;
    end.SetComment(comment);
    out += end.Encode(out.size());
    return out;
}

}  // namespace

TEST(ZipCrypto, EncryptThenDecryptRestoresBytesAndDiffersFromPlain) {
    std::string plain = RandomBytes(1000, 7);
    std::string buf = plain;
    TZipCrypto enc("secret");
    enc.Encrypt(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
    EXPECT_NE(buf, plain);
    TZipCrypto dec("secret");
    dec.Decrypt(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
    EXPECT_EQ(buf, plain);
}

class HandMadeArchiveTest : public TempDirTest {};

TEST_F(HandMadeArchiveTest, EncodersAndCipherAreAcceptedByRealTools) {
    std::string path = tmp / "hand.zip";
    WriteFile(path, HandMadeArchive("dir/héllo.txt", "hello world\n", "pw", "a comment"));
    auto t = RunShell("unzip -P pw -t " + ShellQuote(path));
    EXPECT_EQ(t.exitCode, 0) << t.output;
    auto p =
        RunShell(SystemPython() + " -c " +
                 ShellQuote("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                            "i=z.infolist()[0]; print(i.filename, z.read(i, pwd=b'pw').decode(), "
                            "z.comment.decode(), sep='|')") +
                 " " + ShellQuote(path));
    EXPECT_EQ(p.exitCode, 0) << p.output;
    EXPECT_EQ(p.output, "dir/héllo.txt|hello world\n|a comment\n");
    auto wrong = RunShell("unzip -P wrong -t " + ShellQuote(path));
    EXPECT_NE(wrong.exitCode, 0);
}

// A name read from an archive is written back as the same bytes with bit 11 as it was, until the
// name is changed: then it is encoded afresh (UTF-8 with bit 11).
TEST(ZipRecords, StoredNameBytesLastUntilTheNameChanges) {
    const std::string utf8 = "dir/Gr\u00fc\u00dfe.txt";
    const std::string latin1 = "caf\xe9.txt";
    struct Case {
        const char* what;
        std::string stored;
        uint16_t flags;  // as read
        std::function<void(TZipHeaderInfo&)> change;
        std::string name;  // written
        uint16_t bit11;    // written
    };
    const std::vector<Case> cases{
        {"UTF-8 without the flag", utf8, 0, nullptr, utf8, 0},
        {"UTF-8 with the flag", utf8, kFlagUtf8, nullptr, utf8, kFlagUtf8},
        {"not UTF-8", latin1, 0, nullptr, latin1, 0},
        {"file renamed", utf8, 0, [](TZipHeaderInfo& r) { r.SetFileName("Stra\u00dfe.txt"); },
         "dir/Stra\u00dfe.txt", kFlagUtf8},
        {"folder renamed", utf8, 0, [](TZipHeaderInfo& r) { r.SetFolder("Ordner/"); },
         "Ordner/Gr\u00fc\u00dfe.txt", kFlagUtf8},
        {"full name set again", utf8, 0, [&](TZipHeaderInfo& r) { r.SetFullName(utf8); }, utf8,
         kFlagUtf8},
    };
    for (const Case& c : cases) {
        TZipHeaderInfo record;
        record.Flags = c.flags;
        record.SetFullName(c.stored);
        record.KeepStoredName(c.stored);
        if (c.change)
            c.change(record);
        TZipHeaderInfo copy;
        copy.Assign(record);
        for (const TZipHeaderInfo* r : {&record, &copy}) {
            uint16_t flags = c.flags;
            EXPECT_EQ(r->EncodedName(flags), c.name) << c.what;
            EXPECT_EQ(flags & kFlagUtf8, c.bit11) << c.what;
        }
    }
}

TEST(ZipRecords, SmallEntryHasNoZip64AndVersion20) {
    TZipHeaderInfo r;
    r.SetFullName("a/b.txt");
    r.SetCompressedSize(10);
    r.SetUncompressedSize(20);
    r.SetRelativeOffset(0xFFFFFFFEu);
    std::string local = EncodeLocalHeader(r);
    EXPECT_EQ(U16At(local, 4), 20);
    EXPECT_EQ(U16At(local, 28), 0);  // extra length
    std::string central = EncodeCentralHeader(r);
    EXPECT_EQ(U16At(central, 6), 20);
    EXPECT_EQ(U16At(central, 30), 0);
    EXPECT_EQ(U32At(central, 42), 0xFFFFFFFEu);
    EXPECT_EQ(U16At(central, 4), 0x002D);  // made by 4.5, host 0
}

TEST(ZipRecords, LargeEntryCarriesZip64InBothHeaders) {
    struct Case {
        uint64_t comp, uncomp, offset;
        uint16_t localData, centralData;
    };
    const Case cases[] = {
        {5ull << 30, 6ull << 30, 100, 16, 16},      // both sizes
        {0xFFFFFFFFull, 0xFFFFFFFFull, 0, 16, 16},  // all-ones goes to Zip64 as well
        {10, 20, 0x100000000ull, 8, 8},             // only the offset
        {0x100000010ull, 0xFFFFFFF0ull, 0, 8, 8},   // only the compressed size
    };
    for (const auto& c : cases) {
        TZipHeaderInfo r;
        r.SetFullName("big.bin");
        r.SetCompressedSize(c.comp);
        r.SetUncompressedSize(c.uncomp);
        r.SetRelativeOffset(c.offset);
        std::string local = EncodeLocalHeader(r);
        EXPECT_EQ(U16At(local, 4), 45);
        EXPECT_EQ(U16At(local, 28), 4 + c.localData);
        EXPECT_EQ(U16At(local, 30 + 7), kZip64ExtraId);
        EXPECT_EQ(U16At(local, 30 + 7 + 2), c.localData);
        std::string central = EncodeCentralHeader(r);
        EXPECT_EQ(U16At(central, 6), 45);
        EXPECT_EQ(U16At(central, 30), 4 + c.centralData);
        // Reading back through the Zip64 field yields the 64-bit values.
        TZipHeaderInfo back;
        std::string extra = central.substr(46 + 7, U16At(central, 30));
        ApplyZip64Extra(extra, back, U32At(central, 24) == kMarker32,
                        U32At(central, 20) == kMarker32, U32At(central, 42) == kMarker32, false);
        if (U32At(central, 24) == kMarker32) {
            EXPECT_EQ(back.UncompressedSize(), c.uncomp);
        }
        if (U32At(central, 20) == kMarker32) {
            EXPECT_EQ(back.CompressedSize(), c.comp);
        }
        if (U32At(central, 42) == kMarker32) {
            EXPECT_EQ(back.RelativeOffset(), c.offset);
        }
    }
}

TEST(ZipRecords, CarriedExtraFieldsKeepOrderWithoutOldZip64) {
    std::string extra;
    ByteWriter w(extra);
    w.U16(0x5455);
    w.U16(5);
    w.U8(1);
    w.U32(1234);  // extended timestamp
    w.U16(1);
    w.U16(8);
    w.U64(77);  // old Zip64 field
    w.U16(0x7875);
    w.U16(3);
    w.U8(1);
    w.U8(0);
    w.U8(0);  // unix uid/gid (short)
    std::string stripped = StripZip64Fields(extra);
    EXPECT_EQ(stripped.size(), 9u + 7u);
    EXPECT_EQ(U16At(stripped, 0), 0x5455);
    EXPECT_EQ(U16At(stripped, 9), 0x7875);
}

TEST(ZipRecords, EndRecordSwitchesToZip64ByCount) {
    TEndCentral end;
    end.TotalEntries = end.EntriesOnDisk = 65534;
    EXPECT_FALSE(end.NeedsZip64());
    EXPECT_EQ(end.Encode(0).size(), 22u);
    end.TotalEntries = end.EntriesOnDisk = 70000;
    ASSERT_TRUE(end.NeedsZip64());
    std::string bytes = end.Encode(1000);
    ASSERT_EQ(bytes.size(), 56u + 20u + 22u);
    EXPECT_EQ(U32At(bytes, 0), kZip64EndSignature);
    EXPECT_EQ(U32At(bytes, 56), kZip64LocatorSignature);
    EXPECT_EQ(U32At(bytes, 56 + 8), 1000u);  // offset of the Zip64 record
    EXPECT_EQ(U32At(bytes, 56 + 16), 1u);    // total disks
    EXPECT_EQ(U16At(bytes, 76 + 8), 0xFFFF);
    EXPECT_EQ(U16At(bytes, 76 + 10), 0xFFFF);
}

TEST(ZipRecords, CommentModifiedFlagComparesAsCStrings) {
    TEndCentral end;
    end.SetComment("");
    EXPECT_FALSE(end.Modified);
    end.SetComment(std::string("x\0y", 3));
    EXPECT_TRUE(end.Modified);
    end.Modified = false;
    end.SetComment(std::string("x\0z", 3));
    EXPECT_FALSE(end.Modified);
}

TEST(ZipRecords, SortedListOrdersRefusesDuplicatesAndFindsNames) {
    TSortedZip byName(TZipSortMode::ByName, true);
    for (const char* n : {"b/x.txt", "A/y.txt", "c.txt"}) {
        auto r = std::make_shared<TZipHeaderInfo>();
        r->SetFullName(n);
        byName.Add(r);
    }
    auto dup = std::make_shared<TZipHeaderInfo>();
    dup->SetFullName("c.txt");
    EXPECT_THROW(byName.Add(dup), EListError);
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName[0]->FullName(), "A/y.txt");
    EXPECT_EQ(byName[2]->FullName(), "c.txt");
    EXPECT_NE(byName.FindByName("b/x.txt"), nullptr);
    // Names that differ only in case are two files on POSIX: both kept, each found exactly.
    auto other = std::make_shared<TZipHeaderInfo>();
    other->SetFullName("C.TXT");
    EXPECT_NO_THROW(byName.Add(other));
    EXPECT_EQ(byName.FindByName("C.TXT"), other);
    EXPECT_EQ(byName.FindByName("B/X.TXT"), nullptr);
    byName.Clear();
    for (const char* n : {"b/x.txt", "A/y.txt", "c.txt"}) {
        auto r = std::make_shared<TZipHeaderInfo>();
        r->SetFullName(n);
        byName.Add(r);
    }
    try {
        (void)byName[5];
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Index 5 is out of range");
    }
}

// A run works over the list it was handed; whatever changes the directory meanwhile (a reload, a
// new sort order, entries added) changes the directory only.
TEST(ZipRecords, SharedListStaysAsItWasWhileTheListChanges) {
    auto names = [](const std::vector<TZipHeaderPtr>& items) {
        std::vector<std::string> out;
        for (const auto& r : items)
            out.push_back(r->FullName());
        return out;
    };
    auto record = [](const char* name) {
        auto r = std::make_shared<TZipHeaderInfo>();
        r->SetFullName(name);
        return r;
    };
    const std::vector<std::string> original{"b.txt", "a.txt"};
    const std::vector<std::pair<const char*, std::function<void(TSortedZip&)>>> changes{
        {"append", [&](TSortedZip& l) { l.Append(record("c.txt")); }},
        {"add", [&](TSortedZip& l) { l.Add(record("0.txt")); }},
        {"reserve", [](TSortedZip& l) { l.Reserve(1000); }},
        {"sort",
         [](TSortedZip& l) {
             l.SetSortMode(TZipSortMode::ByName);
             (void)l.Items();
         }},
        {"clear", [](TSortedZip& l) { l.Clear(); }},
    };
    for (const auto& [what, change] : changes) {
        TSortedZip list;
        for (const std::string& n : original)
            list.Append(record(n.c_str()));
        const auto shared = list.Shared();
        change(list);
        EXPECT_EQ(names(*shared), original) << what;
        if (std::string(what) == "reserve") {
            EXPECT_EQ(names(list.Items()), original);
        } else {
            EXPECT_NE(names(list.Items()), original) << what;
        }
    }
    // Without a shared copy outstanding, the list is changed in place.
    TSortedZip list;
    list.Append(record("a.txt"));
    const std::vector<TZipHeaderPtr>* before = &list.Items();
    list.Append(record("b.txt"));
    EXPECT_EQ(&list.Items(), before);
}

TEST(ZipRecords, NameIndexKeepsEveryNameThroughGrowthAndMatchesJoinedNames) {
    // Thousands of names force the table to grow many times; names that are prefixes of one
    // another, share every byte but the split between folder and name, or differ in case only
    // must each stay apart, and the first record of a name must stay the one found.
    TSortedZip list(TZipSortMode::ByNone);
    std::vector<TZipHeaderPtr> records;
    std::vector<std::string> names;
    for (int i = 0; i < 6000; ++i) {
        std::string name = "d";
        name += std::to_string(i % 37);
        name += i % 5 == 0 ? "/Sub/file" : "/file";
        name += std::to_string(i);
        name += i % 3 == 0 ? "" : ".txt";
        names.push_back(name);
    }
    for (const char* extra : {"ab/c", "a/bc", "abc", "A/BC", "d1/file1.txt/", "d1/"})
        names.push_back(extra);
    for (const std::string& name : names) {
        auto r = std::make_shared<TZipHeaderInfo>();
        r->SetFullName(name);
        records.push_back(r);
        list.Append(r);
        if (records.size() == 10) {
            ASSERT_NE(list.FindByName(names[3]), nullptr);  // indexes from here on as it grows
        }
    }
    auto again = std::make_shared<TZipHeaderInfo>();
    again->SetFullName(names[4321]);
    list.Append(again);  // a second record of a name: the first stays the one found
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(list.FindByName(names[i]), records[i]) << names[i];
        ASSERT_EQ(list.FindByName(records[i]->Folder(), records[i]->FileName()), records[i]);
    }
    for (const char* missing : {"", "ab", "a/b", "d1/file1", "D1/FILE1.TXT", "d1/file1.txt/x"})
        EXPECT_EQ(list.FindByName(missing), nullptr) << missing;
    // Name order compares folder and name as one text, ignoring ASCII case.
    for (size_t i = 0; i + 1 < names.size(); i += 97) {
        const auto& a = *records[i];
        const auto& b = *records[names.size() - 1 - i];
        const int joined = tarvelo::util::CompareTextAscii(a.FullName(), b.FullName());
        const int split =
            TNameIndex::CompareNames(a.Folder(), a.FileName(), b.Folder(), b.FileName());
        EXPECT_EQ((joined > 0) - (joined < 0), (split > 0) - (split < 0)) << a.FullName();
    }
    EXPECT_EQ(TNameIndex::FoldedHash("A/", "BC"), TNameIndex::FoldedHash("a/b", "c"));
}

TEST(DosTime, RoundTripHasTwoSecondGrainAndClampsOldDates) {
    int64_t t = 1700000001;  // odd second
    EXPECT_EQ(DosDateTimeToUnix(UnixToDosDateTime(t)), t - 1);
    EXPECT_EQ(UnixToDosDateTime(0), (1u << 5 | 1u) << 16);
    // Month 0, day 0, hour 31 are clamped.
    uint32_t bad = ((10u << 9) | (0u << 5) | 0u) << 16 | (31u << 11);
    EXPECT_EQ(ClampDosDateTime(bad), (((10u << 9) | (1u << 5) | 1u) << 16) | (23u << 11));
}

class DirectoryLoadTest : public TempDirTest {};

TEST_F(DirectoryLoadTest, LoadsArchivesOfRealTools) {
    WriteFile(tmp / "src/a.txt", "alpha");
    WriteFile(tmp / "src/sub/b b.txt", std::string(5000, 'b'));
    std::string zipPath = tmp / "info.zip";
    WriteFile(tmp / "comment.txt", "the comment\n");
    auto r = RunShell("cd " + ShellQuote(tmp / "src") + " && zip -q -r -z " + ShellQuote(zipPath) +
                      " . < " + ShellQuote(tmp / "comment.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // A writer keeps the extra fields to write them again; a reader has no use for them.
    TZipWriter writer;
    TZipReader reader;
    for (TZipReader* loader : {static_cast<TZipReader*>(&writer), &reader}) {
        loader->SetZipName(zipPath);
        loader->LoadDirectory();
        ASSERT_EQ(loader->EntryCount(), 3);  // a.txt, sub/, sub/b b.txt
        EXPECT_EQ(loader->ArchiveComment(), "the comment");
        bool sawB = false;
        for (int i = 0; i < loader->EntryCount(); ++i) {
            if (loader->EntryName(i) == "sub/b b.txt") {
                sawB = true;
                EXPECT_EQ(loader->Entry(i).UncompressedSize(), 5000u);
                // Info-ZIP's UT/ux
                EXPECT_EQ(loader->Entry(i).CarriedCentralExtra().empty(), loader == &reader);
            }
        }
        EXPECT_TRUE(sawB);
    }
}

TEST_F(DirectoryLoadTest, RecordsOutliveTheReaderThatLoadedThem) {
    // Records share the blocks of their load: one kept after the reader and every other record
    // are gone must still be whole (the sanitizer build checks every byte read here).
    WriteFile(tmp / "src/a.txt", "alpha");
    WriteFile(tmp / "src/folder with a long name/b.txt", "beta");
    std::string zipPath = tmp / "two.zip";
    auto r =
        RunShell("cd " + ShellQuote(tmp / "src") + " && zip -q -r " + ShellQuote(zipPath) + " .");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    TZipHeaderPtr kept;
    {
        TZipReader reader;
        reader.SetZipName(zipPath);
        reader.LoadDirectory();
        for (const TZipHeaderPtr& record : reader.Directory().Items()) {
            if (record->FileName() == "b.txt")
                kept = record;
        }
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->FullName(), "folder with a long name/b.txt");
    EXPECT_EQ(kept->UncompressedSize(), 4u);
}

TEST_F(DirectoryLoadTest, EmptyFileNonZipAndDamagedDirectory) {
    WriteFile(tmp / "empty.zip", "");
    TZipReader reader;
    reader.SetZipName(tmp / "empty.zip");
    reader.LoadDirectory();
    EXPECT_EQ(reader.EntryCount(), 0);

    WriteFile(tmp / "text.zip", std::string(1000, 'x'));
    reader.SetZipName(tmp / "text.zip");
    EXPECT_NO_THROW(reader.LoadDirectory());  // incomplete, no handler: swallowed
    EXPECT_EQ(reader.EntryCount(), 0);
    reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
    reader.OnInCompleteZip = [](TZipReader&, TIncompleteZipMode&) {};
    EXPECT_THROW(reader.LoadDirectory(), ENotAZipFile);

    // A central directory pointing at garbage is rebuilt from the local headers.
    std::string good = HandMadeArchive("x.txt", "data", "", "");
    std::string damaged = good;
    size_t centralAt = good.find("PK\x01\x02");
    damaged[centralAt + 1] = 'X';
    WriteFile(tmp / "damaged.zip", damaged);
    TZipReader r2;
    r2.SetZipName(tmp / "damaged.zip");
    r2.LoadDirectory();
    ASSERT_EQ(r2.EntryCount(), 1);
    EXPECT_EQ(r2.EntryName(0), "x.txt");
    EXPECT_EQ(r2.Entry(0).CompressedSize(), 4u);
}

TEST_F(DirectoryLoadTest, LongCommentIsFoundAndFurtherRecordIsNot) {
    std::string withMax = HandMadeArchive("x.txt", "data", "", std::string(65535, 'c'));
    WriteFile(tmp / "max.zip", withMax);
    TZipReader reader;
    reader.SetZipName(tmp / "max.zip");
    reader.LoadDirectory();
    EXPECT_EQ(reader.EntryCount(), 1);
    // One byte more after the comment puts the end record out of reach.
    WriteFile(tmp / "far.zip", withMax + "!");
    reader.SetZipName(tmp / "far.zip");
    reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
    reader.OnInCompleteZip = [](TZipReader&, TIncompleteZipMode&) {};
    EXPECT_THROW(reader.LoadDirectory(), ENotAZipFile);
}

// A directory of megabytes is read piece by piece: records of every length, the longest possible
// among them, must come out whole wherever the pieces are cut.
TEST_F(DirectoryLoadTest, DirectoryLargerThanOneReadKeepsEveryRecordWhole) {
    WriteFile(tmp / "make.py", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(3000):
        info = zipfile.ZipInfo("d/" + "n" * (i % 200) + str(i))
        info.comment = b"c" * (65535 if i in (700, 1500, 1501) else (i * 37) % 1000)
        z.writestr(info, str(i) * (i % 5))
)");
    const std::string archive = tmp / "large-directory.zip";
    auto made =
        RunShell(SystemPython() + " " + ShellQuote(tmp / "make.py") + " " + ShellQuote(archive));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    TZipReader reader;
    reader.SetZipName(archive);
    reader.LoadDirectory();
    ASSERT_EQ(reader.EntryCount(), 3000);
    int wrong = 0;
    for (int i = 0; i < 3000; ++i) {
        const size_t commentLength = (i == 700 || i == 1500 || i == 1501) ? 65535 : (i * 37) % 1000;
        if (reader.EntryName(i) != "d/" + std::string(i % 200, 'n') + std::to_string(i) ||
            reader.EntryComment(i) != std::string(commentLength, 'c') ||
            reader.Entry(i).UncompressedSize() != std::to_string(i).size() * (i % 5)) {
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(reader.TestArchive());
}

// Records that outgrow the region set aside for them go on in blocks: none overlaps another,
// each stays where it was put, and all are destroyed with the last of them (their names are too
// long to be kept inside the record, so the leak check of the checked build sees any record left
// undestroyed).
TEST(ZipRecords, ArenaGoesOnPastItsRegion) {
    auto arena = std::make_shared<TRecordArena>(1000);
    std::vector<std::shared_ptr<TZipHeaderInfo>> made;
    // The region is rounded up to whole large pages: enough records to fill it and more.
    const size_t count = (size_t{2} << 20) / sizeof(TZipHeaderInfo) + 500;
    for (size_t i = 0; i < count; ++i) {
        made.push_back(TRecordArena::Make(arena));
        made.back()->SetFullName("a folder with a long name/a file name " + std::to_string(i));
        made.back()->CRC32 = static_cast<uint32_t>(i);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(made.back().get()) % alignof(TZipHeaderInfo), 0u);
    }
    std::vector<const TZipHeaderInfo*> places;
    for (const auto& r : made)
        places.push_back(r.get());
    std::sort(places.begin(), places.end());
    for (size_t i = 1; i < places.size(); ++i)
        ASSERT_GE(
            reinterpret_cast<uintptr_t>(places[i]) - reinterpret_cast<uintptr_t>(places[i - 1]),
            sizeof(TZipHeaderInfo));
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(made[i]->CRC32, i);
        ASSERT_EQ(made[i]->FullName(),
                  "a folder with a long name/a file name " + std::to_string(i));
    }
    arena.reset();
    made.resize(10);  // the arena lives on with the records that are left
    EXPECT_EQ(made[9]->FileName(), "a file name 9");
}
