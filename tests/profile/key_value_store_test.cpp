// Tests of KeyValueStore: the file layout, value forms, recognition rules and conversions.
#include "profile/key_value_store.h"

#include <filesystem>
#include <random>

#include "support/test_support.h"

namespace tarvelo {
namespace {

using test::ReadFile;
using test::TempDirTest;
using test::WriteFile;

// Checks a text store of keys in sections: how values are written, how their type is recognised on
// reading, how they convert and how files are loaded and saved. Data goes in through the typed
// Write methods or as text, is rendered by ToText and is parsed again by FromText or Load. Each
// store keeps a current section, which reads and writes use, and the message of its first failed
// conversion; FromText resets both. The last test feeds random text and checks that rendering and
// parsing agree.
KeyValueStore FromText(const std::string& text) {
    KeyValueStore store;
    store.FromText(text);
    return store;
}

TEST(KeyValueStoreTest, WritesSectionsSortedKeysAndEveryValueForm) {
    KeyValueStore store;
    store.SetSection("zeta");
    // Sections and keys are written out of order on purpose. In the output the root section "[]"
    // comes first and names are sorted ignoring case, so "flag" stands between "Empty" and
    // "Number".
    store.WriteInteger("Z", 1);
    store.SetSection("");
    store.WriteInteger("ArchiveName2", 2);
    // Names sort as text, not by number: "ArchiveName10" comes before "ArchiveName2" because "1"
    // is less than "2".
    store.WriteInteger("ArchiveName10", -10);
    store.WriteBoolean("flag", true);
    store.WriteBoolean("Off", false);
    store.WriteText("Empty", "");
    store.WriteText("Plain", "C:\\Data 1");
    // The quotes in the file are what tells this text from the integer 123 when it is read again.
    store.WriteText("Number", "123");
    // A tab cannot stand in the plain quoted form, so the value gets the "text:" prefix, where a
    // control character becomes "$" and two hex digits and "$" itself is doubled: a$09b$$c.
    store.WriteText("Tabbed", "a\tb$c");
    store.WriteText("Under_Score", "x");
    store.SetSection("Application");
    store.WriteText("Key", "value");

    EXPECT_EQ(store.ToText(),
              "[]\r\n"
              "ArchiveName10=-10\r\n"
              "ArchiveName2=2\r\n"
              "Empty=\r\n"
              "flag=True\r\n"
              "Number=\"123\"\r\n"
              "Off=False\r\n"
              "Plain=\"C:\\Data 1\"\r\n"
              "Tabbed=text:\"a$09b$$c\"\r\n"
              "Under_Score=\"x\"\r\n"
              "\r\n"
              "[Application]\r\n"
              "Key=\"value\"\r\n"
              "\r\n"
              "[zeta]\r\n"
              "Z=1\r\n"
              "\r\n");
}

TEST(KeyValueStoreTest, KeyNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    KeyValueStore store;
    store.WriteInteger("FolderCount", 1);
    // The second spelling changes the value of the existing key and neither renames it nor adds
    // another.
    store.WriteInteger("FOLDERCOUNT", 2);
    EXPECT_EQ(store.ReadInteger("foldercount", 0), 2);
    EXPECT_EQ(store.ToText(), "[]\r\nFolderCount=2\r\n\r\n");
    EXPECT_EQ(FromText("").ToText(), "");  // nothing stands before the first header
}

TEST(KeyValueStoreTest, RecognisesValuesInTheDocumentedOrder) {
    struct Case {
        const char* line;
        StoredType type;
        const char* text;  // ReadText of the key
    };
    // Quotes are tested first, so "$09" inside them is no escape, while a single quote sign is no
    // pair and stays text. 2147483648 is one more than a 32-bit integer holds and becomes Int64.
    // Numbers keep their spelling, as "007" and "+7" show. A date that does not exist, such as 29
    // February 2023, stays text with its prefix. In the "text:" form only the outer quotes
    // delimit, so inner ones need no escape, and only the first "=" splits the line.
    const Case cases[] = {
        {"K=", StoredType::Text, ""},
        {"K=\"quoted\"", StoredType::Text, "quoted"},
        {"K=\"$09\"", StoredType::Text, "$09"},  // quotes: taken literally
        {"K=\"", StoredType::Text, "\""},
        {"K=123", StoredType::Integer, "123"},
        {"K=-5", StoredType::Integer, "-5"},
        {"K=+7", StoredType::Integer, "+7"},
        {"K=007", StoredType::Integer, "007"},
        {"K=2147483648", StoredType::Int64, "2147483648"},
        {"K=1.5", StoredType::Float, "1.5"},
        {"K=-", StoredType::Text, "-"},
        {"K=1.2.3", StoredType::Text, "1.2.3"},
        {"K=1,5", StoredType::Text, "1,5"},
        {"K=tRUE", StoredType::Boolean, "True"},
        {"K=false", StoredType::Boolean, "False"},
        {"K=yes", StoredType::Text, "yes"},
        {"K=TEXT:\"a$0D$0Ab$$\"", StoredType::Text, "a\r\nb$"},
        {"K=text:\"say \"hi\"$09\"", StoredType::Text, "say \"hi\"\t"},
        {"K=date:2024-02-29 13:05:09", StoredType::DateTime, "2024-02-29 13:05:09"},
        {"K=date:2023-02-29 13:05:09", StoredType::Text, "date:2023-02-29 13:05:09"},
        {"K=date:4048-02-29 23:59:59", StoredType::Text, "date:4048-02-29 23:59:59"},
        {"K=some words", StoredType::Text, "some words"},
        {"K==x", StoredType::Text, "=x"},
        {"  K = 1  ", StoredType::Integer, "1"},  // blanks around "=" are layout
    };
    for (const Case& c : cases) {
        KeyValueStore store = FromText(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(store.TypeOf("K"), c.type);
        // The default "?" is no expected text, so a key that was not recognised at all would show.
        EXPECT_EQ(store.ReadText("K", "?"), c.text);
    }
}

TEST(KeyValueStoreTest, LoadSkipsCommentsAndOtherLinesAndSplitsSections) {
    KeyValueStore store = FromText(
        "Before=1\n"
        "; comment=1\n"
        "# comment=2\n"
        "/ comment=3\n"
        "\\comment=4\n"
        "no equals sign\n"
        "\n"
        "[Application]\r\n"
        "  Inside=\"x\"  \r\n"
        "[]\n"
        "After=2\n");
    EXPECT_EQ(store.ReadInteger("Before", 0), 1);
    // "[]" switches back to the root, so this key joins "Before", which stood ahead of any header.
    EXPECT_EQ(store.ReadInteger("After", 0), 2);
    EXPECT_FALSE(store.HasKey("; comment"));
    EXPECT_FALSE(store.HasKey("Inside"));
    store.SetSection("APPLICATION");
    // Sections are found without regard to case too, and the blanks around the line are gone.
    EXPECT_EQ(store.ReadText("inside", ""), "x");
    // Comments and lines without "=" are not kept, so they disappear when the store is written
    // again. The section keeps its spelling from the file, not the one passed to SetSection.
    EXPECT_EQ(store.ToText(),
              "[]\r\nAfter=2\r\nBefore=1\r\n\r\n[Application]\r\nInside=\"x\"\r\n\r\n");
}

TEST(KeyValueStoreTest, NamedSectionOnlyLeavesTheRootEmpty) {
    KeyValueStore store = FromText("[Other]\nFolderCount=3\n");
    // The key exists only under [Other]. A key missing from the current section gives the default
    // and does not count as a failure.
    EXPECT_EQ(store.ReadInteger("FolderCount", 0), 0);
    EXPECT_FALSE(store.Failed());
}

TEST(KeyValueStoreTest, ConvertsBetweenTypes) {
    KeyValueStore store = FromText("Count=123\nFlag=TRUE\nZero=0\nText=\"-42\"\nWord=\"false\"\n");
    EXPECT_EQ(store.ReadInteger("Count", 0), 123);
    EXPECT_EQ(store.ReadText("Count", ""), "123");
    // Any number other than 0 reads as true, and in the other direction true reads as 1 and as
    // "True". Quoted texts are converted by their content, so "-42" still gives a number.
    EXPECT_TRUE(store.ReadBoolean("Count", false));
    EXPECT_FALSE(store.ReadBoolean("Zero", true));
    EXPECT_TRUE(store.ReadBoolean("Flag", false));
    EXPECT_EQ(store.ReadInteger("Flag", 0), 1);
    EXPECT_EQ(store.ReadText("Flag", ""), "True");
    EXPECT_EQ(store.ReadInteger("Text", 0), -42);
    EXPECT_FALSE(store.ReadBoolean("Word", true));
    EXPECT_EQ(store.ReadInt64("Count", 0), 123);
    EXPECT_DOUBLE_EQ(store.ReadFloat("Count", 0), 123.0);
    EXPECT_FALSE(store.Failed());

    store.WriteText("Number", "123");
    // The stored type stays Text; the conversion happens only in the read that follows.
    EXPECT_EQ(store.TypeOf("Number"), StoredType::Text);
    EXPECT_EQ(store.ReadInteger("Number", 0), 123);
}

TEST(KeyValueStoreTest, FailedConversionGivesDefaultAndKeepsFirstMessage) {
    struct Case {
        const char* line;
        const char* section;
        std::function<void(const KeyValueStore&)> read;
        const char* message;
    };
    // The key is named with its section between backslashes, so the root's empty name gives two in
    // a row. 4294967296 is 2 to the power of 32: cutting it to 32 bits would give 0, but the read
    // must return the default 7. 1.5 is not rounded for an integer read, and True is no float even
    // though it reads as the integer 1.
    const Case cases[] = {
        {"Flag=yes", "", [](const KeyValueStore& s) { EXPECT_TRUE(s.ReadBoolean("Flag", true)); },
         "Can't read value of key \"\\\\Flag\" as boolean type."},
        {"N=abc", "Application",
         [](const KeyValueStore& s) { EXPECT_EQ(s.ReadInteger("N", 7), 7); },
         "Can't read value of key \"\\Application\\N\" as integer type."},
        {"N=4294967296", "", [](const KeyValueStore& s) { EXPECT_EQ(s.ReadInteger("N", 7), 7); },
         "Can't read value of key \"\\\\N\" as integer type."},
        {"N=1.5", "", [](const KeyValueStore& s) { EXPECT_EQ(s.ReadInt64("N", 7), 7); },
         "Can't read value of key \"\\\\N\" as Int64 type."},
        {"N=True", "", [](const KeyValueStore& s) { EXPECT_EQ(s.ReadFloat("N", 7), 7); },
         "Can't read value of key \"\\\\N\" as float type."},
        {"D=\"2024-13-01\"", "",
         [](const KeyValueStore& s) { EXPECT_EQ(s.ReadDateTime("D", DateTime{}), DateTime{}); },
         "Can't read value of key \"\\\\D\" as DateTime type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        KeyValueStore store;
        store.FromText(std::string("[") + c.section + "]\n" + c.line + "\n");
        // Parsing leaves the root selected, so the section has to be chosen before the read.
        store.SetSection(c.section);
        c.read(store);
        EXPECT_EQ(store.Error(), c.message);
        store.ReadBoolean("Missing", false);  // a later read keeps the first message
        // Parsing new text clears the old message and returns to the root section: even after the
        // "Application" row the next message names "\\Bad".
        store.FromText("Bad=x");
        store.ReadInteger("Bad", 0);
        EXPECT_EQ(store.Error(), "Can't read value of key \"\\\\Bad\" as integer type.");
    }
}

TEST(KeyValueStoreTest, TextsComeBackUnchangedAfterSaveAndLoad) {
    // Many of these look like another value form or contain its signs. "123", "True" and
    // "date:..." must stay text, the line break must not end the line in the file, and the blanks
    // around "padded" must survive although blanks around a value are otherwise layout.
    const std::string texts[] = {
        "",
        "plain",
        "\"C:\\Program Files\\tool.exe\"",
        "\"C:\\tool.exe\" /x \"y\"",
        "\"",
        "tab\there",
        "cost $5\tnow $$",
        "line\r\nbreak",
        "123",
        "True",
        "text:\"x\"",
        "date:2020-01-01 00:00:00",
        "Grüße, 日本",
        " padded ",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        KeyValueStore store;
        store.WriteText("Value", text);
        KeyValueStore again = FromText(store.ToText());
        EXPECT_EQ(again.TypeOf("Value"), StoredType::Text);
        // Reading with "?" as default tells an empty text that came back from a key that was lost.
        EXPECT_EQ(again.ReadText("Value", "?"), text);
    }
}

TEST(KeyValueStoreTest, DateTimesUseOneFixedForm) {
    std::tm tm{};
    tm.tm_year = 2021 - 1900;
    // Months count from 0, so 6 is July.
    tm.tm_mon = 6;
    tm.tm_mday = 4;
    tm.tm_hour = 9;
    tm.tm_min = 8;
    tm.tm_sec = 7;
    // Lets mktime decide whether daylight saving applies, so the expected text holds in whatever
    // zone the test runs. The stored form is local time.
    tm.tm_isdst = -1;
    DateTime when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    KeyValueStore store;
    // The 600 ms are cut off, not rounded up: the file says 09:08:07, and reading it gives the
    // whole second again.
    store.WriteDateTime("LastUpdateCheck", when + std::chrono::milliseconds(600));
    EXPECT_EQ(store.ToText(), "[]\r\nLastUpdateCheck=date:2021-07-04 09:08:07\r\n\r\n");
    KeyValueStore again = FromText(store.ToText());
    EXPECT_EQ(again.ReadDateTime("LastUpdateCheck", DateTime{}), when);
    EXPECT_EQ(again.ReadText("LastUpdateCheck", ""), "2021-07-04 09:08:07");
    // A quoted text of the same form converts as well, without the "date:" prefix.
    EXPECT_EQ(FromText("D=\"2021-07-04 09:08:07\"").ReadDateTime("D", DateTime{}), when);
}

class KeyValueStoreFileTest : public TempDirTest {};

TEST_F(KeyValueStoreFileTest, FileWrittenEditedByHandAndReadBack) {
    const std::string path = tmp / "profile.kvf";
    KeyValueStore store;
    store.WriteInteger("FolderCount", 2);
    store.WriteText("Folder0", "/data/a|");
    store.WriteText("Folder1", "/data/b|Error");
    store.WriteBoolean("VerifyArchives", true);
    store.WriteText("Keep", "kept");
    ASSERT_TRUE(store.Save(path)) << store.Error();
    std::string written = ReadFile(path);
    // The root header is written even when it is the only section, and lines end in CR LF.
    EXPECT_EQ(written.substr(0, 4), "[]\r\n");

    // An editor with LF line ends: change values, add a comment and a section, drop quotes.
    WriteFile(path,
              "[]\n"
              "; edited by hand\n"
              "FolderCount = 2\n"
              "Folder0=/data/a|2024-01-01\n"
              "Folder1=\"/data/b|Error\"\n"
              "VerifyArchives=FALSE\n"
              "Keep=\"kept\"\n"
              "Port=2121\n"
              "[Extra]\n"
              "X=1\n");
    KeyValueStore edited;
    ASSERT_TRUE(edited.Load(path));
    // Neither the blanks around "=" nor the missing quotes of Folder0 change what is read.
    EXPECT_EQ(edited.ReadInteger("FolderCount", 0), 2);
    EXPECT_EQ(edited.ReadText("Folder0", ""), "/data/a|2024-01-01");
    EXPECT_EQ(edited.ReadText("Folder1", ""), "/data/b|Error");
    EXPECT_FALSE(edited.ReadBoolean("VerifyArchives", true));
    EXPECT_EQ(edited.ReadInteger("Port", 21), 2121);

    // Load, write one key, save: every other key survives.
    edited.WriteText("Folder0", "/data/c|");
    ASSERT_TRUE(edited.Save(path));
    // The file is rendered anew, not patched: the comment is gone, line ends are CR LF, keys are
    // sorted, quotes are back and FALSE has become False. The keys added by hand and their section
    // remain.
    EXPECT_EQ(ReadFile(path),
              "[]\r\n"
              "Folder0=\"/data/c|\"\r\n"
              "Folder1=\"/data/b|Error\"\r\n"
              "FolderCount=2\r\n"
              "Keep=\"kept\"\r\n"
              "Port=2121\r\n"
              "VerifyArchives=False\r\n"
              "\r\n"
              "[Extra]\r\n"
              "X=1\r\n"
              "\r\n");
}

TEST_F(KeyValueStoreFileTest, MissingFileLoadsEmpty) {
    KeyValueStore store;
    store.WriteInteger("Old", 1);
    // A missing file counts as an empty one, not as an error, and the load still drops what the
    // store held before.
    EXPECT_TRUE(store.Load(tmp / "none.kvf"));
    EXPECT_FALSE(store.HasKey("Old"));
    EXPECT_EQ(store.ReadInteger("FolderCount", 5), 5);
    EXPECT_FALSE(store.Failed());
}

TEST_F(KeyValueStoreFileTest, FailedSaveNamesTheFileAndLeavesTheOldOneWhole) {
    KeyValueStore store;
    store.WriteText("Key", "value");
    const std::string missingFolder = tmp / "no/such/folder/x.kvf";
    EXPECT_FALSE(store.Save(missingFolder));
    EXPECT_NE(store.Error().find(missingFolder), std::string::npos) << store.Error();

    // A folder in the way of the rename: the save fails and leaves no temporary file behind.
    std::filesystem::create_directory(tmp / "taken.kvf");
    // A folder with something in it cannot be replaced by renaming a file onto it, and the file
    // inside shows whether the old content was touched.
    WriteFile(tmp / "taken.kvf/inside", "old");
    KeyValueStore other;
    other.WriteText("Key", "value");
    EXPECT_FALSE(other.Save(tmp / "taken.kvf"));
    EXPECT_NE(other.Error().find("taken.kvf"), std::string::npos);
    EXPECT_EQ(ReadFile(tmp / "taken.kvf/inside"), "old");
    int files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(tmp.path())) {
        ++files;
    }
    // The listing does not descend into folders, so a leftover temporary file beside "taken.kvf"
    // would make this 2.
    EXPECT_EQ(files, 1);  // only "taken.kvf"

    // Something that exists but cannot be read as a file is an error, unlike a missing path.
    EXPECT_FALSE(other.Load(tmp / "taken.kvf"));
    EXPECT_NE(other.Error().find("taken.kvf"), std::string::npos);
}

TEST_F(KeyValueStoreFileTest, SaveReplacesAndKeepsThePermissions) {
    const std::string path = tmp / "settings";
    WriteFile(path, "old");
    namespace fs = std::filesystem;
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
    // that did not take over the old mode would be noticed.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    KeyValueStore store;
    store.WriteInteger("A", 1);
    ASSERT_TRUE(store.Save(path));
    EXPECT_EQ(ReadFile(path), "[]\r\nA=1\r\n\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Saving also makes this path the store's file name.
    EXPECT_EQ(store.FileName(), path);
}

TEST(KeyValueStoreTest, GarbageNeverCrashesAndReloadsToTheSameText) {
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(20240611);
    // Fragments of the format itself reach the parser's branches far more often than random bytes
    // do. The zero byte is built by length, since a plain literal would end at it and give an
    // empty string, and the long number is too large even for 64 bits.
    const std::string pieces[] = {"[",
                                  "]",
                                  "=",
                                  "\"",
                                  "text:",
                                  "date:",
                                  "$",
                                  "$0",
                                  "$4A",
                                  "\r",
                                  "\n",
                                  "\t",
                                  " ",
                                  "#",
                                  ";",
                                  "/",
                                  "\\",
                                  "-",
                                  "+",
                                  ".",
                                  "1",
                                  "99999999999999999999",
                                  "True",
                                  "x",
                                  "\xEF\xBB\xBF",
                                  "\x01",
                                  std::string(1, '\0'),
                                  "\xff",
                                  "2024-01-02 03:04:05"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Every third round uses up to 199 random bytes seeded by the round number; the others
        // join up to 39 pieces.
        if (round % 3 == 0) {
            text = test::RandomBytes(random() % 200, static_cast<uint32_t>(round));
        } else {
            int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) {
                text += pieces[random() % std::size(pieces)];
            }
        }
        KeyValueStore store = FromText(text);
        std::string once = store.ToText();
        KeyValueStore again = FromText(once);
        // The input is not compared with the output, since comments and layout are dropped. Once
        // rendered, though, the text must reproduce itself exactly, or each load and save could
        // alter a file a little more.
        ASSERT_EQ(again.ToText(), once) << "input: " << testing::PrintToString(text);
        // The results are ignored: whatever type the garbage produced, each conversion has to
        // return, also for the empty key name.
        for (const char* key : {"x", "K", "1", ""}) {
            store.ReadText(key, "");
            store.ReadInteger(key, 0);
            store.ReadBoolean(key, false);
            store.ReadDateTime(key, DateTime{});
            store.ReadFloat(key, 0);
            store.ReadInt64(key, 0);
        }
    }
}

}  // namespace
}  // namespace tarvelo
