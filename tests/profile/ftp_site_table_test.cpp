// FtpSiteTable: new-record defaults, name order and the stored form in the settings file.
#include <gtest/gtest.h>

#include "profile/ftp_site_table.h"
#include "profile/key_value_store.h"
#include "profile/stored_password.h"
#include "support/test_support.h"

namespace tarvelo {
namespace {

// Sites are added, renamed and removed in an FtpSiteTable, then written to a KeyValueStore and
// read back. The table keeps its sites in name order, so tests compare names by position but
// address a record by its id. The stored form uses numbered keys in the "Application" section with
// a separate count, and the store's current section is shared state that Load has to restore.
// Passwords pass through an obscured form on the way out and are revealed on the way in.
std::vector<std::string> Names(const FtpSiteTable& table) {
    std::vector<std::string> names;
    for (const auto& site : table.Sites()) {
        names.push_back(site.name);
    }
    return names;
}

TEST(FtpSiteTableTest, NewRecordsAreNumberedAndTheTableStaysInNameOrder) {
    FtpSiteTable table;
    // The id is kept because a position would not do: after the rename this record moves from
    // first place to last.
    int first = table.NewRecord();
    table.NewRecord();
    EXPECT_EQ(Names(table), (std::vector<std::string>{"FTP site 1", "FTP site 2"}));
    const FtpSite* site = table.Find(first);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->port, 21);
    EXPECT_EQ(site->remotedir, "/");
    EXPECT_EQ(site->host, "");

    // The edit is made on a copy that carries the same id. Update uses it to find the record and
    // then puts the table back in name order.
    FtpSite renamed = *site;
    renamed.name = "Zeta";
    EXPECT_TRUE(table.Update(renamed));
    table.Append(FtpSite{0, "Alpha", "a.example", 2121, "u", "p", "/in"});
    EXPECT_EQ(Names(table), (std::vector<std::string>{"Alpha", "FTP site 2", "Zeta"}));
    EXPECT_TRUE(table.Remove(first));
    // The id is already gone, so a second removal reports false and changes nothing.
    EXPECT_FALSE(table.Remove(first));
    EXPECT_EQ(Names(table), (std::vector<std::string>{"Alpha", "FTP site 2"}));
}

TEST(FtpSiteTableTest, AnonymousSetsTheLoginOnly) {
    FtpSite site{7, "Mirror", "ftp.example", 2121, "me", "secret", "/pub"};
    MakeAnonymous(site);
    // Comparing the whole record also shows that id, name, host, port and folder are untouched.
    EXPECT_EQ(site, (FtpSite{7, "Mirror", "ftp.example", 2121, "anonymous", "a@b", "/pub"}));
}

class FtpSiteTableStoreTest : public test::TempDirTest {};

TEST_F(FtpSiteTableStoreTest, SavesInNameOrderFromOneWithObscuredPasswordsAndLoadsBack) {
    FtpSiteTable table;
    // B is added before A, so the numbering in the saved keys shows whether name order or order of
    // adding was used.
    table.Append(FtpSite{0, "B", "b.example", 21, "bob", "pw-of-b-with-more-than-25-chars", "/b"});
    table.Append(FtpSite{0, "A", "a.example", 2121, "anonymous", "a@b", ""});
    KeyValueStore store;
    store.WriteText("Other", "kept");  // keys of other parts survive
    table.Save(store);
    const std::string path = tmp / "settings.kvs";
    ASSERT_TRUE(store.Save(path));

    KeyValueStore reread;
    ASSERT_TRUE(reread.Load(path));
    // ReadInteger and ReadText work within the current section, so it has to be selected before
    // the keys can be found.
    reread.SetSection("Application");
    EXPECT_EQ(reread.ReadInteger("FTPSites", 0), 2);
    EXPECT_EQ(reread.ReadText("FTPSiteName1", ""), "A");
    EXPECT_EQ(reread.ReadInteger("FTPSitePort1", 0), 2121);
    EXPECT_EQ(reread.ReadText("FTPSiteName2", ""), "B");
    const std::string stored = reread.ReadText("FTPSitePassword2", "");
    EXPECT_NE(stored, "pw-of-b-with-more-than-25-chars");
    EXPECT_EQ(RevealStoredPassword(stored), "pw-of-b-with-more-than-25-chars");
    // Searches the raw file for just the start of the password, so even a partly readable copy
    // would be found.
    EXPECT_EQ(test::ReadFile(path).find("pw-of-b"), std::string::npos);

    FtpSiteTable loaded;
    // Moves away from "Application" so that Load has to select that section itself and then return
    // to this one.
    reread.SetSection("");
    loaded.Load(reread);
    EXPECT_EQ(reread.Section(), "");  // the caller's section is left as it was
    ASSERT_EQ(loaded.Sites().size(), 2u);
    const FtpSite& a = loaded.Sites()[0];
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.host, "a.example");
    EXPECT_EQ(a.port, 2121);
    EXPECT_EQ(a.username, "anonymous");
    EXPECT_EQ(a.password, "a@b");
    // An empty folder comes back empty; it is not replaced by the "/" that a new record gets.
    EXPECT_EQ(a.remotedir, "");
    EXPECT_EQ(loaded.Sites()[1].password, "pw-of-b-with-more-than-25-chars");
    EXPECT_EQ(loaded.Sites()[1].remotedir, "/b");

    // Saving fewer sites removes the keys of the ones that are gone.
    loaded.Remove(loaded.Sites()[1].id);
    // The store still holds the keys of two sites. Writing the one that remains is not enough: the
    // keys numbered 2 must be deleted as well.
    loaded.Save(reread);
    reread.SetSection("Application");
    EXPECT_FALSE(reread.HasKey("FTPSitePassword2"));
    EXPECT_FALSE(reread.HasKey("FTPSiteName2"));
}

TEST_F(FtpSiteTableStoreTest, ReadsOnlyTheCountedSitesWithDefaultsForMissingKeys) {
    const std::string path = tmp / "settings.kvs";
    // The count limits what is read: site 3 has a name and a host but lies beyond FTPSites=2. Site
    // 1 carries a password that cannot be decoded, and site 2 has nothing but a name.
    test::WriteFile(
        path,
        "[Application]\r\nFTPSites=2\r\n"
        "FTPSiteName1=\"one\"\r\nFTPSiteHost1=\"h1\"\r\nFTPSitePassword1=\"not base64!\"\r\n"
        "FTPSiteName2=\"two\"\r\n"
        "FTPSiteName3=\"three\"\r\nFTPSiteHost3=\"h3\"\r\n");
    KeyValueStore store;
    ASSERT_TRUE(store.Load(path));
    FtpSiteTable table;
    table.Load(store);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(table.Sites()[0].password, "");  // cannot be revealed: empty
    EXPECT_EQ(table.Sites()[1].port, 21);      // missing port
    EXPECT_EQ(table.Sites()[1].host, "");
}

}  // namespace
}  // namespace tarvelo
