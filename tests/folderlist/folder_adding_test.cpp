// Tests of adding folder entries, destination choice and the recent destination folders.
#include "folderlist/folder_adding.h"
#include "profile/file_name_rules.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "support/test_support.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class FolderAddingTest : public test::TempDirTest {
  protected:
    // Gives the last chosen folder a value no other destination in the tests has, so a case that
    // uses it can be told apart.
    void SetUp() override {
        std::filesystem::create_directories(tmp / "Data/My Work");
        settings.LastDestinationFolder = "/backup/last";
    }
    // A chooser that answers `answer` and counts how often it was asked.
    FolderChooser Answer(const std::string& answer) {
        // Copies the answer, so the chooser stays valid after the argument is gone, but writes to
        // the fixture through this. An empty answer stands for a cancelled browser.
        return [this, answer](const std::vector<std::string>& recent) {
            ++asked;
            offered = recent;
            return answer;
        };
    }
    Profile profile;
    Settings settings;
    int asked = 0;
    std::vector<std::string> offered;
};

TEST_F(FolderAddingTest, AddFolderEntryNamesAndDestinations) {
    const std::string work = tmp / "Data/My Work/";
    struct Case {
        int32_t nameMode;
        int32_t mode;
        std::string archiveName;
        std::string destination;
    };
    // Name mode 0 uses the whole path, which depends on the temporary folder, so the expected name
    // is computed with the default rules. Mode 1 takes the last folder alone.
    std::string converted = ConvertFileName(tmp / "Data/My Work", FileNameRules());
    const Case cases[] = {
        {0, kDestinationSource, converted, work},
        {1, kDestinationParent, "My_Work", tmp / "Data"},
        {1, kDestinationGiven, "My_Work", "/given"},
        {1, kDestinationLastChosen, "My_Work", "/backup/last"},
    };
    for (const Case& c : cases) {
        // All cases add to the same profile, so the new entry is at the back. The source path ends
        // in a slash: it is kept in the entry, while the parent is given without one.
        ASSERT_TRUE(AddFolderEntry(profile, work, c.nameMode, "/given", c.mode, settings));
        const FolderEntry& entry = profile.Entries.back();
        EXPECT_EQ(entry.Folder, work);
        EXPECT_EQ(entry.FileMask, "*.*");
        EXPECT_EQ(entry.ExcludeMask, "");
        EXPECT_EQ(entry.ArchiveName, c.archiveName);
        EXPECT_EQ(entry.DestinationFolder, c.destination);
        EXPECT_EQ(entry.Attributes, "");
        EXPECT_EQ(entry.LastSuccess, "");
        EXPECT_TRUE(entry.Active);
    }
    // The last 13 characters are the part of the path that is known in advance. They show that
    // slashes and spaces both become underscores.
    EXPECT_EQ(converted.substr(converted.size() - 13), "_Data_My_Work");
    // One change is counted for each of the four entries added.
    EXPECT_EQ(profile.ProfileChangeCount, 4);
    EXPECT_FALSE(AddFolderEntry(profile, tmp / "missing", 0, "", 1, settings));
    EXPECT_EQ(profile.Entries.size(), 4u);

    // With both rules switched, "My Work" is lowered and keeps its space, so the settings reach
    // the name conversion.
    settings.LowercaseFilenames = true;
    settings.SpacesToUnderscores = false;
    ASSERT_TRUE(AddFolderEntry(profile, work, 1, "", 1, settings));
    EXPECT_EQ(profile.Entries.back().ArchiveName, "my work");
}

TEST_F(FolderAddingTest, GetDestinationFolderAsksOnlyWhenNeeded) {
    struct Case {
        DestinationChoice choice;
        int32_t setting;
        std::string answer;
        bool result;
        int asked;
        int32_t mode;
    };
    // An explicit choice beats the setting: PromptForFolder asks although the setting is 1. With
    // Default the setting decides: 1 is the source, 2 the parent, and 0 as well as the unknown
    // value 7 ask the user. The mode is 0 wherever the user is asked.
    const Case cases[] = {
        {DestinationChoice::SourceFolder, 0, "", true, 0, 1},
        {DestinationChoice::ParentFolder, 0, "", true, 0, 2},
        {DestinationChoice::PromptForFolder, 1, "/chosen", true, 1, 0},
        {DestinationChoice::PromptForFolder, 1, "", false, 1, 0},
        {DestinationChoice::Default, 0, "/chosen", true, 1, 0},
        {DestinationChoice::Default, 1, "", true, 0, 1},
        {DestinationChoice::Default, 2, "", true, 0, 2},
        {DestinationChoice::Default, 7, "", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The counter belongs to the fixture and would otherwise add up over the cases.
        asked = 0;
        settings.LastDestinationFolder = "/old";
        settings.DefaultDestinationFolder = c.setting;
        EXPECT_EQ(GetDestinationFolder(c.choice, settings, Answer(c.answer)), c.result);
        EXPECT_EQ(asked, c.asked);
        // A cancelled browser must leave the remembered folder alone and not overwrite it with an
        // empty name.
        EXPECT_EQ(settings.LastDestinationFolder, c.answer.empty() ? "/old" : c.answer);
        EXPECT_EQ(ChooseDestinationMode(c.choice, settings), c.mode);
    }
}

TEST_F(FolderAddingTest, AddAllSubFoldersOfAsksOnceAndAddsOnlyFolders) {
    const std::string root = tmp / "tree";
    for (const char* name : {"a", "b", ".hidden", "c d"}) {
        // The inner folder must not be added. A recursive search would find eight folders instead
        // of four.
        std::filesystem::create_directories(root + "/" + name + "/deeper");
    }
    test::WriteFile(root + "/file.txt", "x");
    EXPECT_EQ(AddAllSubFoldersOf(profile, root, DestinationChoice::PromptForFolder, settings,
                                 Answer("/dest")),
              4);
    EXPECT_EQ(asked, 1);
    std::vector<std::string> folders;
    for (const FolderEntry& entry : profile.Entries) {
        folders.push_back(entry.Folder);
        EXPECT_EQ(entry.DestinationFolder, "/dest");
    }
    // Compared without order, because the file system may list the folders in any sequence.
    EXPECT_THAT(folders,
                UnorderedElementsAre(root + "/a", root + "/b", root + "/.hidden", root + "/c d"));
    EXPECT_THAT(settings.FolderMRU, ElementsAre("/dest"));

    // Cancelled browser: nothing added. Command-line modes replace the interactive ones.
    Profile other;
    EXPECT_EQ(AddAllSubFoldersOf(other, root, DestinationChoice::Default, settings, Answer("")), 0);
    EXPECT_TRUE(other.Entries.empty());
    // The setting alone would store each archive in its own source folder. The parent mode passed
    // along overrides it, so all four entries point to root.
    settings.DefaultDestinationFolder = 1;
    AddModes modes{kNameFromLastFolder, "", kDestinationParent};
    // The slash at the end must not produce a double one in the entries, or cutting off root and
    // one more character would leave a wrong name.
    EXPECT_EQ(AddAllSubFoldersOf(other, root + "/", DestinationChoice::Default, settings,
                                 Answer(""), modes),
              4);
    for (const FolderEntry& entry : other.Entries) {
        EXPECT_EQ(entry.DestinationFolder, root);
        EXPECT_EQ(entry.ArchiveName,
                  ConvertFileName(entry.Folder.substr(root.size() + 1), FileNameRules()));
    }
    EXPECT_EQ(AddAllSubFoldersOf(other, tmp / "none", DestinationChoice::SourceFolder, settings,
                                 Answer("")),
              0);
}

TEST_F(FolderAddingTest, FolderMRUKeepsTwentyWithoutDuplicates) {
    std::vector<std::string> mru;
    for (int i = 0; i < 25; ++i) {
        AddToFolderMRU(mru, "/f" + std::to_string(i));
    }
    // Of 25 folders the newest 20 stay, from /f24 at the front down to /f5; /f0 to /f4 have
    // dropped out.
    ASSERT_EQ(mru.size(), 20u);
    EXPECT_EQ(mru.front(), "/f24");
    EXPECT_EQ(mru.back(), "/f5");
    AddToFolderMRU(mru, "/F22");  // the third entry, other letter case
    EXPECT_EQ(mru.size(), 20u);
    // The match ignores letter case, but the new spelling is kept. The entry moves from third
    // place to the front and the two before it shift down by one.
    EXPECT_EQ(mru[0], "/F22");
    EXPECT_EQ(mru[1], "/f24");
    EXPECT_EQ(mru[2], "/f23");

    settings.FolderMRU = {"/one", "/two"};
    EXPECT_EQ(BrowseForFolder(settings, Answer("/two")), "/two");
    // The chooser sees the list as it was before the choice moved /two to the front.
    EXPECT_THAT(offered, ElementsAre("/one", "/two"));
    EXPECT_THAT(settings.FolderMRU, ElementsAre("/two", "/one"));
    EXPECT_EQ(BrowseForFolder(settings, Answer("")), "");
    EXPECT_THAT(settings.FolderMRU, ElementsAre("/two", "/one"));
}

TEST_F(FolderAddingTest, DroppedNames) {
    // The extension is compared without regard to case. A zero character at the end is cut off, a
    // second dropped name rules a profile out, and "kvf" without a dot is no extension.
    EXPECT_EQ(DroppedProfile({"/p/x.KvF"}), "/p/x.KvF");
    EXPECT_EQ(DroppedProfile({std::string("/p/x.kvf") + '\0'}), "/p/x.kvf");
    EXPECT_EQ(DroppedProfile({"/p/x.kvf", tmp / "Data"}), std::nullopt);
    EXPECT_EQ(DroppedProfile({"/p/kvf"}), std::nullopt);

    test::WriteFile(tmp / "file.txt", "x");
    EXPECT_EQ(AddDroppedFolders(profile, {tmp / "file.txt"}, DestinationChoice::Default, settings,
                                Answer("/d")),
              0);
    EXPECT_EQ(asked, 1);  // the browser opens even when only files were dropped
    EXPECT_EQ(AddDroppedFolders(profile, {tmp / "Data", tmp / "file.txt", tmp / "Data/My Work"},
                                DestinationChoice::PromptForFolder, settings, Answer("/d2")),
              2);
    // The earlier call added nothing, so entries 0 and 1 are the two folders dropped here; the
    // file between them is passed over.
    EXPECT_EQ(profile.Entries[1].DestinationFolder, "/d2");
    EXPECT_EQ(AddDroppedFolders(profile, {tmp / "Data"}, DestinationChoice::PromptForFolder,
                                settings, Answer("")),
              0);
}

}  // namespace
}  // namespace tarvelo
