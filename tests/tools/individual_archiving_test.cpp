// Individual-file archiving on real folders: the archives checked by unzip and Python's zipfile,
// the mirrored and same-folder names, the second run's refusal, Stop between files, and sources
// deleted only when every archive tested good and still holds its file.
#include "tools/individual_archiving.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

using namespace tarvelo;
using namespace tarvelo::tools;
using tarvelo::test::ReadFile;
using tarvelo::test::RunShell;
using tarvelo::test::ShellQuote;
using tarvelo::test::WriteFile;

namespace {

// Keeps the reported lines and the percentages of the whole run; those of the single file are
// dropped.
struct RecordingHost : IndividualHost {
    std::vector<std::string> lines;
    std::vector<int> allPercents;
    // Called after the line is stored, so a test can change a file or raise the stop flag at a
    // known point of the run. Left empty, it is skipped.
    std::function<void(const std::string&)> onLine;
    void Line(const std::string& text) override {
        lines.push_back(text);
        if (onLine) {
            onLine(text);
        }
    }
    void CurrentPercent(int) override {}
    void AllPercent(int percent) override { allPercents.push_back(percent); }
};

// The entries of an archive as Python's zipfile reads them: "name size" lines, after its test.
std::string ZipfileEntries(const std::string& archive) {
    // file_size is the size before compression, so it can be compared with the source's length.
    // With one line per entry, an entry too many also breaks an exact comparison.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist(): print(i.filename, i.file_size)\n";
    return RunShell(test::SystemPython() + " -c " + ShellQuote(script) + " " + ShellQuote(archive))
        .output;
}

// The data of one entry as unzip -p writes it, without any names around it. unzip reads the entry
// name as a pattern even when the shell quoting is right, so callers must escape wildcards
// themselves.
std::string Extracted(const std::string& archive, const std::string& entry) {
    return RunShell("unzip -p " + ShellQuote(archive) + " " + ShellQuote(entry)).output;
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

class IndividualArchivingTest : public test::TempDirTest {
  protected:
    // Goes through the steps in their fixed order: list the files, name the archives, run. The
    // names are made from the same list that is passed on, so each archive belongs to the file at
    // the same position. Checking the request is left to the test.
    IndividualOutcome Run(const IndividualRequest& request, RecordingHost& host,
                          std::vector<std::string>* archivesOut = nullptr) {
        const std::vector<std::string> files = ListFilesToArchive(request);
        const std::vector<std::string> archives = IndividualArchiveNames(request, files);
        if (archivesOut != nullptr) {
            *archivesOut = archives;
        }
        return RunIndividualArchiving(request, files, archives, host, stop);
    }
    // Passed to the run by reference, so a hook can raise it while files are being archived.
    std::atomic<bool> stop{false};
};

TEST_F(IndividualArchivingTest, MirroredArchivesHoldOneFileEachAndTheSourcesGoWhenAllTestGood) {
    const std::string source = tmp / "my source";
    // Names with blanks, quotes, non-ASCII letters and a wildcard that must not select others.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"report 2026.txt", "quarterly figures\n"},
        {"it's \"quoted\".txt", "quotes\n"},
        {"Ärger über Öl.txt", "umlauts\n"},
        {"star*.txt", "a star in the name\n"},
        {"sub dir/deep/ñandú.bin", test::RandomBytes(200000, 7)},
        {".hidden", "hidden too\n"},
    };
    for (const auto& [name, content] : files) {
        WriteFile(source + "/" + name, content);
    }
    IndividualRequest request{source, tmp / "archives", true, true, false};
    // Without this folder the check below would answer ArchiveFolderMissing instead of Ok.
    ASSERT_TRUE(std::filesystem::create_directory(request.archiveFolder));
    ASSERT_EQ(CheckIndividualRequest(request), IndividualCheck::Ok);
    // Hidden and nested files must be listed as well, or the loop below would miss their archives.
    ASSERT_EQ(ListFilesToArchive(request).size(), files.size());

    RecordingHost host;
    const IndividualOutcome outcome = Run(request, host);
    ASSERT_EQ(outcome, IndividualOutcome::Completed);
    EXPECT_EQ(host.lines.back(), "Operation completed successfully");
    for (const auto& [name, content] : files) {
        // The path below the source is kept and ".zip" added: "sub dir/deep/ñandú.bin" becomes
        // "archives/sub dir/deep/ñandú.bin.zip". The entry inside has the bare name, without
        // folders.
        const std::string archive = request.archiveFolder + "/" + name + ".zip";
        ASSERT_TRUE(Exists(archive)) << archive;
        const std::string bare = std::filesystem::path(name).filename().string();
        EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(archive)).exitCode, 0) << archive;
        EXPECT_EQ(ZipfileEntries(archive), bare + " " + std::to_string(content.size()) + "\n");
        // For unzip a plain "*" is a wildcard; with the backslash it stands for the star in the
        // file's name.
        EXPECT_EQ(Extracted(archive, bare == "star*.txt" ? "star\\*.txt" : bare), content);
        EXPECT_FALSE(Exists(source + "/" + name)) << name;
    }
    // Deleting takes the files and leaves their emptied folders in place.
    EXPECT_TRUE(std::filesystem::is_directory(source + "/sub dir/deep"));
}

TEST_F(IndividualArchivingTest, ASecondRunInTheSameFolderFindsTheFirstRunsArchives) {
    const std::string source = tmp / "docs";
    WriteFile(source + "/a.txt", "a\n");
    WriteFile(source + "/b.ZIP", "not an archive, but named as one\n");
    IndividualRequest request{source, "", false, false, true};
    RecordingHost host;
    ASSERT_EQ(Run(request, host), IndividualOutcome::Completed);
    // Without deleting, a ".zip" is archived too, its name getting ".zip" once more.
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(source + "/b.ZIP.zip")).exitCode, 0);
    EXPECT_TRUE(Exists(source + "/a.txt"));
    EXPECT_TRUE(Exists(source + "/b.ZIP"));

    const std::vector<std::string> again = ListFilesToArchive(request);
    // The name for a.txt is again a.txt.zip, which now exists, so the run can be refused before
    // anything is overwritten.
    EXPECT_TRUE(AnyArchiveExists(IndividualArchiveNames(request, again)));
    // With deleting on, archives are left out of the list, so only a.txt's archive is met.
    request.deleteSource = true;
    // b.ZIP, a.txt.zip and b.ZIP.zip all drop out: the extension is compared without regard to
    // case.
    EXPECT_EQ(ListFilesToArchive(request), std::vector<std::string>{source + "/a.txt"});
    EXPECT_TRUE(AnyArchiveExists(IndividualArchiveNames(request, ListFilesToArchive(request))));
}

// The name alone decides, since neither file is a real archive. With deleting on both are left
// out, whatever the case of the extension; with it off both are listed.
TEST_F(IndividualArchivingTest, AFolderOfZipFilesHasNothingToArchiveWhenSourcesAreDeleted) {
    WriteFile(tmp / "zips/one.zip", "x");
    WriteFile(tmp / "zips/TWO.Zip", "y");
    EXPECT_TRUE(ListFilesToArchive({tmp / "zips", "", true, true, true}).empty());
    EXPECT_EQ(ListFilesToArchive({tmp / "zips", "", true, false, true}).size(), 2u);
}

TEST_F(IndividualArchivingTest, AnUnreadableFileFailsItsTestAndNoSourceIsDeleted) {
    const std::string source = tmp / "src";
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        WriteFile(source + "/" + name, std::string("data of ") + name);
    }
    chmod((source + "/b.txt").c_str(), 0);
    // Root reads every file: the run goes as the unprivileged user, who may write the folders.
    chmod(tmp.path().c_str(), 0777);
    // Deleting a file takes write access to its folder, not to the file. With the folder open to
    // everyone, sources that remain were kept by the rule and not for lack of rights.
    chmod(source.c_str(), 0777);
    for (const char* name : {"a.txt", "c.txt"}) {
        chmod((source + "/" + name).c_str(), 0666);
    }
    // The outcome, the three sources and the last line are folded into one value, 0 when all are
    // as expected.
    test::ExpectZeroAsNobody([&] {
        RecordingHost host;
        const IndividualOutcome outcome = Run({source, "", false, true, true}, host);
        const bool allKept =
            Exists(source + "/a.txt") && Exists(source + "/b.txt") && Exists(source + "/c.txt");
        return outcome == IndividualOutcome::VerificationFailed && allKept &&
                       host.lines.back() == "Verification failed on one or more files"
                   ? 0
                   : 1;
    });
    // a.txt and c.txt could be archived, yet one failed file keeps every source. The archive
    // already made for a.txt stays and is good.
    EXPECT_TRUE(Exists(source + "/a.txt"));
    EXPECT_TRUE(Exists(source + "/c.txt"));
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(source + "/a.txt.zip")).exitCode, 0);
}

TEST_F(IndividualArchivingTest, AFileChangedAfterItWasArchivedIsKept) {
    const std::string source = tmp / "src";
    WriteFile(source + "/a.txt", "first\n");
    WriteFile(source + "/b.txt", "second\n");
    RecordingHost host;
    // The edit comes when b.txt's archive is about to be verified, so the archive already holds
    // the old text.
    host.onLine = [&](const std::string& line) {
        if (line == "Verifying " + source + "/b.txt") {
            WriteFile(source + "/b.txt", "second, edited since\n");
        }
    };
    // Not VerificationFailed: the archive itself is still good, and the difference from the source
    // shows at the deleting step. That step decides file by file, so a.txt goes and b.txt stays
    // with its new text.
    EXPECT_EQ(Run({source, "", false, true, true}, host), IndividualOutcome::DeletingFailed);
    EXPECT_EQ(host.lines.back(), "Deleting failed on one or more files");
    EXPECT_FALSE(Exists(source + "/a.txt"));
    EXPECT_EQ(ReadFile(source + "/b.txt"), "second, edited since\n");
}

TEST_F(IndividualArchivingTest, StopEndsTheRunAfterTheFileInHand) {
    const std::string source = tmp / "src";
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
        WriteFile(source + "/" + name, name);
    }
    RecordingHost host;
    host.onLine = [&](const std::string& line) {
        // rfind with position 0 can match at the start alone, so this tests for the prefix.
        if (line.rfind("Archiving ", 0) == 0) {
            stop = true;
        }
    };
    EXPECT_EQ(Run({source, "", false, true, true}, host), IndividualOutcome::Aborted);
    // The file in hand gets its archive, then the run ends without verifying or deleting. 1.txt
    // therefore stays although deleting was asked for.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"Archiving " + source + "/1.txt", "Aborted"}));
    EXPECT_TRUE(Exists(source + "/1.txt.zip"));
    EXPECT_FALSE(Exists(source + "/2.txt.zip"));
    EXPECT_TRUE(Exists(source + "/1.txt"));
}

TEST_F(IndividualArchivingTest, ASingleFileCompletesWithTheWholeBarFull) {
    WriteFile(tmp / "one/only.txt", "alone\n");
    RecordingHost host;
    // Neither "out" nor "out/new" exists, so the run has to create both. CheckIndividualRequest,
    // which would report the missing folder, is not called here.
    EXPECT_EQ(Run({tmp / "one", tmp / "out/new", false, false, false}, host),
              IndividualOutcome::Completed);
    // With a single file the first report is already 100, not 0.
    EXPECT_EQ(host.allPercents, (std::vector<int>{100, 100}));
    EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(tmp / "out/new/only.txt.zip")).exitCode, 0);
}

TEST(IndividualArchiving, ChecksAndFigures) {
    test::TempDir tmp;
    struct Case {
        IndividualRequest request;
        IndividualCheck check;
    } cases[] = {
        {{"", "", false, false, true}, IndividualCheck::NoSource},
        {{tmp / "none", "", false, false, true}, IndividualCheck::SourceMissing},
        {{tmp.path(), "", false, false, false}, IndividualCheck::NoArchiveFolder},
        {{tmp.path(), tmp / "new", false, false, false}, IndividualCheck::ArchiveFolderMissing},
        {{tmp.path(), "", false, false, true}, IndividualCheck::Ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckIndividualRequest(c.request), c.check) << CheckText(c.check);
    }
    EXPECT_EQ(CheckText(IndividualCheck::ArchiveFolderMissing),
              "The archive folder does not exist, create it?");
    EXPECT_EQ(FilesFoundQuestion(3), "3 files found. Do you want to continue?");
    // The pair is a zero-based index and the number of files; the result is index / (count - 1),
    // rounded. For {2, 4} that is 2 / 3, so 67. A single file would divide by zero and gets 100.
    const std::pair<std::pair<size_t, size_t>, int> percents[] = {
        {{0, 1}, 100}, {{0, 3}, 0}, {{1, 3}, 50}, {{2, 3}, 100}, {{1, 4}, 33}, {{2, 4}, 67}};
    for (const auto& [item, percent] : percents) {
        EXPECT_EQ(OverallPercent(item.first, item.second), percent);
    }
    // The source's slash at the end does not change the result: "sub/a b.txt" is moved below the
    // archive folder.
    EXPECT_EQ(IndividualArchiveName({"/data/src/", "/backup", true, false, false},
                                    "/data/src/sub/a b.txt"),
              "/backup/sub/a b.txt.zip");
    EXPECT_EQ(IndividualArchiveName({"/data/src", "", true, false, true}, "/data/src/sub/x"),
              "/data/src/sub/x.zip");
}

}  // namespace
