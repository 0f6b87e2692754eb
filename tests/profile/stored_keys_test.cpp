// Profile and settings files with every key set: what the reader takes in, the writer puts back
// byte for byte (passwords by what they reveal), and a key left out comes back with its default.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "profile/profile_file.h"
#include "profile/settings.h"
#include "profile/stored_password.h"
#include "support/test_support.h"

namespace tarvelo {
namespace {

using test::ReadFile;
using test::WriteFile;

// A section as the program lays it out: keys sorted by their folded names, CR LF, an empty line.
std::string Section(const std::string& name, std::vector<std::string> lines) {
    // Orders the lines by the text before the first "=", so values play no part in the order.
    // `lines` is taken by value: the caller's list keeps its own order while this copy is sorted.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return FoldKeyName(a.substr(0, a.find('='))) < FoldKeyName(b.substr(0, b.find('=')));
    });
    // An empty name gives the header "[]", under which profile keys stand; settings use
    // "[Application]".
    std::string text = "[" + name + "]\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text + "\r\n";
}

// Cuts at the first "=", so a later "=" inside a value does no harm. A line without "=" comes back
// whole.
std::string KeyOf(const std::string& line) {
    return line.substr(0, line.find('='));
}

// The stored form of a password is salted afresh by every save, so the lines holding one compare
// by the password they reveal (with the pass phrase in force).
std::string PasswordsRevealed(const std::string& text) {
    std::string out;
    for (size_t pos = 0, end; pos < text.size(); pos = end + 2) {
        end = text.find("\r\n", pos);
        std::string line = text.substr(pos, end - pos);
        const std::string key = KeyOf(line);
        if (key == "FTPPass" || key == "SMTPPassword" || key == "ArchivePassword") {
            std::string value = line.substr(key.size() + 1);
            if (value.size() >= 2) {
                value = value.substr(1, value.size() - 2);
            }
            line = key + "=<" + RevealStoredPassword(value) + ">";
        }
        out += line + "\r\n";
    }
    return out;
}

// Every key of a profile file, none at its missing-key value.
std::vector<std::string> FullProfileLines() {
    return {
        "FolderCount=2",
        "Folder0=\"/data/My Größe \"x\"|2024-06-01 12:00:00\"",
        "FileMask0=\"*.txt;*.doc\"",
        "ExcludeMask0=\"*.tmp\"",
        "ArchiveName0=\"mine\"",
        "DestinationFolder0=\"/backup/%date%\"",
        "Attributes0=\"+H-S\"",
        "Folder1=\"/data/b|Aborted\"",
        "FileMask1=\"*.c\"",
        "ExcludeMask1=\"~*\"",
        "ArchiveName1=\"b\"",
        "DestinationFolder1=\"/backup\"",
        "Attributes1=\"Incremental\"",
        "ArchiveFormat=2",
        "CompressionLevel=1",
        "CPUPriority=0",
        "AppendDateTime=False",
        "AlwaysSaveAbsolutePath=True",
        "MinimizeExternalArchiver=True",
        "EmptyFolders=True",
        "DeleteFolders=True",
        "DeleteOnlyIfSuccessful=True",
        "VerifyArchives=False",
        "StoreEmptyFolders=True",
        "ExecuteAfterComplete=\"/usr/bin/notify-send\"",
        "ExecuteAfterCompleteParameters=text:\"a$09b$$\"",
        "ExecuteOnlyIfSuccess=True",
        "SendEMail=True",
        "EMailAddress=\"me@example.org\"",
        "MailArchives=True",
        "MailArchivesTo=\"you@example.org\"",
        "UploadToFTP=True",
        "FTPServer=\"ftp.example.org\"",
        "FTPPort=2121",
        "FTPUser=\"backup\"",
        "FTPPass=\"" + ObscureStoredPassword("s3cret") + "\"",
        "FTPFolder=\"/in\"",
        "ArchiveEncryption=2",
        "ArchivePassword=\"" + ObscureStoredPassword("zip s3cret") + "\"",
        "ArchivePasswordFile=\"/etc/tarvelo/archive.pw\"",
        "ClearFiles=True",
        "ClearFileCount=1",
        "ClearFile0=\"/tmp/*.tmp\"",
        "ClearFileDays0=\"3\"",
        "StopServiceCount=1",
        "StopService0=\"cron\"",
        "RestartServiceCount=2",
        "RestartService0=\"cron\"",
        "RestartService1=\"ssh\"",
    };
}

class StoredKeysTest : public test::TempDirTest {
  protected:
    // The pass phrase is shared by the whole process and outlives the temporary folder. Loading a
    // settings file can set it, so it is cleared here, even after a failed assertion, to keep it
    // out of the next test.
    ~StoredKeysTest() override { SetPasswordPassPhrase(""); }

    // Opens `lines` as a profile file and saves it to a new file, so only what the writer
    // writes is there; returns the new file's text.
    std::string OpenAndSaveProfile(const std::vector<std::string>& lines) {
        const std::string in = tmp / "in.kvf";
        const std::string out = tmp / "out.kvf";
        // The defaults test comes here once per key in the same folder, so the file of the
        // previous round must go first: a line left in it could hide a key that is no longer
        // written. On the first round there is nothing to remove, which is no error.
        std::filesystem::remove(out);
        WriteFile(in, Section("", lines));
        Profile profile;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(LoadProfile(profile, in, FileNameRules(), error)) << error;
        EXPECT_TRUE(SaveProfile(profile, out, false, error)) << error;
        return ReadFile(out);
    }
};

TEST_F(StoredKeysTest, ProfileWithEveryKeySetSavesBackTheSameKeysAndValues) {
    const std::vector<std::string> lines = FullProfileLines();
    // Compares the whole text, so an additional key, a missing one or a different order fails as
    // surely as a wrong value.
    EXPECT_EQ(PasswordsRevealed(OpenAndSaveProfile(lines)), PasswordsRevealed(Section("", lines)));

    Profile profile;
    std::string error;
    // Reads the in.kvf that OpenAndSaveProfile() left behind, so this must come after that call.
    // The round trip alone would miss a mistake the reader and writer make alike; the values in
    // memory show it. ASSERT keeps Entries[0] from being read when the load failed.
    ASSERT_TRUE(LoadProfile(profile, tmp / "in.kvf", FileNameRules(), error)) << error;
    EXPECT_EQ(profile.Entries[0].Folder, "/data/My Größe \"x\"");
    EXPECT_EQ(profile.Entries[0].LastSuccess, "2024-06-01 12:00:00");
    EXPECT_EQ(profile.Options.FTPPass, "s3cret");
    EXPECT_EQ(profile.Options.ExecuteAfterCompleteParameters, "a\tb$");
}

// A profile saved over itself without edits keeps its bytes, the obscured password included;
// a changed password, or one the file held in clear, is obscured anew.
TEST_F(StoredKeysTest, ProfileSavedOverItselfKeepsItsBytesAndStoredPassword) {
    const std::string path = tmp / "same.kvf";
    const std::vector<std::string> lines = FullProfileLines();
    WriteFile(path, Section("", lines));
    Profile profile;
    std::string error;
    ASSERT_TRUE(LoadProfile(profile, path, FileNameRules(), error)) << error;
    ASSERT_TRUE(SaveProfile(profile, path, false, error)) << error;
    const std::string once = ReadFile(path);
    ASSERT_TRUE(SaveProfile(profile, path, false, error)) << error;
    EXPECT_EQ(ReadFile(path), once);
    for (const std::string& line : lines) {
        if (line.starts_with("FTPPass=")) {
            EXPECT_NE(once.find(line + "\r\n"), std::string::npos) << "the file's own stored form";
        }
    }

    struct Case {
        std::string inFile;  // FTPPass as the file holds it
        std::string password;
    } cases[] = {
        {ObscureStoredPassword("s3cret"), "changed"}, {"in-clear", "typed"}, {"", ""}, {"", "new"}};
    for (const Case& c : cases) {
        WriteFile(path, "[]\r\nFTPPass=\"" + c.inFile + "\"\r\n");
        Profile edited;
        edited.Options.FTPPass = c.password;
        ASSERT_TRUE(SaveProfile(edited, path, false, error)) << error;
        const std::string text = ReadFile(path);
        const size_t at = text.find("FTPPass=");
        ASSERT_NE(at, std::string::npos);
        std::string stored = text.substr(at + 8, text.find("\r\n", at) - at - 8);
        if (stored.size() >= 2 && stored.front() == '"') {
            stored = stored.substr(1, stored.size() - 2);
        }
        EXPECT_TRUE(IsStoredPassword(stored)) << c.inFile;
        EXPECT_EQ(RevealStoredPassword(stored), c.password) << c.inFile;
        EXPECT_EQ(stored == c.inFile, c.inFile.empty() && c.password.empty()) << c.inFile;
    }
}

// Each key left out of the full file comes back as the line of its missing-key value.
TEST_F(StoredKeysTest, ProfileKeyLeftOutComesBackWithItsDefault) {
    const std::map<std::string, std::string> defaults = {
        {"Folder1", "Folder1=\"|\""},
        {"FileMask0", "FileMask0=\"*.*\""},
        {"ExcludeMask1", "ExcludeMask1="},
        {"Attributes0", "Attributes0="},
        {"ArchiveFormat", "ArchiveFormat=3"},
        {"CompressionLevel", "CompressionLevel=3"},
        {"CPUPriority", "CPUPriority=1"},
        {"AppendDateTime", "AppendDateTime=True"},
        {"AlwaysSaveAbsolutePath", "AlwaysSaveAbsolutePath=False"},
        {"MinimizeExternalArchiver", "MinimizeExternalArchiver=False"},
        {"EmptyFolders", "EmptyFolders=False"},
        {"DeleteFolders", "DeleteFolders=False"},
        {"DeleteOnlyIfSuccessful", "DeleteOnlyIfSuccessful=False"},
        {"VerifyArchives", "VerifyArchives=True"},
        {"StoreEmptyFolders", "StoreEmptyFolders=False"},
        {"ExecuteAfterComplete", "ExecuteAfterComplete="},
        {"ExecuteAfterCompleteParameters", "ExecuteAfterCompleteParameters="},
        {"ExecuteOnlyIfSuccess", "ExecuteOnlyIfSuccess=False"},
        {"SendEMail", "SendEMail=False"},
        {"EMailAddress", "EMailAddress="},
        {"MailArchives", "MailArchives=False"},
        {"MailArchivesTo", "MailArchivesTo="},
        {"UploadToFTP", "UploadToFTP=False"},
        {"FTPServer", "FTPServer="},
        {"FTPPort", "FTPPort=21"},
        {"FTPUser", "FTPUser="},
        {"FTPPass", "FTPPass="},
        {"FTPFolder", "FTPFolder="},
        {"ArchiveEncryption", "ArchiveEncryption=0"},
        {"ArchivePassword", "ArchivePassword="},
        {"ArchivePasswordFile", "ArchivePasswordFile="},
        {"ClearFiles", "ClearFiles=False"},
        {"ClearFileDays0", "ClearFileDays0="},
    };
    const std::vector<std::string> full = FullProfileLines();
    for (const auto& [key, defaultLine] : defaults) {
        SCOPED_TRACE(key);
        std::vector<std::string> without;
        std::vector<std::string> expected;
        for (const std::string& line : full) {
            if (KeyOf(line) != key) {
                without.push_back(line);
            }
            expected.push_back(KeyOf(line) == key ? defaultLine : line);
        }
        ASSERT_EQ(without.size() + 1, full.size()) << "the full file has the key";
        EXPECT_EQ(PasswordsRevealed(OpenAndSaveProfile(without)),
                  PasswordsRevealed(Section("", expected)));
    }
}

// Every key of the settings file, none at its missing-key value. Keys the program only reads
// (the pass phrase, the thread count, the date of the last update check) are not written back.
struct SettingsLines {
    // Both loaded and expected in the saved file.
    std::vector<std::string> written;
    // Loaded together with `written`, but must be absent from the saved file.
    std::vector<std::string> readOnly;
};

SettingsLines FullSettingsLines(const std::string& existingProfile) {
    SetPasswordPassPhrase("another phrase");
    const std::string password = ObscureStoredPassword("mail-pass");
    SetPasswordPassPhrase("");
    return {{
                "WinRARPath=\"/opt/rar\"",
                "WinRARFormat=\"ZIP\"",
                "WinRARParameters=\"-r\"",
                "7ZIPPath=\"/opt/7zz\"",
                "7ZIPFormat=\"ZIP\"",
                "7ZIPParameters=\"-tzip\"",
                "WinZipPath=\"/opt/wz\"",
                "WinZipFormat=\"ZIPX\"",
                "WinZipParameters=\"-a\"",
                "SMTPServer=\"mail.example.org\"",
                "SMTPPort=587",
                "SMTPAuthenticate=True",
                "SMTPUser=\"me\"",
                "SMTPPassword=\"" + password + "\"",
                "SMTPEMail=\"me@example.org\"",
                "SMTPUseTLS=False",
                "FTPUseTLS=False",
                "SuccessSound=\"/s/ok.wav\"",
                "FailSound=\"/s/bad.wav\"",
                "SaveLogs=False",
                "LogFolder=\"/var/log/tv/\"",
                "DateFormat=\"yyyy\"",
                "ReplaceInvalidCharacterWith=\"-\"",
                "SpacesToUnderscores=False",
                "LowercaseFilenames=True",
                "DefaultArchiveName=1",
                "DefaultDestinationFolder=2",
                "LastDestinationFolder=\"/backup\"",
                "FolderMRUCount=2",
                "FolderMRUItem0=\"/backup\"",
                "FolderMRUItem1=\"/elsewhere\"",
                "DefaultStartupFolder=\"/home\"",
                "ShellTreeFolder=\"/home/me\"",
                "DisableProfileChangedWarning=True",
                "NeverCheckForUpdates=True",
                "NotifyOnSuccess=True",
                "FirstTimeHelp=True",
                "DisplayHelp=True",
                "HorizontalSplitter=120",
                "VerticalSplitter=340",
                "LargeIcons=True",
                "SmallItems=True",
                "List=True",
                "Details=True",
                "MRUCount=1",
                "MRUItem0=\"" + existingProfile + "\"",
            },
            {
                "PassPhrase=\"another phrase\"",
                "CompressionThreads=3",
                "LastUpdateCheck=date:2026-01-02 03:04:05",
            }};
}

// Loads `lines` as a settings file, empties its store and writes every key the program writes
// (Preferences, the first start, the close); returns the file's new text.
std::string LoadAndWriteSettings(const test::TempDir& tmp, const std::vector<std::string>& lines,
                                 Settings& loaded) {
    const std::string path = tmp / "settings.kvs";
    WriteFile(path, Section("Application", lines));
    SettingsFile file;
    EXPECT_TRUE(file.Load(path)) << file.Error();
    // Taken before anything is written, so the caller sees what the load alone produced.
    loaded = file.Values;
    // Without this, a key that the writers forget would survive from the loaded text and be saved
    // anyway. What is saved now has to come from the values in memory.
    file.Store().Clear();
    file.WritePreferences();
    file.WriteFirstStart();
    EXPECT_TRUE(file.Save()) << file.Error();
    // Save() has replaced the input file, so this is the new text and not the lines written above.
    return ReadFile(path);
}

TEST_F(StoredKeysTest, SettingsWithEveryKeySetSaveBackTheSameKeysAndValues) {
    const std::string profilePath = tmp / "p.kvf";
    WriteFile(profilePath, "");
    const SettingsLines full = FullSettingsLines(profilePath);
    std::vector<std::string> lines = full.written;
    lines.insert(lines.end(), full.readOnly.begin(), full.readOnly.end());
    Settings loaded;
    // Must run before the comparison below: both sides hold passwords obscured under the file's
    // phrase, and that phrase is in force only after this load.
    const std::string saved = LoadAndWriteSettings(tmp, lines, loaded);  // sets the pass phrase
    // Expects the written keys alone, so a read-only key that turns up in the saved file fails
    // too.
    EXPECT_EQ(PasswordsRevealed(saved), PasswordsRevealed(Section("Application", full.written)));
    EXPECT_EQ(loaded.SMTPPassword, "mail-pass") << "revealed with the file's pass phrase";
    EXPECT_EQ(loaded.PassPhrase, "another phrase");
    EXPECT_EQ(loaded.CompressionThreads, 3);
    // The "date:" mark belongs to the stored form and is not part of the text parsed here.
    EXPECT_EQ(loaded.LastUpdateCheck, ParseStoreDateTime("2026-01-02 03:04:05"));
}

TEST_F(StoredKeysTest, SettingsKeyLeftOutComesBackWithItsDefault) {
    const std::string profilePath = tmp / "p.kvf";
    WriteFile(profilePath, "");
    const SettingsLines full = FullSettingsLines(profilePath);
    const Settings d = DefaultSettings();
    const std::map<std::string, std::string> defaults = {
        {"WinRARPath", "WinRARPath=\"" + d.WinRARPath + "\""},
        {"WinRARParameters", "WinRARParameters=\"-r -dh -m5 -s\""},
        {"7ZIPPath", "7ZIPPath=\"" + d.SevenZipPath + "\""},
        {"7ZIPFormat", "7ZIPFormat=\"7Z\""},
        {"WinZipFormat", "WinZipFormat=\"ZIP\""},
        {"SMTPServer", "SMTPServer="},
        {"SMTPPort", "SMTPPort=25"},
        {"SMTPAuthenticate", "SMTPAuthenticate=False"},
        {"SMTPUseTLS", "SMTPUseTLS=True"},
        {"FTPUseTLS", "FTPUseTLS=True"},
        {"SaveLogs", "SaveLogs=True"},
        {"LogFolder", "LogFolder=\"" + DefaultLogFolder() + "\""},
        {"DateFormat", "DateFormat=\"yyyy_mm_dd_hhnn\""},
        {"ReplaceInvalidCharacterWith", "ReplaceInvalidCharacterWith=\"_\""},
        {"SpacesToUnderscores", "SpacesToUnderscores=True"},
        {"LowercaseFilenames", "LowercaseFilenames=False"},
        {"DefaultArchiveName", "DefaultArchiveName=0"},
        {"DefaultDestinationFolder", "DefaultDestinationFolder=0"},
        {"LastDestinationFolder", "LastDestinationFolder="},
        {"ShellTreeFolder", "ShellTreeFolder="},
        {"DisableProfileChangedWarning", "DisableProfileChangedWarning=False"},
        {"NeverCheckForUpdates", "NeverCheckForUpdates=False"},
        {"NotifyOnSuccess", "NotifyOnSuccess=False"},
        {"HorizontalSplitter", "HorizontalSplitter=0"},
        {"Details", "Details=False"},
    };
    for (const auto& [key, defaultLine] : defaults) {
        SCOPED_TRACE(key);
        std::vector<std::string> without;
        std::vector<std::string> expected;
        for (const std::string& line : full.written) {
            if (KeyOf(line) != key) {
                without.push_back(line);
            }
            expected.push_back(KeyOf(line) == key ? defaultLine : line);
        }
        ASSERT_EQ(without.size() + 1, full.written.size()) << "the full file has the key";
        without.insert(without.end(), full.readOnly.begin(), full.readOnly.end());
        Settings loaded;
        const std::string saved = LoadAndWriteSettings(tmp, without, loaded);
        EXPECT_EQ(PasswordsRevealed(saved), PasswordsRevealed(Section("Application", expected)));
    }
}

}  // namespace
}  // namespace tarvelo
