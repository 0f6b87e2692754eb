// The writer's one file filter on real files: every reason to leave a file out, which wins when
// several apply, and when a file replaces the archive's entry.
#include "zip/select/file_filter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "support/test_support.h"
#include "zip/format/dos_time.h"

namespace tarvelo::zip {
namespace {

using test::WriteFile;

class FileFilterTest : public test::TempDirTest {
  protected:
    FileFilterTest() {
        WriteFile(tmp / "src/a.txt", "a");
        WriteFile(tmp / "src/b.log", "b");
        WriteFile(tmp / "src/.hidden", "h");
        WriteFile(tmp / "src/sub/c.txt", "c");
        WriteFile(tmp / "src/old.txt", "archived already");
        WriteFile(tmp / "src/out.zip", "the archive");
        WriteFile(tmp / "other/out.zip", "another file of the archive's name");
        mkfifo((tmp / "src/pipe").c_str(), 0600);
        symlink((tmp / "src/no-such-target").c_str(), (tmp / "src/dangling").c_str());
        archiveBitKept = platform::ClearArchiveAttribute(tmp / "src/old.txt") &&
                         !platform::IsArchiveAttributeSet(tmp / "src/old.txt");
    }

    TFileVerdict Decide(const TFileFilter& filter, const std::string& relative) {
        const std::string path = tmp / relative;
        const std::optional<platform::FileInfo> info = platform::GetFileInfo(path);
        return filter.Decide(path, info ? &*info : nullptr);
    }

    bool archiveBitKept = false;
};

TEST_F(FileFilterTest, EachReasonToLeaveAFileOut) {
    // The filter of an update of src/out.zip that freshens, keeps only files with the archive
    // attribute set and excludes *.log and everything below sub/.
    TFileFilter filter;
    filter.ExcludeList = {"*.LOG", "*/sub/*"};
    filter.SearchAttributes = 0x3F & ~platform::faHidden;
    filter.SkipIfArchiveBitNotSet = true;
    filter.ArchivePath = tmp / "src/out.zip";
    filter.InArchive = [&](const std::string& path) { return path != tmp / "src/new.txt"; };
    WriteFile(tmp / "src/new.txt", "not in the archive yet");

    struct Case {
        const char* file;
        TFileVerdict verdict;
    };
    const Case cases[] = {
        {"src/a.txt", TFileVerdict::Take},
        {"src/b.log", TFileVerdict::Excluded},  // masks ignore letter case
        {"src/sub/c.txt", TFileVerdict::Excluded},
        {"src/missing.txt", TFileVerdict::NotFound},
        {"src/sub", TFileVerdict::NotFound},  // a folder is no file
        {"src/.hidden", TFileVerdict::NotFound},
        {"src/pipe", TFileVerdict::Special},
        {"src/dangling", TFileVerdict::DanglingLink},  // nothing to read behind it
        {"src/out.zip", TFileVerdict::TheArchive},
        {"other/out.zip", TFileVerdict::Take},  // the same name elsewhere is another file
        {"src/../src/out.zip", TFileVerdict::TheArchive},
        {"src/old.txt", archiveBitKept ? TFileVerdict::ArchiveBitNotSet : TFileVerdict::Take},
        {"src/new.txt", TFileVerdict::NotInArchive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Decide(filter, c.file), c.verdict);
    }
}

TEST_F(FileFilterTest, AnEmptyFilterTakesEveryFileAndFirstReasonWins) {
    TFileFilter everything;
    for (const char* file : {"src/a.txt", "src/b.log", "src/.hidden", "src/out.zip"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Decide(everything, file), TFileVerdict::Take);
    }
    EXPECT_EQ(Decide(everything, "src/pipe"), TFileVerdict::Special);

    // An excluded file is reported as excluded even when it is missing or special: exclusion is
    // decided on the name alone, before anything is read from the disk.
    TFileFilter excluding;
    excluding.ExcludeList = {"pipe", "gone.*"};
    excluding.SearchAttributes = 0;
    EXPECT_EQ(Decide(excluding, "src/pipe"), TFileVerdict::Excluded);
    EXPECT_EQ(Decide(excluding, "src/gone.txt"), TFileVerdict::Excluded);
    EXPECT_EQ(Decide(excluding, "src/.hidden"), TFileVerdict::NotFound);
}

// Updating and freshening replace an entry whenever the file differs from it in size or time,
// older as well as newer, at the resolution the entry stores its time in; replacing always does.
TEST(FileFilterDates, WhenAFileReplacesTheArchivesEntry) {
    const int64_t t = 1700000000;  // an even second: the start of an MS-DOS two-second step
    enum Stored { Dos, Seconds, Ntfs };
    struct Case {
        const char* what;
        Stored stored;
        int64_t fileSeconds;  // after t
        int32_t fileNs;
        uint64_t fileSize;  // the entry holds 10 bytes
        bool replaceAlways;
        bool replaces;
    };
    const Case cases[] = {
        {"same DOS step", Dos, 0, 0, 10, false, false},
        {"within the DOS step: cannot be told apart", Dos, 1, 500000000, 10, false, false},
        {"next DOS step", Dos, 2, 0, 10, false, true},
        {"older by one DOS step", Dos, -2, 0, 10, false, true},
        {"other size, same DOS time", Dos, 0, 0, 11, false, true},
        {"same second", Seconds, 0, 999999999, 10, false, false},
        {"next second", Seconds, 1, 0, 10, false, true},
        {"a second older", Seconds, -1, 999999999, 10, false, true},
        {"same 100 ns", Ntfs, 0, 123456789, 10, false, false},
        {"100 ns later", Ntfs, 0, 123456889, 10, false, true},
        {"a microsecond older", Ntfs, 0, 123455789, 10, false, true},
        {"same time, other size", Ntfs, 0, 123456700, 9, false, true},
        {"unchanged, but replacing", Ntfs, 0, 123456700, 10, true, true},
        {"older, replacing", Dos, -60, 0, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZipHeaderInfo entry;
        entry.SetUncompressedSize(10);
        entry.ModDateTime = UnixToDosDateTime(t);
        if (c.stored == Seconds) {
            entry.ExactTime = t * 1000000000;
            entry.ExactTimeStep = 1000000000;
        } else if (c.stored == Ntfs) {
            entry.SetExactTime(t, 123456789);
            EXPECT_EQ(entry.ExactTime, t * 1000000000 + 123456700);
        }
        TFileFilter filter;
        filter.ReplaceAlways = c.replaceAlways;
        const TFileStamp file{c.fileSize, t + c.fileSeconds, c.fileNs, false};
        EXPECT_EQ(filter.ReplacesEntry(file, entry), c.replaces);
    }
}

// A folder entry has no content: its time replaces it only when known and different.
TEST(FileFilterDates, FolderEntriesFollowTheirTimeOnlyWhenItIsKnown) {
    TZipHeaderInfo folder;
    folder.SetExactTime(1700000000, 0);
    TFileFilter filter;
    EXPECT_FALSE(filter.ReplacesEntry(TFileStamp{0, 0, 0, true}, folder));
    EXPECT_FALSE(filter.ReplacesEntry(TFileStamp{0, 1700000000, 0, true}, folder));
    EXPECT_TRUE(filter.ReplacesEntry(TFileStamp{0, 1700000100, 0, true}, folder));
}

}  // namespace
}  // namespace tarvelo::zip
