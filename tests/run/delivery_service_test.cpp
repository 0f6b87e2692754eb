// DeliveryService: the run's FTP and e-mail steps against real servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "delivery/curl_ftp_client.h"
#include "delivery/curl_mail_sender.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "run/delivery_progress.h"
#include "run/delivery_service.h"
#include "run/run_log.h"
#include "run/run_state.h"
#include "support/local_server.h"
#include "support/mail_folder.h"
#include "support/recording_run_host.h"
#include "support/test_support.h"
#include "util/text_format.h"

namespace tarvelo::run {
namespace {

using test::LocalServer;

// Records the titles and progress labels on top of the log.
class Host : public test::RecordingRunHost {
  public:
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    void ShowSideProgress(int percent, const std::string& label) override {
        labels.push_back(label);
        lastPercent = percent;
    }
    // Joins the recorded lines with a newline after each, so a test can search for part of a line.
    // Has() below compares whole lines instead and finds nothing when given a fragment.
    std::string Text() const {
        std::string all;
        for (const auto& m : Messages()) {
            all += m + "\n";
        }
        return all;
    }
    bool Has(const std::string& message) const {
        auto m = Messages();
        return std::find(m.begin(), m.end(), message) != m.end();
    }
    std::vector<std::string> titles;
    std::vector<std::string> labels;
    int lastPercent = -1;
};

class DeliveryServiceTest : public test::TempDirTest {
  protected:
    // Both clients are the real curl ones, so the tests go over actual connections. The body sets
    // what does not depend on a running server; StartFtp() and StartSmtp() add the ports once
    // their servers have them, so a test calls them before it connects or mails.
    DeliveryServiceTest()
        : service(std::make_unique<delivery::CurlFtpClient>(),
                  std::make_unique<delivery::CurlMailSender>(), Timeouts()) {
        profile.Options.FTPUser = "backup";
        profile.Options.FTPPass = "ftp-Secret-77";
        profile.Options.FTPFolder = "backups";
        profile.Options.MailArchivesTo = "archive@example.org";
        profile.Options.EMailAddress = "admin@example.org";
        settings.SMTPServer = "127.0.0.1";
        settings.SMTPEMail = "tarvelo@example.org";
    }
    // Static, because the constructor calls it while the fixture's members are still being set up.
    // With five seconds for each limit, a server that has gone silent ends in a failed step
    // instead of holding up the whole test run.
    static delivery::TransferTimeouts Timeouts() {
        delivery::TransferTimeouts t;
        t.connectSeconds = 5;
        t.responseSeconds = 5;
        t.stallSeconds = 5;
        return t;
    }
    void StartFtp(const std::vector<std::string>& extra = {}) {
        // The folder has to be there before an upload, since ChangeFTPDirectory() fails on a
        // missing one. It matches FTPFolder "backups" under the server's root, and the user and
        // password below match those the constructor put in the profile.
        std::filesystem::create_directories(tmp / "ftproot/backups");
        std::vector<std::string> args = {"--root", tmp / "ftproot", "--user",
                                         "backup", "--password",    "ftp-Secret-77"};
        args.insert(args.end(), extra.begin(), extra.end());
        ftp = std::make_unique<LocalServer>(test::FtpServerScript(), args);
        profile.Options.FTPServer = "127.0.0.1";
        profile.Options.FTPPort = ftp->port();
    }
    void StartSmtp() {
        std::filesystem::create_directories(tmp / "mail");
        smtp = std::make_unique<LocalServer>(test::SmtpServerScript(),
                                             std::vector<std::string>{"--folder", tmp / "mail"});
        settings.SMTPPort = smtp->port();
    }
    // Archives a.zip, b.zip, c.zip of the given sizes, listed as the run's created archives.
    std::vector<std::string> MakeArchives(const std::vector<size_t>& sizes) {
        std::vector<std::string> paths;
        for (size_t i = 0; i < sizes.size(); ++i) {
            std::string path = tmp / ("out/" + std::string(1, char('a' + i)) + ".zip");
            // The index seeds the random bytes, so archives of the same size still differ: with 1
            // MiB twice, a.zip comes from seed 1 and b.zip from seed 2, and a mix-up on the server
            // would show in the comparison.
            test::WriteFile(path, test::RandomBytes(sizes[i], static_cast<uint32_t>(i + 1)));
            paths.push_back(path);
            state.AddCreatedArchive(path);
        }
        return paths;
    }
    // The upload as the run driver performs it, up to the completion's disconnect.
    bool Upload() {
        state.Uploading = true;
        if (!service.ConnectToFTPServer(run) || !service.ChangeFTPDirectory(run)) {
            return false;
        }
        // UploadNextFile() has to take names off CreatedArchives even when a file fails, or this
        // loop would not end. A file that is missing on disk therefore costs one pass and the next
        // file follows.
        while (!state.CreatedArchives.empty() && !state.AbortRequested) {
            service.UploadNextFile(run);
        }
        if (service.FTPConnected()) {
            service.DisconnectFTP();
        }
        return true;
    }
    std::string Uploaded(const std::string& name) {
        const std::string path = tmp / ("ftproot/backups/" + name);
        return std::filesystem::exists(path) ? test::ReadFile(path) : "<missing>";
    }

    Host host;
    RunLog log{host};
    RunState state;
    Profile profile;
    Settings settings;
    // The run refers to these five objects and holds no copies: the constructor body and the tests
    // change profile and settings after this line has run, and the service must see the new
    // values. The five are declared above it because members are set up in order of declaration.
    DeliveryRun run{log, host, state, profile, settings};
    std::unique_ptr<LocalServer> ftp;
    std::unique_ptr<LocalServer> smtp;
    // Declared last, so it is destroyed first, while the servers, the log and the host are still
    // alive.
    DeliveryService service;
};

TEST_F(DeliveryServiceTest, UploadsEveryArchiveIntoTheFolderWithItsLogLines) {
    StartFtp();
    auto paths = MakeArchives({1000, 2 * 1024 * 1024, 5});
    ASSERT_TRUE(Upload()) << host.Text();
    for (const auto& path : paths) {
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two megabytes of random
        // bytes, which EXPECT_EQ would do; the path is enough to tell which file failed.
        EXPECT_TRUE(Uploaded(std::filesystem::path(path).filename()) == test::ReadFile(path))
            << path;
    }
    EXPECT_TRUE(state.CreatedArchives.empty());
    EXPECT_EQ(state.ErrorCount, 0);
    EXPECT_EQ(state.FtpErrorCount, 0);
    EXPECT_EQ(state.ItemNumber, 3);
    const std::string text = host.Text();
    EXPECT_TRUE(host.Has("Connecting to 127.0.0.1 on port " + std::to_string(ftp->port()))) << text;
    EXPECT_TRUE(host.Has("<< 220 Tarvelo test FTP server ready.")) << text;
    EXPECT_NE(text.find("<< 230 "), std::string::npos) << text;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(
            host.Has("Uploading file " + std::to_string(i + 1) + " of 3 [" + paths[i] + "]"))
            << text;
    }
    // The title after each whole file: a third, two thirds, then (rounding aside) all.
    for (const char* title : {"FTP 33%", "FTP 66%"}) {
        EXPECT_NE(std::find(host.titles.begin(), host.titles.end(), title), host.titles.end())
            << title;
    }
    ASSERT_FALSE(host.titles.empty());
    EXPECT_TRUE(host.titles.back() == "FTP 99%" || host.titles.back() == "FTP 100%")
        << host.titles.back();
    EXPECT_EQ(text.find("ftp-Secret-77"), std::string::npos);
    EXPECT_FALSE(service.FTPConnected());
}

TEST_F(DeliveryServiceTest, RefusedLoginAndMissingFolderSendNothing) {
    StartFtp();
    MakeArchives({10, 20});
    profile.Options.FTPPass = "not-the-password";
    EXPECT_FALSE(service.ConnectToFTPServer(run));
    EXPECT_NE(host.Text().find("<< 530"), std::string::npos) << host.Text();
    EXPECT_EQ(host.Text().find("not-the-password"), std::string::npos);

    profile.Options.FTPPass = "ftp-Secret-77";
    profile.Options.FTPFolder = "no/such/folder";
    // The refused login leaves nothing to clear first: the same service connects at once with the
    // right password. The session is then open while the folder step fails, so the two failures
    // are told apart by the call that returns false.
    ASSERT_TRUE(service.ConnectToFTPServer(run)) << host.Text();
    EXPECT_FALSE(service.ChangeFTPDirectory(run));
    // Neither failed step takes an archive off the list, so the caller still knows which files
    // were not sent.
    EXPECT_EQ(state.CreatedArchives.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "ftproot/backups"));
}

TEST_F(DeliveryServiceTest, MissingArchiveIsAnErrorAndTheRestStillGoes) {
    StartFtp();
    auto paths = MakeArchives({10, 20, 30});
    // The file goes after it was listed, so the upload meets a name with nothing behind it. That
    // costs one error in both counters, and the loop in Upload() carries on with c.zip.
    std::filesystem::remove(paths[1]);
    ASSERT_TRUE(Upload());
    EXPECT_TRUE(host.Has("[Error] File " + paths[1] + " not found, unable to upload"))
        << host.Text();
    EXPECT_TRUE(Uploaded("a.zip") == test::ReadFile(paths[0]));
    EXPECT_TRUE(Uploaded("c.zip") == test::ReadFile(paths[2]));
    EXPECT_EQ(state.ErrorCount, 1);
    EXPECT_EQ(state.FtpErrorCount, 1);
}

TEST_F(DeliveryServiceTest, DroppedConnectionsAreRetriedAFewTimesThenCounted) {
    // The server drops five uploads: the first file loses all three attempts and is counted,
    // the second gets through on its third attempt, the third at once.
    StartFtp({"--drop-stores", "5", "--drop-after", "100000"});
    // Both large files are well over the 100000 given with --drop-after, so a drop comes with part
    // of the file already sent. That gives the check for leftovers in the folder something to
    // catch.
    auto paths = MakeArchives({1024 * 1024, 1024 * 1024, 10});
    ASSERT_TRUE(Upload());
    const std::string text = host.Text();
    // Nothing of the failed file stays on the server, not even under its temporary name.
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(tmp / "ftproot/backups")) {
        names.push_back(f.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.zip", "c.zip"})) << text;
    EXPECT_TRUE(Uploaded("b.zip") == test::ReadFile(paths[1])) << text;
    EXPECT_TRUE(Uploaded("c.zip") == test::ReadFile(paths[2])) << text;
    EXPECT_NE(text.find("[Error] Unable to upload " + paths[0] + ": "), std::string::npos) << text;
    // An attempt that will be tried again is logged as a warning and not counted; the error line
    // and the counters come only when the last attempt is lost. So b.zip has warnings but no
    // error, and ErrorCount is 1 for a.zip alone.
    EXPECT_NE(text.find("[Warning] Upload of " + paths[1] + " failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Error] Unable to upload " + paths[1]), std::string::npos) << text;
    EXPECT_TRUE(host.Has("Uploading file 3 of 3 [" + paths[2] + "]")) << text;
    EXPECT_EQ(state.ErrorCount, 1);
    EXPECT_EQ(state.FtpErrorCount, 1);
}

TEST_F(DeliveryServiceTest, AbortEndsTheUploadInProgressAndNothingMoreIsSent) {
    StartFtp({"--read-limit", "200000"});
    auto paths = MakeArchives({4 * 1024 * 1024, 10});
    // The steps are called one by one here and not through Upload(), because UploadNextFile()
    // blocks this thread while the stopper thread has to abort it from outside.
    state.Uploading = true;
    ASSERT_TRUE(service.ConnectToFTPServer(run));
    ASSERT_TRUE(service.ChangeFTPDirectory(run));
    std::thread stopper([&] {
        // Wait until the first file is under way on the server, then press Stop.
        const std::string partial = tmp / ("ftproot/backups/" + delivery::PartialName("a.zip"));
        // Waits for a size above zero and not just for the file, so that the abort hits a transfer
        // with data already flowing.
        while (!std::filesystem::exists(partial) || std::filesystem::file_size(partial) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        service.AbortFTPTransfer();
    });
    auto start = std::chrono::steady_clock::now();
    service.UploadNextFile(run);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The Stop command still sees a session to report, and no error was logged for the file.
    EXPECT_TRUE(service.FTPConnected());
    EXPECT_EQ(host.Text().find("[Error]"), std::string::npos) << host.Text();
    // The test itself does not set AbortRequested, so the abort alone has to make this second call
    // clear the list without sending b.zip. a.zip is absent as well, since an upload in progress
    // is stored under its partial name.
    service.UploadNextFile(run);
    EXPECT_TRUE(state.CreatedArchives.empty());
    EXPECT_FALSE(std::filesystem::exists(tmp / "ftproot/backups/b.zip"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "ftproot/backups/a.zip"));
    service.DisconnectFTP();
    EXPECT_FALSE(service.FTPConnected());
}

TEST_F(DeliveryServiceTest, StopTakenWhileLoggingEndsTheUploadWithoutReconnecting) {
    // The run acts on Stop wherever it logs a line; here it does what the run's Stop command
    // does during an upload, completion (disconnect and log e-mail) included, from inside the
    // upload of the second file.
    StartFtp();
    StartSmtp();
    auto paths = MakeArchives({10, 20, 30});
    bool stopPending = false;
    int stops = 0;
    log.SetPump([&] {
        if (!stopPending) {
            return;
        }
        // Cleared before anything is logged: LogLine() and MailLog() below write to the same log
        // and so call this pump again from inside itself. The nested calls return at the check
        // above, which is why stops ends at 1.
        stopPending = false;
        ++stops;
        state.AbortRequested = true;
        if (service.FTPConnected()) {
            service.AbortFTPTransfer();
            log.LogLine("User disconnected from FTP server 127.0.0.1");
        }
        service.DisconnectFTP();
        EXPECT_TRUE(service.MailLog(run, log.Text()));
    });
    state.Uploading = true;
    ASSERT_TRUE(service.ConnectToFTPServer(run));
    ASSERT_TRUE(service.ChangeFTPDirectory(run));
    service.UploadNextFile(run);
    stopPending = true;
    service.UploadNextFile(run);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(state.CreatedArchives.size(), 1u);
    EXPECT_TRUE(Uploaded("a.zip") == test::ReadFile(paths[0]));
    EXPECT_EQ(Uploaded("b.zip"), "<missing>");
    // The check for a single login compares two positions in this text: the first greeting of any
    // server and the last one of the FTP server. A second login would add another "<< 220 Tarvelo"
    // line and move the second position further down.
    const std::string text = host.Text();
    EXPECT_TRUE(host.Has("User disconnected from FTP server 127.0.0.1")) << text;
    // One login only: nothing reconnected after the Stop.
    EXPECT_EQ(text.find("<< 220 "), text.rfind("<< 220 Tarvelo")) << text;
    EXPECT_EQ(test::ReadStoredMails(tmp / "mail").size(), 1u);
    EXPECT_FALSE(service.FTPConnected());
}

TEST_F(DeliveryServiceTest, EachArchiveGoesOutAsItsOwnMessage) {
    StartSmtp();
    auto paths = MakeArchives({100, 200000, 3});
    service.EMailArchives(run);
    EXPECT_EQ(state.CreatedArchives, paths);  // left for the upload
    EXPECT_EQ(state.ErrorCount, 0) << host.Text();
    auto mails = test::ReadStoredMails(tmp / "mail");
    ASSERT_EQ(mails.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mails[i].subject,
                  "Tarvelo e-mailing file " + std::to_string(i + 1) + " of 3 [" + paths[i] + "]");
        EXPECT_EQ(mails[i].envelopeTo, std::vector<std::string>{"archive@example.org"});
        EXPECT_EQ(mails[i].envelopeFrom, "tarvelo@example.org");
        EXPECT_EQ(mails[i].body, "");
        ASSERT_EQ(mails[i].attachments.size(), 1u);
        EXPECT_EQ(mails[i].attachments[0], test::ReadFile(paths[i]));
        EXPECT_TRUE(host.Has("E-mailing file " + paths[i] + " to archive@example.org"));
    }
    EXPECT_TRUE(host.Has("|E-MAILING ARCHIVES|"));
    EXPECT_TRUE(host.Has("<< 250 Message accepted for delivery")) << host.Text();
    EXPECT_FALSE(host.labels.empty());
    EXPECT_NE(std::find(host.titles.begin(), host.titles.end(), "E-mailing 100%"),
              host.titles.end());
}

TEST_F(DeliveryServiceTest, LogMessageCarriesTheLogUpToItsBannerAndTheRunsOutcome) {
    StartSmtp();
    log.LogLine("[Error] Something went wrong");
    state.ErrorCount = 1;
    EXPECT_TRUE(service.MailLog(run, log.Text()));
    auto mails = test::ReadStoredMails(tmp / "mail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject.rfind("Tarvelo task failed ", 0), 0u) << mails[0].subject;
    EXPECT_EQ(mails[0].envelopeTo, std::vector<std::string>{"admin@example.org"});
    const std::string& body = mails[0].body;
    EXPECT_NE(body.find("[Error] Something went wrong"), std::string::npos) << body;
    // The mailed text ends with the banner of the mailing step itself, so the talk with the mail
    // server that follows in the log is not part of the message. The rules are 15 dashes, as long
    // as "|E-MAILING LOG|".
    const std::string tail = "---------------\n|E-MAILING LOG|\n---------------\n";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail) << body;

    // The log still holds the [Error] line from above, yet the subject turns to successful: the
    // outcome is taken from ErrorCount and not from the text of the log.
    state.ErrorCount = 0;
    EXPECT_TRUE(service.MailLog(run, log.Text()));
    // The reference body points into the old list and must not be used after this assignment.
    mails = test::ReadStoredMails(tmp / "mail");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].subject.rfind("Tarvelo task successful ", 0), 0u) << mails[1].subject;
}

TEST_F(DeliveryServiceTest, UnreachableMailServerFailsEveryMessage) {
    settings.SMTPPort = test::UnusedLocalPort();
    auto paths = MakeArchives({10, 20, 30});
    service.EMailArchives(run);
    for (const auto& path : paths) {
        EXPECT_TRUE(host.Has("[Error] Host unreachable while e-mailing file " + path))
            << host.Text();
    }
    EXPECT_EQ(state.ErrorCount, 3);
    EXPECT_FALSE(service.MailLog(run, log.Text()));
    EXPECT_EQ(state.ErrorCount, 4);
    EXPECT_EQ(MailErrorText(delivery::MailError::Aborted), "[Warning] User aborted");
}

TEST(DeliveryProgressTest, FtpTextsFollowTheByteCounts) {
    // Nothing is known before a size is announced.
    ProgressDisplay none = FtpProgress(0, 0, 5000, 1, 3);
    EXPECT_FALSE(none.label || none.title);
    // The third of three files just begun: two thirds done.
    ProgressDisplay third = FtpProgress(1000, 0, 0, 3, 3);
    // No time has passed, so there is no rate to show and the label stays unset. The title needs
    // only the counts: (2 + 0/1000) / 3 is 66.6 %, cut to 66.
    EXPECT_FALSE(third.label);
    EXPECT_EQ(third.title.value_or(""), "FTP 66%");
    // Half of 2 KiB in 1 s: 1 KiB/s with one second to go.
    ProgressDisplay half = FtpProgress(2048, 1024, 1000, 1, 1);
    EXPECT_EQ(half.label.value_or(""), "FTP progress (" + util::FormatByteSize(1024) + " of " +
                                           util::FormatByteSize(2048) + " @ " +
                                           util::FormatByteSize(1024) + "/s 00:00:01 remaining)");
    EXPECT_EQ(half.bar, 50);
    EXPECT_EQ(half.title.value_or(""), "FTP 50%");
    // Sizes above 4 GiB stay exact.
    ProgressDisplay big = FtpProgress(int64_t{6} << 30, int64_t{3} << 30, 10000, 2, 2);
    // The bar is this file's share, 3 of 6 GiB, while the title covers all files: (1 + 0.5) / 2 is
    // 75 %. Neither size fits a signed 32-bit integer.
    EXPECT_EQ(big.bar, 50);
    EXPECT_EQ(big.title.value_or(""), "FTP 75%");
}

TEST(DeliveryProgressTest, MailTextsAndServerTextLines) {
    // One message is finished and a quarter of the second is sent: (1 + 0.25) / 4 is 31.25 %,
    // shown as 31, while the bar stays at this message's own 25.
    ProgressDisplay p = MailProgress(4096, 1024, 25, 2, 4);
    EXPECT_EQ(p.label.value_or(""), "E-mailing progress " + util::FormatByteSize(1024) + " of " +
                                        util::FormatByteSize(4096));
    EXPECT_EQ(p.bar, 25);
    EXPECT_EQ(p.title.value_or(""), "E-mailing 31%");
    EXPECT_FALSE(MailProgress(10, 5, 50, 0, 0).title);  // the log message after no items

    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {"220 ready", {"220 ready"}},
        {"220-a\r\n220 b\r\n", {"220-a", "220 b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
    };
    // A line end closes a line and does not open another: "220 b\r\n" gives no empty last line,
    // "\r\n" alone gives one empty line and the empty text none. Blank lines in the middle are
    // kept.
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(SplitMultiLine(text), lines) << text;
    }
}

}  // namespace
}  // namespace tarvelo::run
