// The writer's one file filter on real files: every reason to leave a file out, which wins when
// several apply, and when a file replaces the archive's entry.
#include "zip/file_filter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "support/test_support.h"
#include "zip/dos_time.h"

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

// Updating and freshening replace an entry only with a newer file, at the two-second MS-DOS
// resolution of the entry's stamp; replacing always does.
TEST(FileFilterDates, WhenAFileReplacesTheArchivesEntry) {
    const int64_t t = 1700000000;  // an even second: the start of an MS-DOS two-second step
    const uint32_t entry = UnixToDosDateTime(t);
    struct Case {
        int64_t fileTime;
        bool replaceAlways;
        bool replaces;
    };
    const Case cases[] = {
        {t + 2, false, true},  {t + 60, false, true}, {t, false, false},
        {t + 1, false, false},  // within the entry's step: the same file
        {t - 2, false, false}, {t - 2, true, true},   {t, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileTime - t) + (c.replaceAlways ? " replacing" : ""));
        TFileFilter filter;
        filter.ReplaceAlways = c.replaceAlways;
        EXPECT_EQ(filter.ReplacesEntry(c.fileTime, entry), c.replaces);
    }
}

}  // namespace
}  // namespace tarvelo::zip
