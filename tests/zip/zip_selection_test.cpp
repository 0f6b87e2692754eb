// File selection and stored names: masks, walks, filters, archive bits and name rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/platform.h"
#include "support/test_support.h"
#include "zip/format/stored_name.h"
#include "zip/format/zip_exceptions.h"
#include "zip/read/zip_reader.h"
#include "zip/select/zip_mask.h"
#include "zip/write/zip_writer.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;
namespace platform = tarvelo::platform;

// Checks which files a TZipWriter run picks and what names it stores them under. The first two
// tests feed tables straight to MatchMask and MakeStoredName. The others use the SelectionTest
// fixture, whose SetUp builds a small source tree. Most of them call its Select, which zips a list
// of items, reads the archive back and returns the sorted entry names. Tests that need a fixed
// archive path or a failing run call Zip themselves. Handlers on the writer collect the files that
// were missing, skipped or excluded.
TEST(ZipMask, MatchesStarsSetsRangesAndNegation) {
    struct Case {
        const char* mask;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*", "anything/at all", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*/skip/*", "/x/skip/y/z.c", true},
        {"file<0-9>.log", "file7.log", true},
        {"file<0-9>.log", "fileX.log", false},
        {"<abc>*", "Bravo", true},
        {"<!abc>*", "bravo", false},
        {"<^abc>*", "delta", true},
        {"<ab", "a", false},  // unclosed set matches nothing
        {"*.", "readme.", true},
        {"*.", "readme.txt", false},
        {"*a*b*c", "xxaxxbxxbxc", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchMask(c.mask, c.text), c.match) << c.mask << " vs " << c.text;
    }
}

TEST(StoredName, FolderRulesForEveryOption) {
    struct Case {
        bool storePaths, relative, volumes;
        std::vector<std::string> list;
        const char* path;
        const char* folder;
        const char* name;
    };
    // With prefixes on, "/data/docs/sub/b.txt" less "/data/docs/" leaves "sub/" and "b.txt". When
    // no prefix fits, as for "/other/c.txt", the whole path stays and only its leading slash goes.
    // A path ending in a slash is a folder and gets an empty name.
    const Case cases[] = {
        {false, false, false, {}, "/data/docs/a.txt", "", "a.txt"},
        {true, false, false, {}, "/data/docs/a.txt", "data/docs/", "a.txt"},
        {true, true, false, {"/data/docs/"}, "/data/docs/a.txt", "", "a.txt"},
        {true, true, false, {"/data/docs/"}, "/data/docs/sub/b.txt", "sub/", "b.txt"},
        {true, true, false, {"/data/docs/"}, "/data/docs/sub/", "sub/", ""},
        {true, true, false, {"/data/docs/"}, "/other/c.txt", "other/", "c.txt"},
        // Folder names are case-sensitive: another letter case is another folder.
        {true, true, false, {"/DATA/Docs/"}, "/data/docs/sub/b.txt", "data/docs/sub/", "b.txt"},
        // An entry without a trailing delimiter leaves one, removed unless volumes are kept.
        {true, true, false, {"/data/docs"}, "/data/docs/sub/b.txt", "sub/", "b.txt"},
        {true, true, true, {"/data/docs"}, "/data/docs/sub/b.txt", "/sub/", "b.txt"},
        {true, false, true, {}, "/data/a.txt", "/data/", "a.txt"},
    };
    for (const Case& c : cases) {
        TStoredNameOptions o;
        o.storePaths = c.storePaths;
        o.relativePaths = c.relative;
        o.storeVolumes = c.volumes;
        o.relativePathList = c.list;
        std::string folder, name;
        MakeStoredName(c.path, o, folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
    // The matching name is the stored name, letter case kept, whatever prefix list is used.
    TStoredNameOptions o;
    o.storePaths = o.relativePaths = true;
    o.rootDir = "/data/docs/";
    o.relativePathList = {"/data/docs/"};
    EXPECT_EQ(MatchingName("/data/docs/Sub/B.txt", o), "Sub/B.txt");
    // The prefix "/" takes off just the leading slash, although rootDir would cover more: rootDir
    // does not shorten the name here.
    o.relativePathList = {"/"};
    EXPECT_EQ(MatchingName("/data/docs/Sub/B.txt", o), "data/docs/Sub/B.txt");
    o.relativePaths = false;
    EXPECT_EQ(MatchingName("/data/docs/Sub/B.txt", o), "data/docs/Sub/B.txt");
}

namespace {

class SelectionTest : public TempDirTest {
  protected:
    void SetUp() override {
        root = tmp / "root";
        WriteFile(root + "/a.txt", "a");
        WriteFile(root + "/README", "no extension");
        WriteFile(root + "/.hidden", "hidden file");
        // The file's own name is not hidden, only its folder, so this shows whether the walk
        // enters hidden folders.
        WriteFile(root + "/.cache/in-hidden.txt", "in a hidden folder");
        WriteFile(root + "/ro.txt", "read-only");
        // The mode is set after the content is written, since a file without write permission
        // could not normally be filled afterwards. It stays readable, so it can still be zipped.
        chmod((root + "/ro.txt").c_str(), 0444);
        WriteFile(root + "/skip/x.c", "skipped");
        WriteFile(root + "/src/skip/deep/y.c", "skipped too");
        WriteFile(root + "/src/main.c", "main");
        // Both keep.txt files share a bare name and differ only by folder, so they collide when
        // folders are not stored.
        WriteFile(root + "/lib/one/x/keep.txt", "one");
        WriteFile(root + "/lib/two/x/keep.txt", "two");
        WriteFile(root + "/lib/two/y/other.txt", "other");
    }

    // Names stored by a run with `items`, sorted.
    std::vector<std::string> Select(TZipWriter& w, std::vector<std::string> items) {
        // A new number for each run means a run never updates an earlier run's archive. The
        // archive lies beside root, not in it, so masks on root cannot find it.
        std::string archive = tmp / ("sel" + std::to_string(++runs) + ".zip");
        w.SetZipName(archive);
        // A root chosen by the test is kept; otherwise the fixture's tree is used.
        if (w.RootDir().empty())
            w.SetRootDir(root);
        w.FilesList = std::move(items);
        w.Zip();
        TZipReader r;
        r.SetZipName(archive);
        r.LoadDirectory();
        std::vector<std::string> names;
        for (int i = 0; i < r.EntryCount(); ++i)
            names.push_back(r.EntryName(i));
        // Sorting makes the result independent of walk order. It compares bytes, so expected lists
        // put ".hidden" before "README" and "README" before "a.txt".
        std::sort(names.begin(), names.end());
        return names;
    }

    // Has no trailing slash, so tests add one when they use it as a prefix to strip.
    std::string root;
    int runs = 0;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(SelectionTest, MasksAndPrefixesChooseFiles) {
    TZipWriter w;
    w.SetStorePaths(true);
    w.SetRelativePaths(false);
    w.RelativePathList = {root + "/"};
    w.SetRelativePaths(true);
    // Assigned again after the switch, so the runs below see this list whatever SetRelativePaths
    // does to it.
    w.RelativePathList = {root + "/"};
    // The prefix of an item decides over this setting: ">*.c" below still descends, and "|" items
    // stay in one folder even in tests that leave Recurse alone.
    w.Recurse = false;
    EXPECT_EQ(Select(w, {"|*.*"}), (Names{"README", "a.txt", "ro.txt"}));
    EXPECT_EQ(Select(w, {"|*"}), (Names{"README", "a.txt", "ro.txt"}));
    // README has no dot, yet "*." picks it, and so does "*.*" above: a name without an extension
    // counts as ending in a dot.
    EXPECT_EQ(Select(w, {"|*."}), (Names{"README"}));
    EXPECT_EQ(Select(w, {">*.c"}), (Names{"skip/x.c", "src/main.c", "src/skip/deep/y.c"}));
    // A folder is taken literally: "*" in it names a folder called "*", not a pattern.
    std::vector<std::string> missing;
    w.OnNoSuchFile = [&](TZipWriter&, const std::string& n) { missing.push_back(n); };
    EXPECT_EQ(Select(w, {"|" + root + "/lib/*/x/*.txt"}), Names{});
    // A mask that finds nothing is reported as it was written, with its "|" in front.
    EXPECT_EQ(missing, Names{"|" + root + "/lib/*/x/*.txt"});
    WriteFile(root + "/lib/*/x/star.txt", "a folder named *");
    EXPECT_EQ(Select(w, {"|" + root + "/lib/*/x/*.txt"}), (Names{"lib/*/x/star.txt"}));
    // A missing plain name does not stop the run; a.txt is still stored.
    EXPECT_EQ(Select(w, {"a.txt", "missing.txt"}), (Names{"a.txt"}));
}

TEST_F(SelectionTest, HiddenFilesNeedIncludeHiddenAndReadOnlyIsAlwaysTaken) {
    TZipWriter w;
    w.SetIncludeReadOnlyFiles(false);
    // Only the low six bits are compared: bits 3 to 5 are set, bits 0 to 2 clear. The list below
    // still holds ro.txt, so turning the option off does not drop read-only files.
    EXPECT_EQ(w.SearchAttributes() & 0x3F, 0x38u);
    std::vector<std::string> missing;
    w.OnNoSuchFile = [&](TZipWriter&, const std::string& n) { missing.push_back(n); };
    // Without stored folders the second keep.txt is a duplicate and left out.
    EXPECT_EQ(Select(w, {">*.*", ".hidden"}), (Names{"README", "a.txt", "keep.txt", "main.c",
                                                     "other.txt", "ro.txt", "x.c", "y.c"}));
    // Naming a hidden file outright does not override the option: it is reported as missing, with
    // the root folder put before its name.
    EXPECT_EQ(missing, Names{root + "/.hidden"});
    TZipWriter h;
    h.SetIncludeHiddenFiles(true);
    h.SetStorePaths(true);
    h.SetRelativePaths(true);
    // With folders stored, both keep.txt entries survive, unlike in the run above.
    Names withHidden = Select(h, {">*.txt", ".hidden"});
    EXPECT_EQ(withHidden, (Names{".cache/in-hidden.txt", ".hidden", "a.txt", "lib/one/x/keep.txt",
                                 "lib/two/x/keep.txt", "lib/two/y/other.txt", "ro.txt"}));
}

TEST_F(SelectionTest, ExcludeMasksDropFilesButTheWalkStillEntersFolders) {
    TZipWriter w;
    // SetStorePaths is not called, yet "src/main.c" is expected with its folder: relative paths
    // are enough to store folders.
    w.SetRelativePaths(true);
    // The stored name "skip/x.c" has no slash before "skip", but the file must be dropped all the
    // same. "*.TXT" removes the lower-case .txt files because masks ignore case.
    w.ExcludeList = {"*/skip/*", "*.TXT"};
    std::vector<std::string> recursed, excluded;
    w.OnRecursingFile = [&](TZipWriter&, const std::string& n) { recursed.push_back(n); };
    w.OnSkippingFile = [&](TZipReader&, TSkipReason r, const std::string& n, int, bool&) {
        if (r == TSkipReason::srExcludeList)
            excluded.push_back(n);
    };
    EXPECT_EQ(Select(w, {"*.*"}), (Names{"README", "src/main.c"}));
    // The same file must appear in both lists, by full path: the walk reaches it and the mask then
    // drops that one file, so the folder is not pruned.
    EXPECT_NE(std::find(recursed.begin(), recursed.end(), root + "/src/skip/deep/y.c"),
              recursed.end());
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), root + "/src/skip/deep/y.c"),
              excluded.end());
}

TEST_F(SelectionTest, SourceFoldersWithWildcardCharactersAreTakenLiterally) {
    // Each folder has a sibling that its name would match as a pattern.
    struct Case {
        const char* folder;
        const char* sibling;
    };
    // Read as a pattern, "q?x" would also take "qzx" and "*" would take "other". "|" is tried
    // because it is a prefix mark at the start of an item.
    for (const Case& c : {Case{"q?x", "qzx"}, Case{"a<b>", "ab"}, Case{"*", "other"},
                          Case{"|", "bar"}, Case{"[x]", "x"}}) {
        SCOPED_TRACE(c.folder);
        // Each round gets its own base folder, so folders from earlier rounds cannot be picked up
        // by mistake.
        const std::string base = tmp / ("lit" + std::to_string(++runs));
        WriteFile(base + "/" + c.folder + "/own.txt", "own");
        WriteFile(base + "/" + c.folder + "/deep/own2.txt", "own too");
        WriteFile(base + "/" + c.sibling + "/wrong.txt", "sibling");
        TZipWriter w;
        w.SetRootDir(base + "/" + c.folder);
        w.SetRelativePaths(true);
        EXPECT_EQ(Select(w, {"*.*"}), (Names{"deep/own2.txt", "own.txt"}));
        // A plain file given with such a folder is a file, not a pattern.
        TZipWriter p;
        p.SetRootDir(base);
        // No folders are stored here, so the bare name is expected even though the item is a full
        // path.
        EXPECT_EQ(Select(p, {base + "/" + c.folder + "/own.txt"}), (Names{"own.txt"}));
    }
}

TEST_F(SelectionTest, NamesDifferingOnlyInCaseAreTwoFilesButMasksIgnoreCase) {
    // Needs a file system that tells letter case apart; elsewhere the second write would replace
    // the first file.
    WriteFile(root + "/Notes.TXT", "upper");
    WriteFile(root + "/notes.txt", "lower");
    TZipWriter w;
    std::vector<std::string> skipped;
    w.OnSkippingFile = [&](TZipReader&, TSkipReason r, const std::string& n, int, bool&) {
        if (r == TSkipReason::srNoOverwrite)
            skipped.push_back(n);
    };
    EXPECT_EQ(Select(w, {"|notes.*"}), (Names{"Notes.TXT", "notes.txt"}));
    // The mask finds both notes files again after they were named, so each is skipped once as a
    // duplicate, while a.txt and ro.txt are new.
    EXPECT_EQ(Select(w, {"Notes.TXT", "notes.txt", "|*.TXT"}),
              (Names{"Notes.TXT", "a.txt", "notes.txt", "ro.txt"}));
    // The same file named twice is still one entry.
    std::sort(skipped.begin(), skipped.end());
    // The list gathers skips from both runs, so exactly two names also proves that the first run
    // skipped nothing.
    EXPECT_EQ(skipped, (Names{root + "/Notes.TXT", root + "/notes.txt"}));
}

TEST_F(SelectionTest, FreshenOnlyUpdatesFilesAlreadyInTheArchive) {
    TZipWriter w;
    w.SetRootDir(root);
    std::string archive = tmp / "fresh.zip";
    w.SetZipName(archive);
    w.FilesList = {"a.txt"};
    ASSERT_EQ(w.Zip(), 1);
    // Moves the file's time well past the one just stored, so that freshening sees a newer file
    // and has something to update.
    platform::SetFileTime(root + "/a.txt", 2000000000);
    TZipWriter f;
    f.SetZipName(archive);
    f.SetRootDir(root);
    f.ZipAction = TZipAction::zaFreshen;
    f.FilesList = {"a.txt", "README"};
    std::vector<std::string> skipped;
    f.OnSkippingFile = [&](TZipReader&, TSkipReason r, const std::string& n, int, bool&) {
        if (r == TSkipReason::srNoFileToFreshen)
            skipped.push_back(n);
    };
    // Only a.txt counts. README exists on disk but has no entry to freshen, so it is skipped and
    // not added.
    EXPECT_EQ(f.Zip(), 1);
    EXPECT_EQ(skipped, Names{root + "/README"});
}

// The archive lies in the folder it is made from: neither a pattern nor its own name puts it
// into itself, and the archive another tool then reads holds the sources only.
TEST_F(SelectionTest, TheArchiveIsNeverTakenIntoItself) {
    const std::string archive = root + "/self.zip";
    // The first list could reach the archive through a mask, the second names it outright.
    for (const Names& items : {Names{"|*.*"}, Names{"self.zip", "a.txt"}}) {
        SCOPED_TRACE(items.front());
        // Clears the archive left by the previous list, so that run 0 creates it and run 1 finds
        // it already lying among the sources.
        std::filesystem::remove(archive);
        for (int run = 0; run < 2; ++run) {  // a new archive, then an update of it
            TZipWriter w;
            w.SetZipName(archive);
            w.SetRootDir(root);
            w.FilesList = items;
            w.Zip();
        }
        const CommandResult listing = RunShell(
            ShellQuote(SystemPython()) +
            " -c 'import sys, zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
            ShellQuote(archive));
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        // One item means the mask list, two the named one. A name stored twice by the update would
        // show up twice here.
        EXPECT_EQ(listing.output,
                  items.size() == 1 ? "['README', 'a.txt', 'ro.txt']\n" : "['a.txt']\n");
    }
}

TEST_F(SelectionTest, ArchiveBitIsClearedAfterSuccessAndSelectsChangedFilesOnly) {
    if (!platform::ArchiveAttributeSupported(root))
        GTEST_SKIP() << "no user extended attributes";
    TZipWriter w;
    w.ResetArchiveBitOnZip = true;
    w.SkipIfArchiveBitNotSet = true;
    // Freshly written files carry the mark, so the first run takes both and then clears it.
    EXPECT_EQ(Select(w, {"|*.txt"}), (Names{"a.txt", "ro.txt"}));
    EXPECT_FALSE(platform::IsArchiveAttributeSet(root + "/a.txt"));
    // Nothing has changed since, so the same mask selects no file.
    EXPECT_EQ(Select(w, {"|*.txt"}), Names{});
    WriteFile(root + "/a.txt", "changed");
    EXPECT_EQ(Select(w, {"|*.txt"}), (Names{"a.txt"}));
    // A failed run leaves the marks alone so the next run takes the files again.
    WriteFile(root + "/a.txt", "changed again");
    // Zip is called directly because Select would go on to read an archive, and this run is meant
    // to throw.
    w.FilesList = {"|*.txt"};
    w.SetZipName(tmp / "failing.zip");
    w.OnStartZip = [](TZipWriter& s, const std::string&, TZipHeaderInfo&, bool&) { s.CancelZip(); };
    EXPECT_THROW(w.Zip(), EUserCanceled);
    // The mark set by the last write must outlive the cancelled run, although ResetArchiveBitOnZip
    // is still on.
    EXPECT_TRUE(platform::IsArchiveAttributeSet(root + "/a.txt"));
}
