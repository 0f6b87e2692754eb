// Tests of the application settings file, the Preferences checks and the recent lists.
#include "profile/settings.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "profile/preferences_check.h"
#include "profile/preferences_choices.h"
#include "profile/stored_password.h"
#include "support/test_support.h"

namespace tarvelo {
namespace {

using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// Adds nothing to the base but a name for the group; the tests that need no files use plain TEST
// instead.
class SettingsTest : public test::TempDirTest {};

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    SettingsFile file;
    // Taken before the load because a missing LastUpdateCheck is given the time of loading.
    auto before = std::chrono::system_clock::now();
    // A missing file counts as a successful load, as on a first start.
    ASSERT_TRUE(file.Load(tmp / "none.kvs")) << file.Error();
    const Settings& v = file.Values;
    EXPECT_EQ(v.WinRARFormat, "RAR");
    EXPECT_EQ(v.WinRARParameters, "-r -dh -m5 -s");
    EXPECT_EQ(v.SevenZipFormat, "7Z");
    EXPECT_EQ(v.SevenZipParameters, "-r -t7z");
    EXPECT_EQ(v.WinZipFormat, "ZIP");
    EXPECT_EQ(v.WinZipParameters, "-ex -rp");
    // The default depends on the machine: /usr/bin/7z is preferred and 7zz is taken when the first
    // is absent. With neither installed, nothing is checked.
    if (platform::FileExists("/usr/bin/7z")) {
        EXPECT_EQ(v.SevenZipPath, "/usr/bin/7z");
    } else if (platform::FileExists("/usr/bin/7zz")) {
        EXPECT_EQ(v.SevenZipPath, "/usr/bin/7zz");
    }
    EXPECT_EQ(v.SMTPPort, 25);
    EXPECT_FALSE(v.SMTPAuthenticate);
    EXPECT_TRUE(v.SMTPUseTLS);
    EXPECT_TRUE(v.FTPUseTLS);
    EXPECT_TRUE(v.SaveLogs);
    EXPECT_EQ(v.LogFolder, DefaultLogFolder());
    // The folder ends with a slash, so anything that builds or compares this path has to expect
    // one.
    EXPECT_EQ(v.LogFolder.back(), '/');
    EXPECT_EQ(v.DateFormat, "yyyy_mm_dd_hhnn");
    EXPECT_EQ(v.ReplaceInvalidCharacterWith, "_");
    EXPECT_TRUE(v.SpacesToUnderscores);
    EXPECT_FALSE(v.LowercaseFilenames);
    EXPECT_EQ(v.DefaultArchiveName, 0);
    EXPECT_EQ(v.DefaultDestinationFolder, 0);
    // The second of slack lets a time pass that was cut to whole seconds.
    EXPECT_GE(v.LastUpdateCheck, before - std::chrono::seconds(1));
    EXPECT_FALSE(v.FirstTimeHelp);
    EXPECT_EQ(v.CompressionThreads, 0);  // one per core
    EXPECT_TRUE(v.FolderMRU.empty());
    EXPECT_TRUE(v.ProfileMRU.empty());
}

TEST_F(SettingsTest, HandWrittenFileWithOddValues) {
    const std::string path = tmp / "settings.kvs";
    const std::string existing = tmp / "p1.kvf";
    WriteFile(existing, "");
    // The obscured form differs from call to call, so the test has to make it at run time and
    // cannot hold a fixed text.
    std::string stored = ObscureStoredPassword("mail-pass");
    // The slash operator binds tighter than plus, so each path is joined before it is added to the
    // text. The lines end with a bare line feed here; the saved file is later expected to have CR
    // LF.
    WriteFile(path,
              "[Application]\n"
              "7ZIPPath=\"/opt/7zz\"\n"
              "SMTPPort=587\n"
              "FTPUseTLS=False\n"
              "SMTPPassword=\"" +
                  stored +
                  "\"\n"
                  "ReplaceInvalidCharacterWith=\n"
                  "DefaultDestinationFolder=7\n"
                  "DefaultArchiveName=1\n"
                  "CompressionThreads=-3\n"
                  "LastUpdateCheck=date:2020-01-02 03:04:05\n"
                  "FolderMRUCount=3\n"
                  "FolderMRUItem0=\"/b1\"\n"
                  "FolderMRUItem2=\"/missing/is/kept\"\n"
                  "MRUCount=3\n"
                  "MRUItem0=\"" +
                  tmp / "gone.kvf" +
                  "\"\n"
                  "MRUItem1=\"" +
                  existing +
                  "\"\n"
                  "MRUItem2=\"" +
                  tmp.path() +
                  "\"\n"
                  "FTPSites=2\n");
    SettingsFile file;
    ASSERT_TRUE(file.Load(path)) << file.Error();
    const Settings& v = file.Values;
    EXPECT_EQ(v.SevenZipPath, "/opt/7zz");
    EXPECT_EQ(v.SMTPPort, 587);
    EXPECT_EQ(v.SMTPPassword, "mail-pass");
    // Each protocol has its own switch: turning TLS off for FTP leaves the default for SMTP on.
    EXPECT_FALSE(v.FTPUseTLS);
    EXPECT_TRUE(v.SMTPUseTLS);
    // The key is present but empty, which is treated like a missing one: the replacement falls
    // back to an underscore.
    EXPECT_EQ(v.ReplaceInvalidCharacterWith, "_");
    // No such choice as 7, so the first one is used, while the 1 for DefaultArchiveName is valid
    // and kept.
    EXPECT_EQ(v.DefaultDestinationFolder, 0);
    EXPECT_EQ(v.DefaultArchiveName, 1);
    EXPECT_EQ(v.CompressionThreads, 0);  // a negative count means all cores
    // The prefix "date:" in front of the value is accepted and is not part of the time.
    EXPECT_EQ(FormatStoreDateTime(v.LastUpdateCheck), "2020-01-02 03:04:05");
    // Item 1 is missing and is skipped. Folders are not checked for existence, so an entry on a
    // drive that is not mounted stays in the list.
    EXPECT_THAT(v.FolderMRU, ElementsAre("/b1", "/missing/is/kept"));
    // Profiles are checked: gone.kvf was never created and is dropped. The check asks whether the
    // path exists, not whether it is a file, which is why the temporary folder itself passes.
    EXPECT_THAT(v.ProfileMRU, ElementsAre(existing, tmp.path()));

    // Close: the layout keys and both recent lists are written; other keys survive.
    file.Values.HorizontalSplitter = 120;
    file.Values.Details = true;
    file.Values.ProfileMRU = {existing};
    // Writes a fixed group of keys and leaves the text of the others as it was.
    ASSERT_TRUE(file.Save()) << file.Error();
    std::string text = ReadFile(path);
    EXPECT_THAT(text, HasSubstr("\r\nHorizontalSplitter=120\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nDetails=True\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nMRUCount=1\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nMRUItem2=\""));  // beyond the count: stays unread
    EXPECT_THAT(text, HasSubstr("\r\nFTPSites=2\r\n"));
    // The file said 3, but the gap was closed when the list was read, so two items are written
    // back.
    EXPECT_THAT(text, HasSubstr("\r\nFolderMRUCount=2\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nDefaultDestinationFolder=7\r\n"));  // not a close key
    // The header is 13 characters long and its line break 2 more.
    EXPECT_EQ(text.substr(0, 15), "[Application]\r\n");
}

TEST_F(SettingsTest, BadValueIsReportedWithFileAndKey) {
    const std::string path = tmp / "bad.kvs";
    WriteFile(path, "[Application]\nSMTPPort=twenty-five\nSaveLogs=False\n");
    SettingsFile file;
    EXPECT_FALSE(file.Load(path));
    EXPECT_THAT(file.Error(), HasSubstr("\\Application\\SMTPPort\" as integer type."));
    EXPECT_THAT(file.Error(), HasSubstr(path));
    // The bad value takes its default, the same as a missing one.
    EXPECT_EQ(file.Values.SMTPPort, 25);
    EXPECT_FALSE(file.Values.SaveLogs);  // the rest is read
    // Tells the two reasons for a failed load apart: the file was read, and just a value in it was
    // bad.
    EXPECT_FALSE(file.FileUnreadable());
}

// Every bad value is named (key and file) and takes its default; the good ones are read.
TEST_F(SettingsTest, EveryBadValueGetsItsOwnWarningAndItsDefault) {
    const std::string path = tmp / "bad.kvs";
    // The date is well formed but too late: a 64-bit clock that counts nanoseconds from 1970 ends
    // in 2262. The good SMTPPort stands between bad lines, so reading has to go on after a
    // failure.
    WriteFile(path,
              "[Application]\nLastUpdateCheck=date:2300-01-01 00:00:00\nSaveLogs=sometimes\n"
              "SMTPPort=2525\nCompressionThreads=many\n");
    SettingsFile file;
    const auto before = std::chrono::system_clock::now();
    EXPECT_FALSE(file.Load(path));
    EXPECT_FALSE(file.FileUnreadable());
    // Pairs each key with the type name its warning must use; the names are those of the value
    // types, not of C++.
    const struct {
        const char* key;
        const char* type;
    } bad[] = {{"LastUpdateCheck", "DateTime"},
               {"SaveLogs", "boolean"},
               {"CompressionThreads", "integer"}};
    // An equal count together with exactly one match for each key leaves no room for a repeated or
    // an unexpected warning.
    ASSERT_EQ(file.Warnings().size(), std::size(bad));
    for (const auto& b : bad) {
        const std::string needle =
            std::string("\\Application\\") + b.key + "\" as " + b.type + " type.";
        EXPECT_EQ(std::count_if(file.Warnings().begin(), file.Warnings().end(),
                                [&](const std::string& w) {
                                    return w.find(needle) != std::string::npos &&
                                           w.find(path) != std::string::npos;
                                }),
                  1)
            << b.key;
    }
    // Loading a file that does not exist yields the defaults to compare with, so they need not be
    // repeated here.
    SettingsFile missing;
    ASSERT_TRUE(missing.Load(tmp / "none.kvs"));
    const Settings& defaults = missing.Values;
    EXPECT_GE(file.Values.LastUpdateCheck, before);  // missing: the time of loading
    EXPECT_EQ(file.Values.SaveLogs, defaults.SaveLogs);
    EXPECT_EQ(file.Values.CompressionThreads, defaults.CompressionThreads);
    EXPECT_EQ(file.Values.SMTPPort, 2525);

    SettingsFile unreadable;
    // A folder under the file's name exists but cannot be read as a file.
    fs::create_directories(tmp / "folder.kvs");
    EXPECT_FALSE(unreadable.Load(tmp / "folder.kvs"));
    EXPECT_TRUE(unreadable.FileUnreadable());
    // Warnings are about single values, so a file that could not be read has none.
    EXPECT_TRUE(unreadable.Warnings().empty());
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndLocateFollowsTheOverrides) {
    SettingsFile file;
    // Neither of the two folders exists yet; the load accepts that and the save has to create
    // them.
    const std::string path = tmp / "config/tarvelo/settings.kvs";
    ASSERT_TRUE(file.Load(path));
    ASSERT_TRUE(file.Save()) << file.Error();
    EXPECT_TRUE(platform::FileExists(path));

    EXPECT_EQ(SettingsFile::LocateFile("/explicit"), "/explicit");
    // Keep the environment of the other tests as it was.
    struct Restore {
        std::string name;
        std::optional<std::string> value;
        ~Restore() { value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str()); }
    };
    // Copies the value into a string at once, because the pointer from getenv may become invalid
    // with the next setenv.
    auto current = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // The old values have to be taken before the first change below.
    Restore restoreSettings{"TARVELO_SETTINGS", current("TARVELO_SETTINGS")};
    Restore restoreConfig{"XDG_CONFIG_HOME", current("XDG_CONFIG_HOME")};
    // This variable outranks the configuration folder and would hide it if the machine running the
    // tests had it set.
    unsetenv("TARVELO_SETTINGS");
    setenv("XDG_CONFIG_HOME", (tmp / "xdg").c_str(), 1);
    EXPECT_EQ(SettingsFile::LocateFile(), tmp / "xdg/tarvelo/settings.kvs");
    setenv("TARVELO_SETTINGS", "/from/env", 1);
    EXPECT_EQ(SettingsFile::LocateFile(), "/from/env");
    // The order is the explicit path, then TARVELO_SETTINGS, then the folder from XDG_CONFIG_HOME.
    EXPECT_EQ(SettingsFile::LocateFile("/explicit"), "/explicit");

    // Logs go to the user's state folder, never to the program's (not writable once installed).
    Restore restoreState{"XDG_STATE_HOME", current("XDG_STATE_HOME")};
    Restore restoreHome{"HOME", current("HOME")};
    // HOME is the base of the fall-back, so it is moved into the temporary folder to make the
    // expected path predictable.
    setenv("HOME", (tmp / "home").c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultLogFolder(), tmp / "home/.local/state/tarvelo/");
    // A relative path is not valid for the XDG variables, so it counts as not set and the folder
    // under HOME is used.
    setenv("XDG_STATE_HOME", "relative/ignored", 1);
    EXPECT_EQ(DefaultLogFolder(), tmp / "home/.local/state/tarvelo/");
    setenv("XDG_STATE_HOME", (tmp / "state").c_str(), 1);
    EXPECT_EQ(DefaultLogFolder(), tmp / "state/tarvelo/");
    // A new object is needed, because the default is worked out from the environment when the file
    // is loaded.
    SettingsFile fresh;
    ASSERT_TRUE(fresh.Load(tmp / "none.kvs"));
    EXPECT_EQ(fresh.Values.LogFolder, tmp / "state/tarvelo/");
}

TEST_F(SettingsTest, PreferencesChecksInOrder) {
    const std::string sound = tmp / "ok.wav";
    WriteFile(sound, "RIFF");
    auto exists = [](const std::string& path) { return platform::FileExists(path); };
    struct Case {
        // Changes one thing in otherwise default settings, so a message can come only from that
        // change.
        std::function<void(Settings&)> edit;
        const char* message;
        const char* field;
        // What the replacement character must be after the check, which may correct the settings
        // it is given.
        const char* replacement;
    };
    // An empty replacement is corrected to an underscore without a message. A slash gives a
    // message, and the value still goes back to the underscore. The -EP2 row shows that the case
    // of the letters does not matter, and "dd mmm yyyy" that spaces are allowed in a date format.
    const Case cases[] = {
        {[](Settings&) {}, "", "", "_"},
        {[](Settings& s) { s.WinRARParameters = "-r -EP2"; },
         "Expand path command (-ep2) not allowed. Tarvelo will add this automatically.",
         "edWinRARParameters", "_"},
        {[&](Settings& s) { s.SuccessSound = sound; }, "", "", "_"},
        {[&](Settings& s) { s.SuccessSound = sound + ".missing"; }, "Sound file not found.",
         "edSuccessSound", "_"},
        {[&](Settings& s) { s.FailSound = sound + ".missing"; }, "Sound file not found.",
         "edFailSound", "_"},
        {[](Settings& s) { s.DateFormat = "yyyy/mm/dd"; },
         "\\/:*?\"<>| not allowed in date format.", "cbDateFormat", "_"},
        {[](Settings& s) { s.DateFormat = "dd mmm yyyy"; }, "", "", "_"},
        {[](Settings& s) { s.ReplaceInvalidCharacterWith = ""; }, "", "", "_"},
        {[](Settings& s) { s.ReplaceInvalidCharacterWith = "/"; },
         "\\/:*?\"<>| not allowed as replacement character.", "edReplaceInvalidChar", "_"},
        {[](Settings& s) { s.ReplaceInvalidCharacterWith = "-"; }, "", "", "-"},
    };
    for (const Case& c : cases) {
        Settings edited;
        c.edit(edited);
        // Takes the settings by reference and may change them, so each row gets an object of its
        // own.
        PreferencesProblem problem = CheckPreferences(edited, exists);
        EXPECT_EQ(problem.Message, c.message);
        EXPECT_EQ(problem.Field, c.field);
        EXPECT_EQ(edited.ReplaceInvalidCharacterWith, c.replacement);
    }
    // The compared lengths, 7 and 9, are those of "Invalid" and "Example: "; the rest of the text
    // is not fixed, since the example may contain the current time.
    EXPECT_EQ(DateFormatExample("yyyy\"").substr(0, 7), "Invalid");
    EXPECT_EQ(DateFormatExample("dd mmm yyyy").substr(0, 9), "Example: ");
    EXPECT_EQ(FormatBoxItem({"RAR", "ZIP"}, "ZIP"), "ZIP");
    // A type the list does not offer falls back to its first item.
    EXPECT_EQ(FormatBoxItem({"RAR", "ZIP"}, "CAB"), "RAR");
}

TEST_F(SettingsTest, ApplyPreferencesWritesKeysAndKeepsValidChoices) {
    SettingsFile file;
    ASSERT_TRUE(file.Load(tmp / "s.kvs"));
    Settings edited = file.Values;
    edited.SMTPPassword = "pw";
    edited.DateFormat = "dd mmm yyyy";
    // The pair holds the choices of the two boxes, first the archive name and then the destination
    // folder; -1 means that nothing is chosen.
    ApplyPreferences(file, edited, {1, -1});
    EXPECT_EQ(file.Values.DateFormat, "dd mmm yyyy");
    EXPECT_EQ(file.Values.DefaultArchiveName, 1);
    EXPECT_EQ(file.Values.DefaultDestinationFolder, 0);  // nothing chosen: unchanged
    KeyValueStore& store = file.Store();
    store.SetSection("Application");
    // The -1 does reach the store, although the value in use stays at 0. The fall-back of 9 proves
    // that the key is really there.
    EXPECT_EQ(store.ReadInteger("DefaultDestinationFolder", 9), -1);
    EXPECT_EQ(store.ReadText("DateFormat", ""), "dd mmm yyyy");
    EXPECT_NE(store.ReadText("SMTPPassword", ""), "pw");
    EXPECT_EQ(RevealStoredPassword(store.ReadText("SMTPPassword", "")), "pw");
}

// An OK without edits leaves the file as it was, byte for byte: keys the file lacks are not
// added and the obscured password keeps its stored form (obscuring it again would give another
// text). An edit writes its own key alone.
TEST_F(SettingsTest, ApplyPreferencesWritesOnlyWhatChanged) {
    const std::string path = tmp / "settings.kvs";
    WriteFile(path, "[Application]\r\nSMTPServer=\"mail.example.org\"\r\nSMTPPassword=\"" +
                        ObscureStoredPassword("secret") + "\"\r\nDateFormat=\"dd mmm yyyy\"\r\n");
    {
        // Loading and saving once brings the hand-written text into the program's own layout, so
        // the comparison below sees just what ApplyPreferences did.
        SettingsFile first;  // the file as the program writes it
        ASSERT_TRUE(first.Load(path)) << first.Error();
        ASSERT_TRUE(first.Store().Save(path));
    }
    const std::string text = ReadFile(path);
    SettingsFile file;
    ASSERT_TRUE(file.Load(path)) << file.Error();
    const Settings loaded = file.Values;
    // Passes back exactly what was loaded, the two box choices included; any other index would
    // count as an edit.
    ApplyPreferences(file, loaded, {loaded.DefaultArchiveName, loaded.DefaultDestinationFolder});
    ASSERT_TRUE(file.Store().Save(path)) << file.Store().Error();
    EXPECT_EQ(ReadFile(path), text);

    Settings edited = loaded;
    edited.SMTPPort = 2525;
    edited.SMTPPassword = "another";
    // Both choices are still at their default of 0, so the port and the password are the edits in
    // this call.
    ApplyPreferences(file, edited, {0, 0});
    ASSERT_TRUE(file.Store().Save(path));
    const std::string saved = ReadFile(path);
    EXPECT_THAT(saved, HasSubstr("SMTPPort=2525\r\n"));
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("another")));
    // Stands for the keys that the file lacked and nobody edited: their defaults must not appear
    // in it.
    EXPECT_THAT(saved, ::testing::Not(HasSubstr("WinRARPath")));
    SettingsFile reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.Values.SMTPPassword, "another");
    EXPECT_EQ(reread.Values.SMTPPort, 2525);
    // A key that was not edited has to survive the save next to the changed ones.
    EXPECT_EQ(reread.Values.DateFormat, "dd mmm yyyy");
}

// A password the file held in clear is never used; typing one in stores it obscured.
TEST_F(SettingsTest, PasswordTypedInReplacesOneHeldInClear) {
    const std::string path = tmp / "settings.kvs";
    WriteFile(path, "[Application]\r\nSMTPPassword=\"in clear\"\r\n");
    SettingsFile file;
    ASSERT_TRUE(file.Load(path));
    // The load succeeds but sets this flag, so the program can tell a refused password from one
    // that was never entered.
    ASSERT_TRUE(file.Values.SMTPPasswordNotStored);
    Settings edited = file.Values;
    edited.SMTPPassword = "typed";
    ApplyPreferences(file, edited, {0, 0});
    // The edited copy still carried the flag, so it is ApplyPreferences that has to clear it once
    // a new password is stored.
    EXPECT_FALSE(file.Values.SMTPPasswordNotStored);
    ASSERT_TRUE(file.Store().Save(path));
    // The old text has to be gone from the file too, not merely unused.
    EXPECT_THAT(ReadFile(path), ::testing::Not(HasSubstr("clear")));
    SettingsFile reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.Values.SMTPPassword, "typed");
}

// What the boxes offer passes the checks: every date format, and each archiver's own type.
TEST(PreferencesChoicesTest, OfferedDateFormatsAreAcceptedAndFormatted) {
    for (const char* format : kDateFormats) {
        Settings edited;
        edited.DateFormat = format;
        // No function is given to look for files, so this works as long as default settings name
        // no sound to check.
        EXPECT_FALSE(CheckPreferences(edited, nullptr).Failed()) << format;
        EXPECT_EQ(DateFormatExample(format).substr(0, 9), "Example: ") << format;
    }
    // The format used by default is also the first one offered.
    EXPECT_EQ(std::string(kDateFormats.front()), Settings().DateFormat);
    const Settings defaults;
    EXPECT_EQ(FormatBoxItem({kWinRARFormats.begin(), kWinRARFormats.end()}, "RAR"), "RAR");
    EXPECT_EQ(FormatBoxItem({kSevenZipFormats.begin(), kSevenZipFormats.end()}, "7Z"), "7Z");
    EXPECT_EQ(FormatBoxItem({kWinZipFormats.begin(), kWinZipFormats.end()}, "ZIP"), "ZIP");
    // As the default is the first item of each list, it is also what FormatBoxItem falls back to
    // for an unknown type.
    EXPECT_EQ(defaults.WinRARFormat, kWinRARFormats.front());
    EXPECT_EQ(defaults.SevenZipFormat, kSevenZipFormats.front());
    EXPECT_EQ(defaults.WinZipFormat, kWinZipFormats.front());
}

TEST(UpdateCheckTest, DueOnTheFifteenthDay) {
    Settings settings;
    // The current time is passed in as an argument, so the test can move it forward without
    // waiting.
    settings.LastUpdateCheck = std::chrono::system_clock::now();
    const auto day = std::chrono::hours(24);
    EXPECT_FALSE(UpdateCheckDue(settings, settings.LastUpdateCheck));
    // The limit itself counts as due: one second less than 15 days is too early, and exactly 15
    // days is enough.
    EXPECT_FALSE(
        UpdateCheckDue(settings, settings.LastUpdateCheck + 15 * day - std::chrono::seconds(1)));
    EXPECT_TRUE(UpdateCheckDue(settings, settings.LastUpdateCheck + 15 * day));
    // Wins over the age, even at twice the interval.
    settings.NeverCheckForUpdates = true;
    EXPECT_FALSE(UpdateCheckDue(settings, settings.LastUpdateCheck + 30 * day));
}

TEST(LicenceQuestionTest, AskedOnlyWhileInstalledNotAgreedAndAnswerable) {
    const struct {
        // In the first row alone the question is asked. Each other row differs from it in one or
        // two conditions, and any one of them is enough to stay silent: already accepted, not
        // installed, or nobody there to answer.
        bool accepted, installed, unattended, asked;
    } cases[] = {{false, true, false, true},
                 {true, true, false, false},
                 {false, false, false, false},
                 {false, true, true, false}};
    for (const auto& c : cases) {
        Settings settings;
        settings.AcceptEULA = c.accepted;
        EXPECT_EQ(LicenceQuestionDue(settings, c.installed, c.unattended), c.asked)
            << c.accepted << c.installed << c.unattended;
    }
}

// The agreement and the update check are saved at once, each as its one key.
TEST_F(SettingsTest, LicenceAgreementAndUpdateCheckSaveTheirKeyAlone) {
    const std::string path = tmp / "settings.kvs";
    // The date is quoted and has no "date:" prefix here; the load has to accept this form as well.
    WriteFile(path,
              "[Application]\r\nSMTPServer=\"mail.example.org\"\r\n"
              "LastUpdateCheck=\"2020-01-01 10:00:00\"\r\n");
    SettingsFile file;
    ASSERT_TRUE(file.Load(path)) << file.Error();
    EXPECT_FALSE(file.Values.AcceptEULA);
    const DateTime now = std::chrono::system_clock::now();
    EXPECT_TRUE(UpdateCheckDue(file.Values, now));
    // Writes the file by itself, with no Save after it.
    ASSERT_TRUE(file.StoreLicenceAccepted()) << file.Error();
    EXPECT_THAT(ReadFile(path), HasSubstr("AcceptEULA=True\r\n"));
    EXPECT_THAT(ReadFile(path), HasSubstr("SMTPServer=\"mail.example.org\"\r\n"));
    EXPECT_THAT(ReadFile(path), ::testing::Not(HasSubstr("WinRARPath")));
    ASSERT_TRUE(file.StoreUpdateCheck(now)) << file.Error();
    EXPECT_THAT(ReadFile(path), ::testing::Not(HasSubstr("2020-01-01")));
    // Save would add this layout key, so its absence shows that the narrower write was used.
    EXPECT_THAT(ReadFile(path), ::testing::Not(HasSubstr("HorizontalSplitter")));

    SettingsFile reread;
    ASSERT_TRUE(reread.Load(path)) << reread.Error();
    EXPECT_TRUE(reread.Values.AcceptEULA);
    // The checks stay a day away from the limit of 15 on either side, because the time was stored
    // as text and may have lost its fraction of a second.
    EXPECT_FALSE(UpdateCheckDue(reread.Values, now + std::chrono::hours(24 * 14)));
    EXPECT_TRUE(UpdateCheckDue(reread.Values, now + std::chrono::hours(24 * 16)));
}

TEST_F(SettingsTest, ProfileMRUMovesTheSameFileToTheTop) {
    std::vector<std::string> mru;
    // Twelve additions are enough to fill the list to its limit; the newest stands in front and
    // the oldest fall off the end.
    for (int i = 0; i < 12; ++i) {
        AddToProfileMRU(mru, "/p/" + std::to_string(i) + ".kvf");
    }
    ASSERT_EQ(mru.size(), kProfileMRUMax);
    EXPECT_EQ(mru.front(), "/p/11.kvf");
    // The path is cleaned before it is compared, so "/p/x/../5.kvf" counts as "/p/5.kvf". That
    // works on the text, as none of these folders has to exist.
    AddToProfileMRU(mru, "/p/x/../5.kvf");
    EXPECT_EQ(mru.front(), "/p/5.kvf");
    // Moving an entry to the top must neither lengthen the list nor leave a second copy behind.
    EXPECT_EQ(mru.size(), kProfileMRUMax);
    EXPECT_EQ(std::count(mru.begin(), mru.end(), "/p/5.kvf"), 1);
    std::filesystem::path cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back right after the call and
    // before any check.
    std::filesystem::current_path(tmp.path());
    AddToProfileMRU(mru, "rel.kvf");
    std::filesystem::current_path(cwd);
    // A relative name is stored as a full path, so the entry still points to the same file when
    // the program is later started from another folder.
    EXPECT_EQ(mru.front(), tmp / "rel.kvf");
}

}  // namespace
}  // namespace tarvelo
