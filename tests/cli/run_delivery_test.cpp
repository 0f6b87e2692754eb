// End-to-end run of tarvelo-run that uploads its archives to a real FTP server and mails the
// archives and the log through a real SMTP server, both on 127.0.0.1.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/local_server.h"
#include "support/mail_folder.h"
#include "support/tarvelo_run_fixture.h"
#include "util/password_obscuring.h"

namespace tarvelo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

class RunDeliveryTest : public TarveloRunTest {
  protected:
    RunDeliveryTest() : TarveloRunTest(TARVELO_RUN_BIN) {}
};

TEST_F(RunDeliveryTest, ArchivesAreUploadedAndMailedAndTheLogIsMailed) {
    fs::create_directories(tmp / "ftproot/incoming");
    fs::create_directories(tmp / "mail");
    LocalServer ftp(FtpServerScript(),
                    {"--root", tmp / "ftproot", "--user", "backup", "--password", "s3cret pass"});
    LocalServer smtp(SmtpServerScript(), {"--folder", tmp / "mail"});
    WriteSettings({TextKey("SMTPServer", "127.0.0.1"), "SMTPPort=" + std::to_string(smtp.port()),
                   TextKey("SMTPEMail", "tarvelo@example.org")});
    WriteFile(tmp / "a/one.txt", "one");
    WriteFile(tmp / "b/two.txt", "two");
    std::vector<std::string> lines = {"ArchiveFormat=0",
                                      "AppendDateTime=False",
                                      "FolderCount=2",
                                      "UploadToFTP=True",
                                      TextKey("FTPServer", "127.0.0.1"),
                                      "FTPPort=" + std::to_string(ftp.port()),
                                      TextKey("FTPUser", "backup"),
                                      TextKey("FTPPass", util::ObscurePassword("s3cret pass")),
                                      TextKey("FTPFolder", "incoming"),
                                      "SendEMail=True",
                                      TextKey("EMailAddress", "ops@example.org"),
                                      "MailArchives=True",
                                      TextKey("MailArchivesTo", "vault@example.org")};
    for (const auto& l : EntryKeys(0, tmp / "a", "first", tmp / "out")) {
        lines.push_back(l);
    }
    for (const auto& l : EntryKeys(1, tmp / "b", "second", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("|FTP|"));
    EXPECT_THAT(run.out, HasSubstr(" Uploading 2 file(s)\n"));
    EXPECT_THAT(run.out, HasSubstr(" Log successfully e-mailed to ops@example.org on "));
    EXPECT_THAT(run.out, Not(HasSubstr("s3cret")));
    for (const char* name : {"first.zip", "second.zip"}) {
        const std::string uploaded = tmp / ("ftproot/incoming/" + std::string(name));
        ASSERT_TRUE(fs::exists(uploaded)) << name;
        EXPECT_EQ(ReadFile(uploaded), ReadFile(tmp / ("out/" + std::string(name))));
    }
    const std::vector<StoredMail> mails = ReadStoredMails(tmp / "mail");
    ASSERT_EQ(mails.size(), 3u);  // two archives, then the log
    EXPECT_EQ(mails[0].attachments.size(), 1u);
    EXPECT_EQ(mails[0].attachments[0], ReadFile(tmp / "out/first.zip"));
    EXPECT_THAT(mails[2].envelopeTo, ::testing::ElementsAre("ops@example.org"));
    EXPECT_THAT(mails[2].subject, HasSubstr("Tarvelo task successful"));
    EXPECT_THAT(mails[2].body, HasSubstr("All folders archived"));
}

TEST_F(RunDeliveryTest, CtrlCDuringTheUploadDisconnectsAndCompletesOnce) {
    fs::create_directories(tmp / "ftproot");
    LocalServer ftp(FtpServerScript(), {"--root", tmp / "ftproot", "--user", "backup", "--password",
                                        "pw", "--read-limit", "20000"});
    WriteFile(tmp / "a/big.bin", RandomBytes(400000, 3));
    std::vector<std::string> lines = {"ArchiveFormat=0",
                                      "AppendDateTime=False",
                                      "CompressionLevel=0",
                                      "FolderCount=1",
                                      "UploadToFTP=True",
                                      TextKey("FTPServer", "127.0.0.1"),
                                      "FTPPort=" + std::to_string(ftp.port()),
                                      TextKey("FTPUser", "backup"),
                                      TextKey("FTPPass", util::ObscurePassword("pw"))};
    for (const auto& l : EntryKeys(0, tmp / "a", "first", tmp / "out")) {
        lines.push_back(l);
    }
    const std::string outFile = tmp / "out.txt";
    const int pid = Spawn({WriteProfile("p.kvf", lines)}, outFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForText(outFile, "Uploading 1 file(s)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out, HasSubstr(" User disconnected from FTP server 127.0.0.1\n"));
    const size_t first = out.find("Task completed with errors");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("Task completed", first + 1), std::string::npos);  // once
    EXPECT_TRUE(fs::exists(LogFilePath()));
}

TEST_F(RunDeliveryTest, UnreachableFtpServerIsAnErrorOfTheRun) {
    WriteFile(tmp / "a/one.txt", "one");
    std::vector<std::string> lines = {"ArchiveFormat=0",
                                      "AppendDateTime=False",
                                      "FolderCount=1",
                                      "UploadToFTP=True",
                                      TextKey("FTPServer", "127.0.0.1"),
                                      "FTPPort=" + std::to_string(UnusedLocalPort())};
    for (const auto& l : EntryKeys(0, tmp / "a", "first", tmp / "out")) {
        lines.push_back(l);
    }
    const RunOutput run = Run(ShellQuote(WriteProfile("p.kvf", lines)));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" Error establishing connection with server\n"));
    EXPECT_THAT(run.out, HasSubstr(" FTP upload completed with errors, check log for details\n"));
}

}  // namespace
}  // namespace tarvelo::test
