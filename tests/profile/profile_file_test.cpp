// Tests of opening and saving profile files and of the profile defaults.
#include "profile/profile_file.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "platform/platform.h"
#include "profile/settings.h"
#include "profile/stored_password.h"
#include "support/test_support.h"

namespace tarvelo {
namespace {

using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// GoogleTest builds a new fixture object for each test, so the model, the rules and the error text
// start from their defaults. Within one test they are shared: a second Load meets whatever the
// first one, or the test itself, left in them.
class ProfileFileTest : public test::TempDirTest {
  protected:
    // Loads into the member model, so a test can fill that model first and then see what an open
    // replaces and what a failed open leaves alone.
    bool Load(const std::string& path) { return LoadProfile(profile, path, rules, error); }
    Profile profile;
    FileNameRules rules;
    std::string error;
};

// A profile written by hand the way the program lays it out, with every fall-back.
TEST_F(ProfileFileTest, HandWrittenProfileOpensWithEveryFallBack) {
    const std::string path = tmp / "hand.kvf";
    // Counts and keys disagree on purpose: FolderCount=5 has keys for folders 0 to 3,
    // StopServiceCount=3 lacks item 1, and ClearFile1 is present but empty. The blank line before
    // CompressionLevel does not end the nameless section; the [Other] header does.
    WriteFile(path,
              "[]\r\n"
              "FolderCount=5\r\n"
              "Folder0=\"C:\\Data\\Work|2024-05-01 10:00:00\"\r\n"
              "ArchiveName0=\"work\"\r\n"
              "DestinationFolder0=\"D:\\Backup\"\r\n"
              "Attributes0=\"+R+H+S+A\"\r\n"
              "Folder1=\"/srv/one|\"\r\n"
              "ArchiveName1=\r\n"
              "FileMask1=\"*.doc;*.xls\"\r\n"
              "ExcludeMask1=\"*.tmp\"\r\n"
              "Attributes1=\"RHSA\"\r\n"
              "Folder2=\"/srv/two|Error|again\"\r\n"
              "Attributes2=\"+R+H\"\r\n"
              "Folder3=/srv/three\r\n"
              "Attributes3=Incremental\r\n"
              "DestinationFolder=\"/common\"\r\n"
              "ArchiveFormat=0\r\n"
              "FTPPort=2121\r\n"
              "ExecuteAfterComplete=\"\"C:\\Tools\\after.exe\"\"\r\n"
              "ClearFiles=True\r\n"
              "ClearFileCount=3\r\n"
              "ClearFile0=\"/tmp/*.tmp\"\r\n"
              "ClearFileDays0=\"7\"\r\n"
              "ClearFile1=\r\n"
              "ClearFile2=\"/var/log/*.log\"\r\n"
              "StopServiceCount=3\r\n"
              "StopService0=\"cron\"\r\n"
              "StopService2=\"ssh\"\r\n"
              "RestartServiceCount=1\r\n"
              "RestartService0=\"ssh\"\r\n"
              "\r\n"
              "CompressionLevel=4\r\n"
              "\r\n"
              "[Other]\r\n"
              "CPUPriority=3\r\n");
    // The inactive entry and the change count of 4 are there to be overwritten. Without them, the
    // checks for a count of 0 and for active entries would also pass on a load that never touched
    // those members.
    profile.Entries.push_back(FolderEntry{});
    profile.Entries[0].Active = false;
    profile.SetChangeCount(4);
    ASSERT_TRUE(Load(path)) << error;
    EXPECT_EQ(profile.CurrentProfile, path);
    EXPECT_EQ(profile.ProfileChangeCount, 0);
    // The count decides the size: four folders have keys, yet five entries come out.
    ASSERT_EQ(profile.Entries.size(), 5u);

    const FolderEntry& e0 = profile.Entries[0];
    // The value is split at its bar: the text before it becomes Folder, the text after it
    // LastSuccess.
    EXPECT_EQ(e0.Folder, "C:\\Data\\Work");
    EXPECT_EQ(e0.LastSuccess, "2024-05-01 10:00:00");
    // FileMask0 and ExcludeMask0 are both missing, but they fall back differently: the file mask
    // to "*.*", the exclude mask to nothing.
    EXPECT_EQ(e0.FileMask, "*.*");
    EXPECT_EQ(e0.ExcludeMask, "");
    EXPECT_EQ(e0.ArchiveName, "work");
    EXPECT_EQ(e0.DestinationFolder, "D:\\Backup");
    // All four letters together read as an empty text, both as "+R+H+S+A" here and as "RHSA" in
    // entry 1. A partial set such as the "+R+H" of entry 2 is kept as written.
    EXPECT_EQ(e0.Attributes, "");

    const FolderEntry& e1 = profile.Entries[1];
    EXPECT_EQ(e1.Folder, "/srv/one");
    EXPECT_EQ(e1.LastSuccess, "");
    EXPECT_EQ(e1.ArchiveName, "_srv_one");  // empty: the converted folder, never LastSuccess
    EXPECT_EQ(e1.FileMask, "*.doc;*.xls");
    EXPECT_EQ(e1.ExcludeMask, "*.tmp");
    // Entry 1 has no DestinationFolder1 and takes the unnumbered DestinationFolder key; entry 0
    // has a folder of its own and keeps it.
    EXPECT_EQ(e1.DestinationFolder, "/common");
    EXPECT_EQ(e1.Attributes, "");

    EXPECT_EQ(profile.Entries[2].Folder, "/srv/two");
    // Only the first bar separates. From "/srv/two|Error|again" the rest, "Error|again", stays
    // whole, second bar included.
    EXPECT_EQ(profile.Entries[2].LastSuccess, "Error|again");
    EXPECT_EQ(profile.Entries[2].ArchiveName, "_srv_two");
    EXPECT_EQ(profile.Entries[2].Attributes, "+R+H");
    // This value has neither quotes nor a bar, and is still accepted as a folder.
    EXPECT_EQ(profile.Entries[3].Folder, "/srv/three");
    EXPECT_EQ(profile.Entries[3].Attributes, "Incremental");
    EXPECT_EQ(profile.Entries[4].Folder, "");  // counted but missing
    EXPECT_EQ(profile.Entries[4].ArchiveName, "");
    EXPECT_EQ(profile.Entries[4].DestinationFolder, "/common");
    // Entry 0 was set inactive before the load, so this also shows that old entries are replaced
    // and not merged with the new ones.
    for (const FolderEntry& entry : profile.Entries) {
        EXPECT_TRUE(entry.Active);
    }

    const ProfileOptions& o = profile.Options;
    // A missing ArchiveFormat reads as 3, so 0 here proves that the key was read.
    EXPECT_EQ(o.ArchiveFormat, 0);
    EXPECT_EQ(o.CompressionLevel, -1);  // no such choice: none chosen
    EXPECT_EQ(o.CPUPriority, 1);        // keys under [Other] are ignored
    // These three keys are missing from the file. ExecuteOnlyIfSuccess reads as false here,
    // whereas the profile defaults set it to true, so the two sets of fall-backs must stay
    // separate.
    EXPECT_TRUE(o.AppendDateTime);
    EXPECT_FALSE(o.ExecuteOnlyIfSuccess);
    EXPECT_TRUE(o.VerifyArchives);
    EXPECT_EQ(o.FTPPort, 2121);
    EXPECT_EQ(o.FTPPass, "");
    // One outer pair of quotes is taken off and the inner pair stays, since it belongs to the
    // command: ""C:\Tools\after.exe"" in the file becomes "C:\Tools\after.exe" with its quotes.
    EXPECT_EQ(o.ExecuteAfterComplete, "\"C:\\Tools\\after.exe\"");

    EXPECT_TRUE(profile.ClearFiles);
    // The empty ClearFile1 is dropped and the gap closes, so ClearFile2 becomes rule 1. Folders
    // behave differently: a counted folder without a key stays as an empty entry, which keeps the
    // numbering.
    ASSERT_EQ(profile.ClearFileRules.size(), 2u);
    EXPECT_EQ(profile.ClearFileRules[0].Path, "/tmp/*.tmp");
    // Days is held as text and DaysLimit turns it into a number; a rule without a ClearFileDays
    // key keeps an empty text.
    EXPECT_EQ(profile.ClearFileRules[0].DaysLimit(), 7);
    EXPECT_EQ(profile.ClearFileRules[1].Path, "/var/log/*.log");
    EXPECT_EQ(profile.ClearFileRules[1].Days, "");
    // StopService1 is missing and is skipped, so the list holds two names although the count says
    // three.
    EXPECT_THAT(profile.StopServices, ElementsAre("cron", "ssh"));
    EXPECT_THAT(profile.RestartServices, ElementsAre("ssh"));
}

TEST_F(ProfileFileTest, MissingFileAndNamedSectionOpenEmptyWithMissingKeyValues) {
    for (const std::string& path : {tmp / "none.kvf", tmp / "section.kvf"}) {
        // The first path is never created and covers the missing file. The second exists, but its
        // keys stand under a named section, so its FolderCount=2 must not produce entries.
        WriteFile(tmp / "section.kvf", "[Profile]\nFolderCount=2\nFolder0=/a\nArchiveFormat=0\n");
        // Gives the load something to remove, in the second pass as well as the first.
        profile.Entries.push_back(FolderEntry{});
        ASSERT_TRUE(Load(path)) << error;
        EXPECT_TRUE(profile.Entries.empty());
        // A default-constructed ProfileOptions holds the values for missing keys. Its archive
        // format is 3, where DefaultProfileOptions has 0, so using the wrong one of the two would
        // show up here.
        EXPECT_EQ(profile.Options, ProfileOptions());
        EXPECT_EQ(profile.Options.ArchiveFormat, 3);
        EXPECT_EQ(profile.CurrentProfile, path);
    }
}

TEST_F(ProfileFileTest, BadValueFailsNamingFileAndKeyAndChangesNothing) {
    const std::string path = tmp / "bad.kvf";
    // The good keys come before the bad one, so a load that wrote into the model while reading
    // would already have replaced the entries when it fails. Without a section header, the keys
    // belong to the nameless section.
    WriteFile(path, "FolderCount=1\nFolder0=/x|\nVerifyArchives=yes\n");
    FolderEntry kept;
    kept.Folder = "/kept";
    profile.Entries.push_back(kept);
    profile.CurrentProfile = "/old.kvf";
    profile.SetChangeCount(3);
    EXPECT_FALSE(Load(path));
    // A key is named as backslash, section, backslash, key. The nameless section leaves nothing
    // between the two backslashes, so the message shows \\VerifyArchives, against
    // \Application\CPUPriority for a key in a named section.
    EXPECT_THAT(error,
                HasSubstr("Can't read value of key \"\\\\VerifyArchives\" as boolean type."));
    EXPECT_THAT(error, HasSubstr(path));
    // After a failed open the user still has the old profile: its entries, its path and its count
    // of unsaved changes must be what they were.
    ASSERT_EQ(profile.Entries.size(), 1u);
    EXPECT_EQ(profile.Entries[0].Folder, "/kept");
    EXPECT_EQ(profile.CurrentProfile, "/old.kvf");
    EXPECT_EQ(profile.ProfileChangeCount, 3);

    // The error member still holds the text about VerifyArchives, so the check for FolderCount
    // passes only if the second failure replaces it.
    WriteFile(path, "FolderCount=many\n");
    EXPECT_FALSE(Load(path));
    EXPECT_THAT(error, HasSubstr("\"\\\\FolderCount\" as integer"));
}

// MaxAgeDays: how old the last success may be for --status; a bad value names the key and the
// file, and leaves the model as it was.
TEST_F(ProfileFileTest, MaxAgeDaysIsReadAndCheckedWhenBad) {
    const std::string path = tmp / "age.kvf";
    const struct {
        std::string line;  // empty: the key is missing
        bool loads;
        // Not looked at for a line that fails to load; the check then expects the default.
        int32_t days;
        // Part of the expected message; it is not compared for a line that loads.
        std::string error;
    } cases[] = {
        {"", true, 7, ""},
        {"MaxAgeDays=30", true, 30, ""},
        {"MaxAgeDays=0", false, 0,
         "The key MaxAgeDays of \"" + path + "\" must be a number of days from 1 up, not 0."},
        {"MaxAgeDays=-2", false, 0, "not -2."},
        {"MaxAgeDays=week", false, 0, "\"\\\\MaxAgeDays\" as integer"},
    };
    for (const auto& c : cases) {
        WriteFile(path, "[]\r\nFolderCount=0\r\n" + (c.line.empty() ? "" : c.line + "\r\n"));
        // Starts each case from a new model. Otherwise the 30 read in the second case would still
        // be there after the failing ones, where the default is expected.
        profile = Profile();
        ASSERT_EQ(Load(path), c.loads) << c.line << error;
        if (!c.loads) {
            EXPECT_THAT(error, HasSubstr(c.error)) << c.line;
        }
        EXPECT_EQ(profile.MaxAgeDays, c.loads ? c.days : kDefaultMaxAgeDays) << c.line;
    }
}

TEST_F(ProfileFileTest, NegativeKeepGenerationsNamesKeyAndFile) {
    const std::string path = tmp / "generations.kvf";
    // Zero is a valid value for this key, unlike for MaxAgeDays, so -1 is the first value below
    // its range.
    WriteFile(path, "[]\r\nFolderCount=0\r\nKeepGenerations=-1\r\n");
    EXPECT_FALSE(Load(path));
    EXPECT_THAT(error, HasSubstr("The key KeepGenerations of \"" + path + "\" must be a number"));
    EXPECT_EQ(profile.KeepGenerations, 0);
}

// MaxAgeDays and KeepGenerations are written only where they differ from their defaults: a
// value set in the model is saved and read back, a default one leaves no key, and a key the
// file holds stays in its text while its value is not edited (its default value included), so
// a second save without edits gives the same bytes.
TEST_F(ProfileFileTest, CountKeysAreWrittenOnlyWhereTheyDifferFromTheirDefaults) {
    const std::string path = tmp / "counts.kvf";
    // Works as a marker because it lies below the range of both keys, so no row can need it as a
    // real edit.
    constexpr int32_t kUnedited = -1;
    // One row traced: the file holds MaxAgeDays=30 and the model is set to 7. As 7 is the default,
    // the save removes the key, and the next open gets 7 from the fall-back. With no edit,
    // "MaxAgeDays=007" keeps its zeros although it reads as 7, because the text is rewritten only
    // when the value differs.
    const struct {
        const char* key;
        // A pointer to member lets the same loop edit and check either field.
        int32_t Profile::*member;
        std::string line;   // in the file before; empty: the key is missing
        int32_t edit;       // the value set in the model, or kUnedited
        std::string saved;  // the key's line after the save; empty: no key
        // The value expected when the saved file is opened again.
        int32_t read;
    } cases[] = {
        {"MaxAgeDays", &Profile::MaxAgeDays, "", kUnedited, "", 7},
        {"MaxAgeDays", &Profile::MaxAgeDays, "MaxAgeDays=30", kUnedited, "MaxAgeDays=30", 30},
        {"MaxAgeDays", &Profile::MaxAgeDays, "MaxAgeDays=7", kUnedited, "MaxAgeDays=7", 7},
        {"MaxAgeDays", &Profile::MaxAgeDays, "MaxAgeDays=007", kUnedited, "MaxAgeDays=007", 7},
        {"MaxAgeDays", &Profile::MaxAgeDays, "", 14, "MaxAgeDays=14", 14},
        {"MaxAgeDays", &Profile::MaxAgeDays, "MaxAgeDays=30", 2, "MaxAgeDays=2", 2},
        {"MaxAgeDays", &Profile::MaxAgeDays, "MaxAgeDays=30", 7, "", 7},
        {"KeepGenerations", &Profile::KeepGenerations, "", kUnedited, "", 0},
        {"KeepGenerations", &Profile::KeepGenerations, "KeepGenerations=3", kUnedited,
         "KeepGenerations=3", 3},
        {"KeepGenerations", &Profile::KeepGenerations, "KeepGenerations=0", kUnedited,
         "KeepGenerations=0", 0},
        {"KeepGenerations", &Profile::KeepGenerations, "", 5, "KeepGenerations=5", 5},
        {"KeepGenerations", &Profile::KeepGenerations, "KeepGenerations=3", 0, "", 0},
    };
    for (const auto& c : cases) {
        const std::string label = c.line + " / " + std::to_string(c.edit);
        // The file is written anew for each row, since a save keeps what it finds there and a key
        // from the row before would otherwise survive.
        WriteFile(path, "[]\r\nFolderCount=0\r\n" + (c.line.empty() ? "" : c.line + "\r\n"));
        profile = Profile();
        ASSERT_TRUE(Load(path)) << label << error;
        if (c.edit != kUnedited) {
            profile.*c.member = c.edit;
        }
        ASSERT_TRUE(SaveProfile(profile, path, false, error)) << error;
        const std::string saved = ReadFile(path);
        if (c.saved.empty()) {
            EXPECT_THAT(saved, Not(HasSubstr(c.key))) << label;
        } else {
            // The line breaks on both sides make this match a whole line; without them,
            // "MaxAgeDays=3" would also be found in "MaxAgeDays=30".
            EXPECT_THAT(saved, HasSubstr("\r\n" + c.saved + "\r\n")) << label;
        }
        ASSERT_TRUE(Load(path)) << label << error;
        EXPECT_EQ(profile.*c.member, c.read) << label;
        // The model now comes from the saved file, so this second save has no edits to write and
        // must reproduce the bytes.
        ASSERT_TRUE(SaveProfile(profile, path, false, error)) << error;
        EXPECT_EQ(ReadFile(path), saved) << label;
    }
}

// The values are picked to be hard to store: a command with quotes of its own, a password with a
// tab, a folder with no last success next to one with "Aborted", and an inactive entry, which the
// file cannot record. Other tests lean on details such as the archive format 0 that comes from
// DefaultProfileOptions.
Profile SampleProfile() {
    Profile p;
    FolderEntry a;
    a.Folder = "/data/a";
    a.ArchiveName = "a";
    a.DestinationFolder = "/backup/%date%";
    a.Attributes = "-H";
    // Copies the archive name, destination and attributes of the first entry; the lines below
    // change the rest.
    FolderEntry b = a;
    b.Folder = "/data/b";
    b.LastSuccess = "Aborted";
    b.FileMask = "*.txt";
    b.ExcludeMask = "*.bak;*.tmp";
    b.Active = false;
    p.Entries = {a, b};
    p.Options = DefaultProfileOptions();
    p.Options.ExecuteAfterComplete = "\"/usr/bin/notify\" --done \"x\"";
    p.Options.FTPPass = "s3cret\tpass";
    p.Options.FTPUser = "user";
    p.ClearFiles = true;
    p.ClearFileRules = {{"/tmp/*.tmp", "3"}, {"/var/tmp/*", "All"}};
    p.StopServices = {"cron"};
    p.RestartServices = {"cron", "ssh"};
    return p;
}

TEST_F(ProfileFileTest, SaveThenOpenGivesTheSameModel) {
    const std::string path = tmp / "round.kvf";
    Profile saved = SampleProfile();
    saved.SetChangeCount(2);
    ASSERT_TRUE(SaveProfile(saved, path, false, error)) << error;
    // A successful save clears the count in the model it was given, which is why SaveProfile needs
    // a model it can change.
    EXPECT_EQ(saved.ProfileChangeCount, 0);

    std::string text = ReadFile(path);
    // The length is 4 characters for "[]" with its line break plus 30 for the first key line with
    // its own.
    EXPECT_EQ(text.substr(0, 34), "[]\r\nAlwaysSaveAbsolutePath=False\r\n");
    std::vector<std::string> keys;  // every line's key, in file order
    // Starts behind the 4 characters of the section line. Each round takes one line; at the empty
    // line that ends the section, the next break is found at pos itself and the loop stops.
    for (size_t pos = 4, end; (end = text.find("\r\n", pos)) != pos; pos = end + 2) {
        std::string line = text.substr(pos, end - pos);
        keys.push_back(FoldKeyName(line.substr(0, line.find('='))));
    }
    // The order is that of the folded names, so the keys are folded before the comparison.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Adds up to 51. The first term is two entries with six keys each. MaxAgeDays and
    // KeepGenerations are at their defaults in the sample and add nothing; a new key that is
    // written on every save changes this sum.
    EXPECT_EQ(keys.size(), 2 * 6 + 27 + 2 + 2 * 2 + 2 + 3 + 1u);
    EXPECT_THAT(text, HasSubstr("\r\nFolder1=\"/data/b|Aborted\"\r\n"));
    // The bar is written even when there is no last success.
    EXPECT_THAT(text, HasSubstr("\r\nFolder0=\"/data/a|\"\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nClearFileDays0=\"3\"\r\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("s3cret")));
    // Finds just the unnumbered key, because the keys of the entries have a digit before the
    // equals sign. A save stores the destination with each entry and writes no common one.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("DestinationFolder=")));
    // The empty line at the end is also what stops the loop over the lines above.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");

    ASSERT_TRUE(Load(path)) << error;
    // Built again from the same function, so the comparison does not depend on what the save did
    // to the model it was given.
    Profile expected = SampleProfile();
    expected.Entries[1].Active = true;  // every entry is active after an open
    EXPECT_EQ(profile.Entries, expected.Entries);
    // Includes the password, so its tab has to survive being obscured and revealed.
    EXPECT_EQ(profile.Options, expected.Options);
    EXPECT_EQ(profile.ClearFileRules, expected.ClearFileRules);
    EXPECT_EQ(profile.StopServices, expected.StopServices);
    EXPECT_EQ(profile.RestartServices, expected.RestartServices);
    EXPECT_TRUE(profile.ClearFiles);
}

// The stored form of a password differs at every obscuring: saving again without edits, as a
// profile and as the defaults, leaves the text as it was; a new password is obscured anew.
TEST_F(ProfileFileTest, SavingWithoutEditsKeepsTheFileByteForByte) {
    const std::string path = tmp / "same.kvf";
    Profile saved = SampleProfile();
    ASSERT_TRUE(SaveProfile(saved, path, false, error)) << error;
    const std::string first = ReadFile(path);
    ASSERT_TRUE(Load(path)) << error;
    // With an empty password nothing would be obscured, and the byte comparison would prove
    // nothing.
    ASSERT_FALSE(profile.Options.FTPPass.empty());
    // The obscuring is seeded from the millisecond clock: the next save sees another tick.
    for (const uint32_t start = platform::MillisecondClock();
         platform::MillisecondClock() == start;) {
    }
    ASSERT_TRUE(SaveProfile(profile, path, false, error)) << error;
    EXPECT_EQ(ReadFile(path), first);

    KeyValueStore settings;
    SaveProfileDefaults(profile, settings);
    // Selects the section for the reads below. The second read comes after another
    // SaveProfileDefaults without selecting again, so that call has to leave this section
    // selected.
    settings.SetSection(kApplicationSection);
    const std::string defaults = settings.ReadText("FTPPass", "");
    ASSERT_FALSE(defaults.empty());
    // Waits for another tick once more, so that a newly obscured password would really give a
    // different text.
    for (const uint32_t start = platform::MillisecondClock();
         platform::MillisecondClock() == start;) {
    }
    SaveProfileDefaults(profile, settings);
    EXPECT_EQ(settings.ReadText("FTPPass", ""), defaults);

    profile.Options.FTPPass = "changed";
    ASSERT_TRUE(SaveProfile(profile, path, false, error)) << error;
    ASSERT_TRUE(Load(path)) << error;
    EXPECT_EQ(profile.Options.FTPPass, "changed");
    EXPECT_THAT(ReadFile(path), ::testing::Not(HasSubstr("changed")));
}

TEST_F(ProfileFileTest, SaveKeepsUnknownKeysAndStaleEntriesAndFoldersOnlyWritesFolders) {
    const std::string path = tmp / "keep.kvf";
    Profile five = SampleProfile();
    for (int i = 0; i < 3; ++i) {
        // Entries 2 to 4 become copies of entry 0. Passing push_back an element of the same vector
        // is allowed, even when the vector has to grow.
        five.Entries.push_back(five.Entries[0]);
    }
    ASSERT_TRUE(SaveProfile(five, path, false, error));
    std::string text = ReadFile(path);
    // The saved text ends with an empty line, so the extra section can be appended directly.
    WriteFile(path, text + "[Notes]\r\nWho=\"me\"\r\n");

    // Folder3 and Folder4 now lie beyond the count. Their keys stay in the file, but an open stops
    // at FolderCount=3 and does not see them.
    five.Entries.resize(3);
    five.Entries[0].LastSuccess = "2024-06-01 12:00:00";
    five.Options.ArchiveFormat = 2;
    five.Running = true;
    five.IncrementChanges();  // not counted during a run
    // With true as the third argument only the folders are written, so the archive format 2 set
    // above must not reach the file.
    ASSERT_TRUE(SaveProfile(five, path, true, error));
    text = ReadFile(path);
    EXPECT_THAT(text, HasSubstr("FolderCount=3\r\n"));
    EXPECT_THAT(text, HasSubstr("Folder4=\"/data/a|\"\r\n"));
    EXPECT_THAT(text, HasSubstr("Folder0=\"/data/a|2024-06-01 12:00:00\"\r\n"));
    EXPECT_THAT(text, HasSubstr("ArchiveFormat=0\r\n"));  // folders only: options untouched
    EXPECT_THAT(text, HasSubstr("[Notes]\r\nWho=\"me\"\r\n"));
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(profile.Entries.size(), 3u);
}

TEST_F(ProfileFileTest, FailedSaveKeepsTheChangeCountAndTheOldFile) {
    Profile p = SampleProfile();
    p.SetChangeCount(5);
    const std::string blocked = tmp / "blocked.kvf";
    // A folder at the target path makes the write fail, whatever rights the user running the tests
    // has.
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(SaveProfile(p, blocked, false, error));
    EXPECT_THAT(error, HasSubstr(blocked));
    // The count must survive a failed save, or the edits would pass for saved and the user would
    // not be asked about them.
    EXPECT_EQ(p.ProfileChangeCount, 5);

    // SaveProfile does not create missing folders, whereas saving the settings file does.
    const std::string inMissingFolder = tmp / "no/such/x.kvf";
    EXPECT_FALSE(SaveProfile(p, inMissingFolder, false, error));
    EXPECT_THAT(error, HasSubstr(inMissingFolder));
    EXPECT_EQ(p.ProfileChangeCount, 5);
}

TEST_F(ProfileFileTest, ProfileDefaultsUseTheirOwnMissingKeyValues) {
    KeyValueStore settings;
    // Differs from the default of 0, so loading the defaults really changes the format, which
    // takes the change count from 0 to 1.
    profile.Options.ArchiveFormat = 1;
    ASSERT_TRUE(LoadProfileDefaults(profile, settings, error));
    EXPECT_EQ(profile.Options, DefaultProfileOptions());
    EXPECT_EQ(profile.Options.ArchiveFormat, 0);
    EXPECT_EQ(profile.Options.CompressionLevel, 2);
    EXPECT_TRUE(profile.Options.ExecuteOnlyIfSuccess);
    EXPECT_EQ(profile.ProfileChangeCount, 1);  // choosing the archive format counts

    Profile source = SampleProfile();
    source.Options.FTPPort = 990;
    source.SetChangeCount(7);
    SaveProfileDefaults(source, settings);
    // Storing the defaults does not save the profile itself, so its count of unsaved changes
    // stays, unlike after SaveProfile.
    EXPECT_EQ(source.ProfileChangeCount, 7);
    settings.SetSection("Application");
    EXPECT_EQ(settings.ReadInteger("FTPPort", 0), 990);
    // The defaults hold options; the folders and the clear-files settings belong to a profile.
    EXPECT_FALSE(settings.HasKey("FolderCount"));
    EXPECT_FALSE(settings.HasKey("ClearFiles"));
    // Moves away from the Application section, so the load has to select it by itself.
    settings.SetSection("");
    EXPECT_TRUE(LoadProfileDefaults(profile, settings, error));
    EXPECT_EQ(profile.Options, source.Options);

    settings.SetSection("Application");
    settings.WriteText("CPUPriority", "high");
    settings.SetSection("");
    Profile before = profile;
    EXPECT_FALSE(LoadProfileDefaults(profile, settings, error));
    EXPECT_THAT(error, HasSubstr("\\Application\\CPUPriority"));
    // One bad value rejects the whole set, and the options stay as they were.
    EXPECT_EQ(profile.Options, before.Options);
}

TEST_F(ProfileFileTest, NewProfileTakesTheDefaultsAndKeepsTheClearFilesRules) {
    profile = SampleProfile();
    profile.CurrentProfile = tmp / "old.kvf";
    profile.SetChangeCount(3);
    KeyValueStore settings;
    settings.SetSection("Application");
    // The one default stored: CompressionLevel must come out as 1, while the options without a key
    // take their values from DefaultProfileOptions.
    settings.WriteInteger("CompressionLevel", 1);
    settings.SetSection("");
    ASSERT_TRUE(NewProfile(profile, settings, error)) << error;
    EXPECT_TRUE(profile.IsUntitled());
    EXPECT_EQ(profile.ProfileChangeCount, 0);
    EXPECT_TRUE(profile.Entries.empty());
    EXPECT_TRUE(profile.StopServices.empty());
    EXPECT_TRUE(profile.RestartServices.empty());
    EXPECT_EQ(profile.Options.CompressionLevel, 1);
    EXPECT_EQ(profile.Options.ArchiveFormat, 0);
    // These rules outlive the old profile, while its folders and service lists are emptied.
    EXPECT_TRUE(profile.ClearFiles);
    EXPECT_EQ(profile.ClearFileRules.size(), 2u);
}

// Needs no temporary folder, as the model is used here without a file.
TEST(ProfileModelTest, CaptionAndChangeCounting) {
    Profile profile;
    std::vector<std::string> captions;
    profile.CaptionChanged = [&](const std::string& caption) { captions.push_back(caption); };
    EXPECT_TRUE(profile.IsUntitled());
    EXPECT_EQ(profile.Caption(), "Tarvelo - Untitled.kvf");
    profile.IncrementChanges();
    EXPECT_EQ(profile.Caption(), "Tarvelo - Untitled.kvf *");
    profile.Running = true;
    profile.IncrementChanges();
    EXPECT_EQ(profile.ProfileChangeCount, 1);
    // One caption for two calls: the second came during a run, changed nothing and therefore
    // reported nothing.
    EXPECT_THAT(captions, ElementsAre("Tarvelo - Untitled.kvf *"));
    // The model is the same in both calls, with one change counted; passing true suppresses the
    // question all the same.
    EXPECT_TRUE(profile.ShouldAskToSave(false));
    EXPECT_FALSE(profile.ShouldAskToSave(true));
    profile.ClearFiles = true;
    profile.ClearFileRules = {{"/tmp/*", ""}};
    // Gives the profile a name, so that being untitled after the reset is a result of the reset.
    profile.CurrentProfile = "/x.kvf";
    profile.Entries.push_back(FolderEntry{});
    profile.StopServices = {"a"};
    profile.ResetForNew();
    EXPECT_TRUE(profile.Entries.empty());
    EXPECT_TRUE(profile.StopServices.empty());
    EXPECT_TRUE(profile.ClearFiles);
    EXPECT_EQ(profile.ClearFileRules.size(), 1u);
    EXPECT_TRUE(profile.IsUntitled());
}

}  // namespace
}  // namespace tarvelo
