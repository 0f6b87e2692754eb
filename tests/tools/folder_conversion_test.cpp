// Folder conversion on real folders: which folders are collected, one archive per folder inside
// it (read back by Python's zipfile and extracted by unzip), ignored extensions, empty archives
// removed, a second run updating, Abort between folders, and the files' permissions kept.
#include "tools/folder_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/platform.h"
#include "run/run_texts.h"
#include "support/test_support.h"

using namespace tarvelo;
using namespace tarvelo::tools;
using tarvelo::test::RunShell;
using tarvelo::test::ShellQuote;
using tarvelo::test::WriteFile;

namespace {

// Keeps the texts and folder indexes a run reports, so a test can check them afterwards.
struct RecordingHost : ConversionHost {
    std::vector<std::string> lines;
    std::vector<size_t> indexes;
    // A test's way to act in the middle of a run, such as raising the abort flag. It is empty
    // unless a test sets it, and calling an empty std::function throws, hence the check in Line.
    std::function<void(const std::string&)> onLine;
    void Line(const std::string& text) override {
        lines.push_back(text);
        if (onLine) {
            onLine(text);
        }
    }
    void ArchivePercent(int) override {}
    void FolderIndex(size_t index) override { indexes.push_back(index); }
};

// The sorted entry names of an archive as Python's zipfile reads them, after its test; "-" when
// there is no archive.
std::string Entries(const std::string& archive) {
    // "-" tells a missing archive from one without entries, for which the script would print a
    // bare line break.
    if (!std::filesystem::exists(archive)) {
        return "-";
    }
    // testzip reads each member and checks its CRC. A damaged archive fails the assert before the
    // names are printed, so the comparison with the expected names fails too. print ends the line,
    // which is why the expected texts end in "\n".
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "print(' '.join(sorted(z.namelist())))\n";
    return RunShell(test::SystemPython() + " -c " + ShellQuote(script) + " " + ShellQuote(archive))
        .output;
}

// The permission bits with set-user-ID, set-group-ID and sticky, without the file type that
// st_mode also carries.
mode_t Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class FolderConversionTest : public test::TempDirTest {
  protected:
    // Each entry stands for one rule: notes.bak for ignored extensions, .thumbs and .secret for
    // hidden names, Ärger for nesting and non-ASCII names, "Empty one" for the archive that is not
    // kept, and link for a folder that must not be entered.
    void SetUp() override {
        root = tmp / "Data root";
        WriteFile(root + "/top.txt", "top\n");
        WriteFile(root + "/Photos/a.jpg", test::RandomBytes(5000, 1));
        WriteFile(root + "/Photos/notes.bak", "old\n");
        WriteFile(root + "/Photos/.thumbs", "hidden file\n");
        WriteFile(root + "/Photos/Ärger/b.txt", "deep\n");
        WriteFile(root + "/.secret/s.txt", "in a hidden folder\n");
        std::filesystem::create_directories(root + "/Empty one");
        std::filesystem::create_directory_symlink(tmp / "outside", root + "/link");
        WriteFile(tmp / "outside/o.txt", "not in the tree\n");
    }
    // Collects the folders first and then runs over that list, as two separate steps. The clock is
    // fixed so that the time in the reported lines can be compared as exact text.
    ConversionResult Convert(const ConversionRequest& request, RecordingHost& host) {
        return RunFolderConversion(request, CollectFoldersToConvert(request), host, abort,
                                   [] { return std::time_t{1767225600}; });
    }
    std::string root;
    // The run gets this flag by reference, so a hook can raise it while Convert is still working.
    // The fixture is built anew for each test, so it starts false.
    std::atomic<bool> abort{false};
};

TEST_F(FolderConversionTest, TheWholeTreeGetsOneArchivePerFolderAndTheEmptyOneNone) {
    const ConversionRequest request{root, true, 9, "bak;tmp"};
    const std::vector<std::string> folders = CollectFoldersToConvert(request);
    // The five are the root, .secret, "Empty one", Photos and Photos/Ärger; entering the link
    // would make six. The assert guards the indexing below.
    ASSERT_EQ(folders.size(), 5u);
    EXPECT_EQ(folders[0], root + "/");
    EXPECT_EQ(folders[4], root + "/Photos/Ärger/");  // breadth first: the deepest last
    RecordingHost host;
    const ConversionResult result = Convert(request, host);
    // Five folders give four archives, because "Empty one" has no file to put into one. It counts
    // as removed, not as failed.
    EXPECT_EQ(result.archives, 4);
    EXPECT_EQ(result.emptyRemoved, 1);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(Entries(root + "/Data root.zip"), "top.txt\n");
    // An archive holds its own folder's direct files: b.txt from Ärger is absent here and has its
    // own archive. notes.bak is dropped by the "bak" extension, while the hidden .thumbs stays.
    EXPECT_EQ(Entries(root + "/Photos/Photos.zip"), ".thumbs a.jpg\n");
    EXPECT_EQ(Entries(root + "/Photos/Ärger/Ärger.zip"), "b.txt\n");
    EXPECT_EQ(Entries(root + "/.secret/.secret.zip"), "s.txt\n");
    EXPECT_EQ(Entries(root + "/Empty one/Empty one.zip"), "-");
    EXPECT_EQ(Entries(tmp / "outside/outside.zip"), "-");
    // The files stay where they were.
    EXPECT_TRUE(std::filesystem::exists(root + "/Photos/notes.bak"));
    EXPECT_TRUE(std::filesystem::exists(root + "/top.txt"));
    // One line per folder, including the one whose archive is removed. The same goes for the
    // zero-based indexes below.
    ASSERT_EQ(host.lines.size(), 5u);
    EXPECT_EQ(host.lines[1], run::DefaultDateTimeText(1767225600) + " " + root + "/Photos/*.*");
    EXPECT_EQ(host.indexes, (std::vector<size_t>{0, 1, 2, 3, 4}));
}

// Without sub-folders the chosen folder itself is not converted, nor are .secret, the link and the
// nested Ärger. Hiding counts for folders here, not for files: .thumbs still goes into Photos.zip.
TEST_F(FolderConversionTest, WithoutSubFoldersOnlyTheVisibleDirectSubFoldersAreConverted) {
    const ConversionRequest request{root, false, 6, ""};
    EXPECT_EQ(CollectFoldersToConvert(request),
              (std::vector<std::string>{root + "/Empty one/", root + "/Photos/"}));
    RecordingHost host;
    Convert(request, host);
    EXPECT_EQ(Entries(root + "/Data root.zip"), "-");
    EXPECT_EQ(Entries(root + "/Photos/Photos.zip"), ".thumbs a.jpg notes.bak\n");
    EXPECT_EQ(Entries(root + "/Photos/Ärger/Ärger.zip"), "-");

    // A folder without sub-folders gives nothing to convert.
    EXPECT_TRUE(CollectFoldersToConvert({root + "/Photos/Ärger", false, 6, ""}).empty());
}

// Case is ignored when masks are matched: "txt;log" drops a.txt, b.log and also d.TXT, leaving
// c.dat. With "txt; log" the second mask is "*. log", so b.log stays.
TEST_F(FolderConversionTest, IgnoredExtensionsAreMasksAsTyped) {
    const std::string folder = tmp / "mixed";
    for (const char* name : {"a.txt", "b.log", "c.dat", "d.TXT"}) {
        WriteFile(folder + "/" + name, name);
    }
    const struct {
        std::string extensions;
        std::string entries;
    } cases[] = {
        {"txt;log", "c.dat\n"},
        // A blank after ";" is part of the mask, which then matches no file.
        {"txt; log", "b.log c.dat\n"},
        {"", "a.txt b.log c.dat d.TXT\n"},
    };
    for (const auto& c : cases) {
        // A run updates an archive that is already there, so the one from the case before must go
        // first, or its entries could mix with this case's result. In the first round there is
        // nothing to remove, which is no error.
        std::filesystem::remove(folder + "/mixed.zip");
        RecordingHost host;
        // The folder list is given by hand: without sub-folders, collecting would look for folders
        // below this one and find none.
        RunFolderConversion({folder, false, 9, c.extensions}, {folder + "/"}, host, abort);
        EXPECT_EQ(Entries(folder + "/mixed.zip"), c.entries) << c.extensions;
    }
    // The ";" at the end adds no empty mask.
    EXPECT_EQ(IgnoreMasks("txt; log;"), (std::vector<std::string>{"*.txt", "*. log"}));
}

// The first run leaves Photos.zip inside the very folder that the second run archives. It must be
// missing from its own entries, while new.txt must appear.
TEST_F(FolderConversionTest, ASecondRunUpdatesEachArchiveWithoutPuttingItInItself) {
    const ConversionRequest request{root + "/Photos", true, 9, ""};
    RecordingHost host;
    Convert(request, host);
    WriteFile(root + "/Photos/new.txt", "added later\n");
    RecordingHost again;
    const ConversionResult result = Convert(request, again);
    // Photos and Ärger both count again, although nothing was added to Ärger.
    EXPECT_EQ(result.archives, 2);
    EXPECT_EQ(Entries(root + "/Photos/Photos.zip"), ".thumbs a.jpg new.txt notes.bak\n");
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(root + "/Photos/Photos.zip")).exitCode, 0);
}

TEST_F(FolderConversionTest, AbortStopsBeforeTheNextFolder) {
    RecordingHost host;
    // The flag goes up with the first reported line, while the root folder is in hand.
    host.onLine = [&](const std::string&) { abort = true; };
    const ConversionResult result = Convert({root, true, 9, ""}, host);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.archives, 1);
    EXPECT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(Entries(root + "/Data root.zip"), "top.txt\n");  // the one in hand is finished
    EXPECT_EQ(Entries(root + "/Photos/Photos.zip"), "-");
}

TEST_F(FolderConversionTest, TheFilesKeepTheirPermissionsAndLoseTheArchiveMark) {
    const std::string folder = tmp / "perms";
    WriteFile(folder + "/run me.sh", "#!/bin/sh\necho hi\n");
    WriteFile(folder + "/read only.txt", "keep me read-only\n");
    WriteFile(folder + "/private.txt", "owner only\n");
    // Set after writing, so the umask has no say in the modes and the read-only file could still
    // be written.
    chmod((folder + "/run me.sh").c_str(), 0755);
    chmod((folder + "/read only.txt").c_str(), 0444);
    chmod((folder + "/private.txt").c_str(), 0600);
    RecordingHost host;
    const ConversionResult result =
        RunFolderConversion({folder, false, 9, ""}, {folder + "/"}, host, abort);
    EXPECT_EQ(result.archives, 1);
    EXPECT_EQ(Mode(folder + "/run me.sh"), 0755u);
    EXPECT_EQ(Mode(folder + "/read only.txt"), 0444u);
    EXPECT_EQ(Mode(folder + "/private.txt"), 0600u);
    // Not each file system can store the mark, so this part is checked where it can. The read-only
    // file is included because its mark must be cleared although its mode allows no writing.
    if (platform::ArchiveAttributeSupported(folder + "/private.txt")) {
        EXPECT_FALSE(platform::IsArchiveAttributeSet(folder + "/run me.sh"));
        EXPECT_FALSE(platform::IsArchiveAttributeSet(folder + "/read only.txt"));
    }
    // Extracted by another tool, the files come back with the same modes.
    const std::string out = tmp / "extracted";
    // An assert, since the modes below mean nothing if nothing was extracted.
    ASSERT_EQ(RunShell("unzip -q " + ShellQuote(folder + "/perms.zip") + " -d " + ShellQuote(out))
                  .exitCode,
              0);
    EXPECT_EQ(Mode(out + "/run me.sh"), 0755u);
    EXPECT_EQ(Mode(out + "/read only.txt"), 0444u);
    EXPECT_EQ(Mode(out + "/private.txt"), 0600u);
}

TEST_F(FolderConversionTest, AFolderWithAnUnreadableFileIsAnErrorAndTheRunGoesOn) {
    const std::string base = tmp / "base";
    WriteFile(base + "/first/locked.txt", "nobody may read this\n");
    WriteFile(base + "/first/open.txt", "readable\n");
    WriteFile(base + "/second/fine.txt", "readable too\n");
    // Root reads every file: the run goes as the unprivileged user, who may write the folders.
    for (const std::string& folder : {tmp.path(), base, base + "/first", base + "/second"}) {
        chmod(folder.c_str(), 0777);
    }
    chmod((base + "/first/open.txt").c_str(), 0666);
    chmod((base + "/second/fine.txt").c_str(), 0666);
    chmod((base + "/first/locked.txt").c_str(), 0);
    // The helper looks for one value, so all conditions are folded into 0 for good and 1 for bad.
    test::ExpectZeroAsNobody([&] {
        RecordingHost host;
        const ConversionResult result = Convert({base, false, 9, ""}, host);
        // The line must be exactly the time and " Error": find compares whole strings.
        const bool errorLine =
            std::find(host.lines.begin(), host.lines.end(),
                      run::DefaultDateTimeText(1767225600) + " Error") != host.lines.end();
        return result.failed == 1 && result.archives == 1 && errorLine ? 0 : 1;
    });
    // The second folder is archived although the first one failed.
    EXPECT_EQ(Entries(base + "/second/second.zip"), "fine.txt\n");
}

TEST(FolderConversion, ChecksAndArchiveNames) {
    test::TempDir tmp;
    // An empty message means the folder is accepted. "relative/path" does not exist either, yet
    // the complaint is about the path, so that check has to come before the one for existence.
    const std::pair<std::string, std::string> checks[] = {
        {"", "Folder not selected."},
        {tmp / "missing", "The folder does not exist."},
        {"relative/path", "The folder must be given with its full path."},
        {tmp.path(), ""},
    };
    for (const auto& [folder, message] : checks) {
        EXPECT_EQ(CheckConversionFolder(folder), message) << folder;
    }
    // With or without a slash at the end, the last folder name is used for the archive, which lies
    // inside that folder.
    EXPECT_EQ(ConversionArchiveName("/data/Photos/"), "/data/Photos/Photos.zip");
    EXPECT_EQ(ConversionArchiveName("/data/My \"best\" år"),
              "/data/My \"best\" år/My \"best\" år.zip");
}

}  // namespace
