// Tests of the count keys in profiles, settings and rule lists: a count the file cannot back is
// bad input, and the load stops with an error naming the file and the key.
#include <gmock/gmock.h>

#include <functional>

#include "profile/clear_files_list.h"
#include "profile/ftp_site_table.h"
#include "profile/key_value_store.h"
#include "profile/profile_file.h"
#include "profile/settings.h"
#include "support/test_support.h"

namespace tarvelo {
namespace {

using test::WriteFile;
using ::testing::HasSubstr;

// Loads `path` the way one of the loaders does; returns false with `error` when it refuses it.
using Loader = std::function<bool(const std::string& path, std::string& error)>;

bool LoadAsProfile(const std::string& path, std::string& error) {
    Profile profile;
    profile.Entries.resize(1);
    profile.Entries[0].Folder = "/kept";
    const bool loaded = LoadProfile(profile, path, FileNameRules{}, error);
    // A refused file leaves the profile in memory as it was.
    if (!loaded && (profile.Entries.size() != 1 || profile.Entries[0].Folder != "/kept")) {
        error += " [the profile in memory changed]";
    }
    return loaded;
}

bool LoadAsSettings(const std::string& path, std::string& error) {
    SettingsFile settings;
    const bool loaded = settings.Load(path);
    error = settings.Error();
    return loaded;
}

bool LoadAsRuleList(const std::string& path, std::string& error) {
    Profile profile;
    const bool loaded = LoadClearFilesList(profile, path, error);
    if (!loaded && !profile.ClearFileRules.empty()) {
        error += " [rules were added]";
    }
    return loaded;
}

bool LoadAsFtpSites(const std::string& path, std::string& error) {
    KeyValueStore store;
    FtpSiteTable sites;
    if (!store.Load(path)) {
        error = store.Error();
        return false;
    }
    sites.Load(store);
    error = store.ErrorWithFile();
    if (store.Failed() && !sites.Sites().empty()) {
        error += " [sites were read]";
    }
    return !store.Failed();
}

// Each file holds its count key and exactly two keys more.
struct CountCase {
    const char* name;
    Loader load;
    const char* section;  // the section header line of the file
    const char* key;
    const char* others;  // further lines of the file
};

class StoredCountTest : public test::TempDirTest,
                        public ::testing::WithParamInterface<CountCase> {};

const CountCase kCountCases[] = {
    {"ProfileFolders", LoadAsProfile, "[]", "FolderCount",
     "Folder0=\"/srv/a\"\r\nArchiveName0=\"a\"\r\n"},
    {"ProfileClearFiles", LoadAsProfile, "[]", "ClearFileCount",
     "ClearFile0=\"/tmp/*.tmp\"\r\nClearFileDays0=\"7\"\r\n"},
    {"ProfileStopServices", LoadAsProfile, "[]", "StopServiceCount",
     "StopService0=\"cron\"\r\nStopService1=\"ssh\"\r\n"},
    {"ProfileRestartServices", LoadAsProfile, "[]", "RestartServiceCount",
     "RestartService0=\"ssh\"\r\nRestartService1=\"cron\"\r\n"},
    {"SettingsProfileMRU", LoadAsSettings, "[Application]", "MRUCount",
     "MRUItem0=\"/home/a.kvf\"\r\nMRUItem1=\"/home/b.kvf\"\r\n"},
    {"SettingsFolderMRU", LoadAsSettings, "[Application]", "FolderMRUCount",
     "FolderMRUItem0=\"/srv\"\r\nFolderMRUItem1=\"/opt\"\r\n"},
    {"RuleList", LoadAsRuleList, "[]", "FolderCount", "0=\"/tmp/*.tmp\"\r\nDays0=\"3\"\r\n"},
    {"FtpSites", LoadAsFtpSites, "[Application]", "FTPSites",
     "FTPSiteName1=\"one\"\r\nFTPSiteHost1=\"127.0.0.1\"\r\n"},
};

std::string FileWithCount(const CountCase& c, const std::string& count) {
    return std::string(c.section) + "\r\n" + c.key + "=" + count + "\r\n" + c.others + "\r\n";
}

// Counts no file can back: beyond the keys it holds (the largest integer, one past the keys
// there are) and negative ones.
TEST_P(StoredCountTest, CountTheFileCannotBackIsRefusedNamingFileAndKey) {
    const CountCase& c = GetParam();
    const std::string path = tmp / "counts file.kvf";
    for (const std::string count : {"2147483647", "3", "-1", "-2147483648"}) {
        SCOPED_TRACE(count);
        WriteFile(path, FileWithCount(c, count));
        std::string error;
        EXPECT_FALSE(c.load(path, error));
        EXPECT_THAT(error, HasSubstr(std::string("\\") + c.key + "\""));
        EXPECT_THAT(error, HasSubstr(count));
        EXPECT_THAT(error, HasSubstr("\"" + path + "\""));
        EXPECT_THAT(error, ::testing::Not(HasSubstr("[")));  // nothing was read nor changed
    }
}

// The same files with the count their keys back load as before.
TEST_P(StoredCountTest, CountTheFileBacksLoads) {
    const CountCase& c = GetParam();
    const std::string path = tmp / "counts file.kvf";
    for (const std::string count : {"0", "1", "2"}) {
        SCOPED_TRACE(count);
        WriteFile(path, FileWithCount(c, count));
        std::string error;
        EXPECT_TRUE(c.load(path, error)) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(CountKeys, StoredCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoredCountTest, CountReadsWhatTheSectionHoldsAndZeroWhenMissing) {
    KeyValueStore store;
    store.FromText("[]\r\nItems=2\r\nItem0=\"a\"\r\nItem1=\"b\"\r\n[Other]\r\nItems=1\r\n");
    EXPECT_EQ(store.ReadCount("Items"), 2);
    EXPECT_EQ(store.ReadCount("Absent"), 0);
    EXPECT_FALSE(store.Failed());
    // Keys of other sections back no count here.
    store.SetSection("Other");
    EXPECT_EQ(store.ReadCount("Items"), 0);
    EXPECT_EQ(store.Error(),
              "The count in key \"\\Other\\Items\" is 1, more than the 0 other keys of its "
              "section.");
}

}  // namespace
}  // namespace tarvelo
