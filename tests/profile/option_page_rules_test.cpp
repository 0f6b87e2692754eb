// Tests of the option pages' enable rules and of copying a saved FTP site into a profile.
#include "profile/option_page_rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvelo {
namespace {

// Two rules of the option pages are checked: which controls an option enables, and what a saved
// FTP site changes in a profile. For the first, each table row changes a fresh set of options and
// builds the expected enables from their defaults. The whole structures are then compared, so a
// control enabled by mistake fails the test just as a missing one does. The second applies a site
// over options that are already filled in.
TEST(OptionPageRulesTest, EachControlFollowsTheOptionItDependsOn) {
    struct Case {
        const char* what;
        std::function<void(ProfileOptions&)> set;
        std::function<void(OptionEnables&)> expect;
    };
    // Every case starts from options that enable nothing but what the built-in writer needs.
    const Case cases[] = {
        {"built-in ZIP", [](ProfileOptions& o) { o.ArchiveFormat = kFormatBuiltInZip; },
         [](OptionEnables& e) {
             // These three controls go with the built-in writer. The three external archivers
             // below enable none of them, just the choice to minimize their window.
             e.CompressionLevel = true;
             e.StoreEmptyFolders = true;
             e.VerifyArchives = true;
         }},
        {"WinRAR", [](ProfileOptions& o) { o.ArchiveFormat = kFormatWinRAR; },
         [](OptionEnables& e) { e.MinimizeExternalArchiver = true; }},
        {"7-Zip", [](ProfileOptions& o) { o.ArchiveFormat = kFormatSevenZip; },
         [](OptionEnables& e) { e.MinimizeExternalArchiver = true; }},
        {"WinZip", [](ProfileOptions& o) { o.ArchiveFormat = kFormatWinZip; },
         [](OptionEnables& e) { e.MinimizeExternalArchiver = true; }},
        {"no archiver", [](ProfileOptions& o) { o.ArchiveFormat = -1; }, [](OptionEnables&) {}},
        {"emptying",
         [](ProfileOptions& o) {
             // With -1 no archiver is chosen, so the expected result holds nothing but what this
             // row's own option enables. The rows below do the same.
             o.ArchiveFormat = -1;
             o.EmptyFolders = true;
         },
         [](OptionEnables& e) {
             e.DeleteFolders = true;
             e.DeleteOnlyIfSuccessful = true;
         }},
        {"program",
         [](ProfileOptions& o) {
             o.ArchiveFormat = -1;
             // There is no separate switch for this one: a program text that is not empty is what
             // enables the details.
             o.ExecuteAfterComplete = "/usr/bin/true";
         },
         [](OptionEnables& e) { e.ExecuteDetails = true; }},
        {"log mail",
         [](ProfileOptions& o) {
             o.ArchiveFormat = -1;
             o.SendEMail = true;
         },
         [](OptionEnables& e) { e.EMailAddress = true; }},
        {"archive mail",
         [](ProfileOptions& o) {
             o.ArchiveFormat = -1;
             // Mailing the log and mailing the archives are independent: each enables its own
             // address field and leaves the other disabled.
             o.MailArchives = true;
         },
         [](OptionEnables& e) { e.MailArchivesTo = true; }},
        {"upload",
         [](ProfileOptions& o) {
             o.ArchiveFormat = -1;
             o.UploadToFTP = true;
         },
         [](OptionEnables& e) { e.FTPFields = true; }},
    };
    for (const Case& c : cases) {
        ProfileOptions options;
        c.set(options);
        OptionEnables expected;
        c.expect(expected);
        // The row's label is printed on failure, since the loop would not otherwise show which
        // case went wrong.
        EXPECT_EQ(EnablesFor(options), expected) << c.what;
    }
}

TEST(OptionPageRulesTest, ASiteOverwritesAllFiveFieldsAndLeavesTheSwitch) {
    ProfileOptions options;
    options.UploadToFTP = true;
    options.FTPServer = "old.example.org";
    options.FTPFolder = "/incoming";
    // Set beforehand so that the false expected later proves that applying a site clears it: the
    // password now comes from the site.
    options.FTPPassNotStored = true;
    FtpSite site;
    site.host = "ftp.example.org";
    site.port = 2121;
    site.username = "backup";
    site.password = "pw";
    // Left empty on purpose: an empty folder must overwrite "/incoming" and not be taken as "keep
    // the old one".
    site.remotedir = "";
    ApplyFtpSite(options, site);
    EXPECT_EQ(options.FTPServer, "ftp.example.org");
    EXPECT_EQ(options.FTPPort, 2121);
    EXPECT_EQ(options.FTPUser, "backup");
    EXPECT_EQ(options.FTPPass, "pw");
    EXPECT_FALSE(options.FTPPassNotStored);
    EXPECT_EQ(options.FTPFolder, "");
    // Was switched on before the call, and a site has no say in whether uploads happen.
    EXPECT_TRUE(options.UploadToFTP);
}

}  // namespace
}  // namespace tarvelo
