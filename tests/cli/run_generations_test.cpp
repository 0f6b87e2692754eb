// KeepGenerations: a good run leaves the newest N archives of each folder and removes the older
// ones of the same name and destination (dated in the name or by a "%date%" folder), naming each;
// --check says beforehand what goes. Anything not of the entry's shape, links, and the archives of
// a run that could not vouch for its new one stay. Through the real binary.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/tarvelo_run_fixture.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class RunGenerationsTest : public TarveloRunTest {
  protected:
    RunGenerationsTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // An older archive: a copy of a real one, `ageDays` old.
    void OlderArchive(const std::string& path, int ageDays) {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_EQ(
            RunShell("cd " + ShellQuote(tmp / "data") + " && zip -q -r " + ShellQuote(path) + " .")
                .exitCode,
            0);
        ASSERT_TRUE(platform::SetFileTime(path, std::time(nullptr) - ageDays * 86400));
    }
};

TEST_F(RunGenerationsTest, AGoodRunKeepsTheNewestAndRemovesTheOlderOfItsOwnShape) {
    WriteFile(tmp / "data/a.txt", "alpha\n");
    const struct {
        const char* layout;
        std::string destination;
        bool appendDate;
        std::string older[3];                // oldest first
        std::vector<std::string> strangers;  // never touched
    } layouts[] = {
        {"date in the name",
         tmp / "out",
         true,
         {tmp / "out/d_2025_03_01_101010.zip", tmp / "out/d_2026_01_01_000000.zip",
          tmp / "out/d_2026_06_30_235959.zip"},
         {tmp / "out/d.zip", tmp / "out/d_2026_06_30_23595.zip",
          tmp / "out/e_2026_01_01_000000.zip", tmp / "out/d_2026_01_01_000000.zip.txt"}},
        {"date folders",
         tmp / "dated/%date%",
         false,
         {tmp / "dated/2025_03_01_101010/d.zip", tmp / "dated/2026_01_01_000000/d.zip",
          tmp / "dated/2026_06_30_235959/d.zip"},
         {tmp / "dated/2026_01_01_000000/notes.txt", tmp / "dated/2026_02_02_000000/e.zip",
          tmp / "dated/backup/d.zip"}},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        WriteSettings({TextKey("DateFormat", "yyyy_mm_dd_hhnnss")});
        for (int i = 0; i < 3; ++i)
            OlderArchive(l.older[i], 300 - 100 * i);
        for (const std::string& s : l.strangers)
            WriteFile(s, "not an archive of this folder");
        // A link of the shape is not an archive the entry made: neither it nor what it points
        // to is removed.
        const std::string link =
            l.appendDate ? tmp / "out/d_2024_01_01_000000.zip" : tmp / "dated/2024_01_01_000000";
        fs::create_symlink(
            l.appendDate ? tmp / "data/a.txt" : l.older[2].substr(0, l.older[2].size() - 6), link);
        std::vector<std::string> lines = {
            "ArchiveFormat=0", "VerifyArchives=True", "KeepGenerations=2", "FolderCount=1",
            l.appendDate ? "AppendDateTime=True" : "AppendDateTime=False"};
        for (const auto& k : EntryKeys(0, tmp / "data", "d", l.destination))
            lines.push_back(k);
        const std::string profile = WriteProfile("p.kvf", lines);

        const RunOutput check = Run("--check " + ShellQuote(profile));
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        for (int i = 0; i < 2; ++i)
            EXPECT_THAT(check.out, HasSubstr("removes the older archive " + l.older[i] + " of"));
        EXPECT_THAT(check.out, Not(HasSubstr(l.older[2])));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(fs::exists(l.older[i])) << "--check removes nothing";

        const RunOutput run = Run(ShellQuote(profile));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(fs::exists(l.older[i])) << l.older[i];
            EXPECT_THAT(run.out, HasSubstr("Removed older archive " + l.older[i] + " (keeping 2)"));
        }
        EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(l.older[2])).exitCode, 0)
            << "the newest stays";
        for (const std::string& s : l.strangers)
            EXPECT_EQ(ReadFile(s), "not an archive of this folder") << s;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFile(tmp / "data/a.txt"), "alpha\n");
        if (!l.appendDate) {
            // The dated folder emptied by the removal went with it; one holding more stayed.
            EXPECT_FALSE(fs::exists(tmp / "dated/2025_03_01_101010"));
            EXPECT_TRUE(fs::exists(tmp / "dated/2026_01_01_000000/notes.txt"));
        }
    }
}

// The older archives stay where the run cannot vouch for the new one, and say why.
TEST_F(RunGenerationsTest, WithoutAVerifiedNewArchiveOrForIncrementalFoldersNothingGoes) {
    WriteFile(tmp / "data/a.txt", "alpha\n");
    WriteSettings({TextKey("DateFormat", "yyyy_mm_dd_hhnnss")});
    const struct {
        const char* what;
        std::vector<std::string> extra;
        std::string attributes;
        std::string why;
    } cases[] = {
        {"not verified", {"VerifyArchives=False"}, "", "its new archive was not verified"},
        {"incremental",
         {"VerifyArchives=True"},
         "Incremental",
         "an incremental archive needs every one before it"},
    };
    const std::string old[] = {tmp / "out/d_2025_03_01_101010.zip",
                               tmp / "out/d_2026_01_01_000000.zip"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 2; ++i)
            OlderArchive(old[i], 200 - 100 * i);
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=True",
                                          "KeepGenerations=1", "FolderCount=1"};
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());
        for (const auto& k : EntryKeys(0, tmp / "data", "d", tmp / "out", "*.*", "", c.attributes))
            lines.push_back(k);
        const RunOutput run = Run("--yes " + ShellQuote(WriteProfile("p.kvf", lines)));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr("[Warning] Older archives of " + tmp / "data" +
                                       " are kept: " + c.why));
        for (const std::string& o : old)
            EXPECT_TRUE(fs::exists(o)) << o;
    }
}

}  // namespace
}  // namespace tarvelo::test
