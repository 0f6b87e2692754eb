// End-to-end run of tarvelo-run that uploads its archives to a real FTP server and mails the
// archives and the log through a real SMTP server, both on 127.0.0.1.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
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

// Runs the program against servers started by the test itself. A server's port is known once its
// LocalServer exists, so the server comes first, then the settings or profile that carry the port,
// then the run. SMTP details go into the settings with WriteSettings, while FTP details are part
// of the profile. Results are read from the program's output, from the folders the servers store
// into and from the JSON summary beside the log.
class RunDeliveryTest : public TarveloRunTest {
  protected:
    RunDeliveryTest() : TarveloRunTest(TARVELO_RUN_BIN) {}

    // A profile that archives tmp/a (stored, not compressed) as tmp/out/first.zip, plus `extra`.
    std::string Profile(const std::vector<std::string>& extra) {
        // With level 0 the archive is about as large as its source, so tests can set file sizes
        // against a server's rate or size limit and know how much will be sent.
        std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                          "CompressionLevel=0", "FolderCount=1"};
        for (const auto& l : EntryKeys(0, tmp / "a", "first", tmp / "out")) {
            lines.push_back(l);
        }
        lines.insert(lines.end(), extra.begin(), extra.end());
        return WriteProfile("p.kvf", lines);
    }
    // The password is stored in obscured form, and "pw" has to match the --password the test gives
    // its server. The result belongs in the profile, so it goes to Profile and not to
    // WriteSettings.
    std::vector<std::string> FtpKeys(int port) {
        return {"UploadToFTP=True", TextKey("FTPServer", "127.0.0.1"),
                "FTPPort=" + std::to_string(port), TextKey("FTPUser", "backup"),
                TextKey("FTPPass", util::ObscurePassword("pw"))};
    }
    // These belong to the settings file and go to WriteSettings. No TLS key is among them, so the
    // program's default applies unless a test adds one.
    std::vector<std::string> SmtpSettings(int port) {
        return {TextKey("SMTPServer", "127.0.0.1"), "SMTPPort=" + std::to_string(port),
                TextKey("SMTPEMail", "tarvelo@example.org")};
    }
    // The names in a folder of the server, sorted.
    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& f : fs::directory_iterator(folder)) {
            names.push_back(f.path().filename());
        }
        // directory_iterator promises no order; sorting lets callers compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Sends SIGINT to `pid` and returns how long the program took to end; `status` gets its
    // wait status.
    std::chrono::milliseconds InterruptAndWait(int pid, int& status) {
        // The clock starts before the signal is sent, so the program's whole reaction is measured;
        // steady_clock is not moved by changes of the system time. waitpid has no limit of its
        // own, so a slow program is timed and not cut off. On return the process has ended and its
        // output file can be read in full.
        const auto stop = std::chrono::steady_clock::now();
        kill(pid, SIGINT);
        waitpid(pid, &status, 0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - stop);
    }
};

// What the summary of this year's run says of its mail and upload, as jq prints it.
std::string DeliveryInSummary(const std::string& logFile) {
    // Drops the last four characters of the log's path and adds the new ending, so x/run.log gives
    // x/run.json. This needs a log name with a three-letter extension. jq prints one line holding
    // the log mail, the archive mails and the upload in that order, such as
    // ["off","off","stopped"].
    const std::string summary = logFile.substr(0, logFile.size() - 4) + ".json";
    return RunShell("jq -c '[.mail.log, .mail.archives, .upload]' " + ShellQuote(summary)).output;
}

TEST_F(RunDeliveryTest, ArchivesAreUploadedAndMailedAndTheLogIsMailed) {
    fs::create_directories(tmp / "ftproot/incoming");
    fs::create_directories(tmp / "mail");
    // The password has a space in it, so it must survive being obscured, stored and sent at login.
    // Part of it is searched for in the output further down, where it must not show up.
    LocalServer ftp(FtpServerScript(),
                    {"--root", tmp / "ftproot", "--user", "backup", "--password", "s3cret pass"});
    LocalServer smtp(SmtpServerScript(), {"--folder", tmp / "mail"});
    WriteSettings({TextKey("SMTPServer", "127.0.0.1"), "SMTPPort=" + std::to_string(smtp.port()),
                   TextKey("SMTPEMail", "tarvelo@example.org")});
    WriteFile(tmp / "a/one.txt", "one");
    WriteFile(tmp / "b/two.txt", "two");
    // The keys are spelled out here instead of using FtpKeys, because the password differs and
    // FTPFolder sends the uploads to ftproot/incoming.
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
    // The uploaded copy is compared byte for byte with the local archive, which would show a
    // transfer that altered or cut the data.
    for (const char* name : {"first.zip", "second.zip"}) {
        const std::string uploaded = tmp / ("ftproot/incoming/" + std::string(name));
        ASSERT_TRUE(fs::exists(uploaded)) << name;
        EXPECT_EQ(ReadFile(uploaded), ReadFile(tmp / ("out/" + std::string(name))));
    }
    const std::vector<StoredMail> mails = ReadStoredMails(tmp / "mail");
    // The assertion ends the test before mails[2] could be read out of range. The checks after it
    // rely on the order: the first archive at index 0, the log at index 2.
    ASSERT_EQ(mails.size(), 3u);  // two archives, then the log
    EXPECT_EQ(mails[0].attachments.size(), 1u);
    EXPECT_EQ(mails[0].attachments[0], ReadFile(tmp / "out/first.zip"));
    EXPECT_THAT(mails[2].envelopeTo, ::testing::ElementsAre("ops@example.org"));
    EXPECT_THAT(mails[2].subject, HasSubstr("Tarvelo task successful"));
    EXPECT_THAT(mails[2].body, HasSubstr("All folders archived"));
    EXPECT_EQ(DeliveryInSummary(LogFilePath()), "[\"sent\",\"sent\",\"done\"]\n");
}

TEST_F(RunDeliveryTest, CtrlCDuringTheUploadDisconnectsAndCompletesOnce) {
    fs::create_directories(tmp / "ftproot");
    // The archive is about 400000 bytes, twenty times the read limit, so the upload is still going
    // when the signal is sent.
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
    // This text marks the start of the upload phase. It does not yet prove that data is moving,
    // which is why the server's folder is watched next.
    ASSERT_TRUE(WaitForText(outFile, "Uploading 1 file(s)"));
    // Stop once the server has the first bytes: the upload is then surely under way.
    const auto remoteBytes = [&] {
        uintmax_t total = 0;
        for (const auto& f : fs::directory_iterator(tmp / "ftproot")) {
            total += f.file_size();
        }
        return total;
    };
    ASSERT_TRUE(WaitUntil([&] { return remoteBytes() > 0; }));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out, HasSubstr(" User disconnected from FTP server 127.0.0.1\n"));
    const size_t first = out.find("Task completed with errors");
    ASSERT_NE(first, std::string::npos) << out;
    // The search goes on one character after the first hit and uses the shorter text, so a second
    // closing line is found whether it reports success or errors.
    EXPECT_EQ(out.find("Task completed", first + 1), std::string::npos);  // once
    EXPECT_TRUE(fs::exists(LogFilePath()));
    // Mail was never asked for, so both mail fields are "off". An interrupted upload is "stopped",
    // which differs from "failed".
    EXPECT_EQ(DeliveryInSummary(LogFilePath()), "[\"off\",\"off\",\"stopped\"]\n");
}

// Ctrl-C is the Stop command: it must end a slow transfer at once, not after the whole
// archive has crawled to the server.
TEST_F(RunDeliveryTest, CtrlCEndsASlowUploadAtOnceAndLeavesNothingOnTheServer) {
    fs::create_directories(tmp / "ftproot");
    LocalServer ftp(FtpServerScript(), {"--root", tmp / "ftproot", "--user", "backup", "--password",
                                        "pw", "--read-limit", "1000000"});
    // 40 << 20 is 41943040 bytes, some forty times the read limit. A run that sent everything
    // before ending would far exceed the three seconds allowed below.
    const size_t size = 40u << 20;
    WriteFile(tmp / "a/big.bin", RandomBytes(size, 5));
    const std::string outFile = tmp / "out.txt";
    const int pid = Spawn({Profile(FtpKeys(ftp.port()))}, outFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForText(outFile, "Uploading file 1 of 1"));
    const auto remoteBytes = [&] {
        uintmax_t total = 0;
        for (const auto& f : fs::directory_iterator(tmp / "ftproot")) {
            total += f.file_size();
        }
        return total;
    };
    // Waiting for half a million bytes makes sure a sizeable partial file exists, so there is
    // something to clean up.
    ASSERT_TRUE(WaitUntil([&] { return remoteBytes() >= 500000; }));
    int status = 0;
    const auto took = InterruptAndWait(pid, status);
    EXPECT_LT(took.count(), 3000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out, HasSubstr(" User disconnected from FTP server 127.0.0.1\n"));
    EXPECT_FALSE(fs::exists(tmp / "ftproot/first.zip")) << out;
    // Fewer bytes than the source file shows that the transfer really was cut short. The next
    // check is stricter and wants the folder to hold nothing at all, not even the partial file.
    EXPECT_LT(remoteBytes(), size);
    EXPECT_TRUE(fs::is_empty(tmp / "ftproot")) << "the partial file is removed too\n" << out;
}

TEST_F(RunDeliveryTest, CtrlCEndsASlowMailAtOnce) {
    fs::create_directories(tmp / "mail");
    // No --folder is given, since this test looks at the time taken and the log, not at stored
    // mail. The file of 20 MiB is about a hundred times the read limit.
    LocalServer smtp(SmtpServerScript(), {"--read-limit", "200000"});
    WriteSettings(SmtpSettings(smtp.port()));
    WriteFile(tmp / "a/big.bin", RandomBytes(20u << 20, 6));
    const std::string outFile = tmp / "out.txt";
    const int pid = Spawn(
        {Profile({"MailArchives=True", TextKey("MailArchivesTo", "vault@example.org")})}, outFile);
    ASSERT_GT(pid, 0);
    // The server has taken DATA: the archive is being sent.
    ASSERT_TRUE(WaitForText(outFile, "<< 354"));
    int status = 0;
    const auto took = InterruptAndWait(pid, status);
    EXPECT_LT(took.count(), 3000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The abort itself is logged as a warning, yet the run ends with exit code 1.
    EXPECT_THAT(ReadFile(outFile), HasSubstr("[Warning] User aborted while e-mailing file " +
                                             std::string(tmp / "out/first.zip")));
}

TEST_F(RunDeliveryTest, UploadCutOffMidFileKeepsTheServersOldArchiveAndNoPartialFile) {
    fs::create_directories(tmp / "ftproot");
    // Every attempt is dropped after 100 kB.
    LocalServer ftp(FtpServerScript(), {"--root", tmp / "ftproot", "--user", "backup", "--password",
                                        "pw", "--drop-stores", "9", "--drop-after", "100000"});
    // The old archive has the very name the new upload is meant to get. An upload written straight
    // to that name would destroy it at the first dropped connection.
    WriteFile(tmp / "ftproot/first.zip", "the archive of yesterday");
    // 1 MiB is about ten times the 100000 bytes after which the server drops the connection, so no
    // attempt can get through.
    WriteFile(tmp / "a/big.bin", RandomBytes(1u << 20, 7));
    const RunOutput run = Run(ShellQuote(Profile(FtpKeys(ftp.port()))));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out,
                HasSubstr("[Error] Unable to upload " + std::string(tmp / "out/first.zip")));
    // The exact list of names matters: first.zip.part must not be left behind after the last
    // failed attempt.
    EXPECT_EQ(Names(tmp / "ftproot"), std::vector<std::string>{"first.zip"}) << run.out;
    EXPECT_EQ(ReadFile(tmp / "ftproot/first.zip"), "the archive of yesterday");
}

TEST_F(RunDeliveryTest, UntrustedTlsFailsTheTransfersUntilTheUserTurnsTlsOff) {
    fs::create_directories(tmp / "ftproot");
    fs::create_directories(tmp / "mail");
    LocalServer ftp(FtpServerScript(),
                    {"--root", tmp / "ftproot", "--user", "backup", "--password", "pw", "--tls"});
    LocalServer smtp(SmtpServerScript(), {"--folder", tmp / "mail", "--tls"});
    WriteFile(tmp / "a/one.txt", "one");
    std::vector<std::string> keys = FtpKeys(ftp.port());
    keys.push_back("MailArchives=True");
    keys.push_back(TextKey("MailArchivesTo", "vault@example.org"));
    // One profile serves both runs. The TLS switches are in the settings, so only those are
    // changed between the runs.
    const std::string profile = Profile(keys);

    WriteSettings(SmtpSettings(smtp.port()));
    RunOutput run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("[Error] TLS with 127.0.0.1 failed ("));
    // The two messages must name the key that turns TLS off for the transfer concerned, so the
    // user learns what to change.
    EXPECT_THAT(run.out, HasSubstr("FTPUseTLS=False"));
    EXPECT_THAT(run.out, HasSubstr("SMTPUseTLS=False"));
    // Nothing may reach either server: a failed TLS start must not lead to a second try without
    // encryption.
    EXPECT_TRUE(fs::is_empty(tmp / "ftproot")) << run.out;
    EXPECT_TRUE(ReadStoredMails(tmp / "mail").empty());
    // The log mail is "off" because SendEMail is not set. Archive mail and upload fail
    // independently, and both are recorded.
    EXPECT_EQ(DeliveryInSummary(LogFilePath()), "[\"off\",\"failed\",\"failed\"]\n");

    // The server keys are repeated along with the two switches, as `plain` is the full list handed
    // to WriteSettings.
    std::vector<std::string> plain = SmtpSettings(smtp.port());
    plain.push_back("FTPUseTLS=False");
    plain.push_back("SMTPUseTLS=False");
    WriteSettings(plain);
    run = Run(ShellQuote(profile));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ReadFile(tmp / "ftproot/first.zip"), ReadFile(tmp / "out/first.zip"));
    // One mail, for the single archive; the attempt of the first run left none.
    EXPECT_EQ(ReadStoredMails(tmp / "mail").size(), 1u);
    EXPECT_EQ(DeliveryInSummary(LogFilePath()), "[\"off\",\"sent\",\"done\"]\n");
}

TEST_F(RunDeliveryTest, MailRefusedForItsSizeIsLoggedWithTheServersReply) {
    fs::create_directories(tmp / "mail");
    // The attachment alone is 100000 bytes, ten times the limit, and mail encoding only makes it
    // larger, so the server must refuse it.
    LocalServer smtp(SmtpServerScript(), {"--folder", tmp / "mail", "--max-size", "10000"});
    WriteSettings(SmtpSettings(smtp.port()));
    WriteFile(tmp / "a/big.bin", RandomBytes(100000, 8));
    const RunOutput run = Run(
        ShellQuote(Profile({"MailArchives=True", TextKey("MailArchivesTo", "vault@example.org")})));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // The match includes the closing parenthesis after the server's words, so the reply has to be
    // quoted to its end, followed by the file it concerns.
    EXPECT_THAT(run.out, HasSubstr("552 Error: message size exceeds fixed maximum message size) "
                                   "while e-mailing file " +
                                   std::string(tmp / "out/first.zip")));
    // A refusal is an answer from the server and must not be reported as a broken connection.
    EXPECT_THAT(run.out, Not(HasSubstr("Connection lost")));
    EXPECT_TRUE(ReadStoredMails(tmp / "mail").empty());
}

// A server that will not rename (at all, onto an existing file, or the uploaded file itself)
// must never be left without a complete archive: either the new one stands under its name, or
// the old one is still there as it was and the new one waits under its partial name.
TEST_F(RunDeliveryTest, RefusedRenamesNeverLeaveTheServerWithoutACompleteArchive) {
    struct Case {
        std::string name;
        std::string refuse;
        bool oldFile;  // the server holds the archive of an earlier run
        int exitCode;
        bool replaced;  // first.zip holds the new archive; else the new one stays partial
    };
    // When the server refuses only to rename onto an existing file, the run still has to put the
    // new archive in place and succeed. In the other cases the upload cannot get its final name.
    // The run then ends with 1 and the new archive stays as first.zip.part, next to the old file
    // if there was one.
    const std::vector<Case> cases = {{"existing", "existing", true, 0, true},
                                     {"all", "all", true, 1, false},
                                     {"partial", "partial", true, 1, false},
                                     {"all-first-upload", "all", false, 1, false}};
    WriteFile(tmp / "a/data.bin", RandomBytes(300000, 11));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the leftovers of one from appearing in the listing of the
        // next.
        const fs::path root = tmp / ("ftproot-" + c.name);
        fs::create_directories(root);
        if (c.oldFile) {
            WriteFile(root / "first.zip", "the archive of yesterday");
        }
        LocalServer ftp(FtpServerScript(), {"--root", root, "--user", "backup", "--password", "pw",
                                            "--refuse-rename", c.refuse});
        const RunOutput run = Run(ShellQuote(Profile(FtpKeys(ftp.port()))));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // Read after the run, because each pass makes the local archive again and the server's
        // copy must match the one from this pass.
        const std::string archive = ReadFile(tmp / "out/first.zip");
        if (c.replaced) {
            EXPECT_EQ(Names(root), std::vector<std::string>{"first.zip"}) << run.out;
            EXPECT_TRUE(ReadFile(root / "first.zip") == archive);
            continue;
        }
        // The list must be in the order Names returns. "first.zip" is a prefix of "first.zip.part"
        // and sorts before it, so it is inserted at the front.
        std::vector<std::string> expected = {"first.zip.part"};
        if (c.oldFile) {
            expected.insert(expected.begin(), "first.zip");
            EXPECT_EQ(ReadFile(root / "first.zip"), "the archive of yesterday");
        }
        EXPECT_EQ(Names(root), expected) << run.out;
        EXPECT_TRUE(ReadFile(root / "first.zip.part") == archive);
        // Shows that the file under its partial name is a whole archive that can be unpacked, not
        // just a fragment.
        EXPECT_EQ(RunShell("unzip -tq " + ShellQuote(root / "first.zip.part")).exitCode, 0);
        EXPECT_THAT(run.out,
                    HasSubstr("[Error] Unable to upload " + std::string(tmp / "out/first.zip")));
        EXPECT_THAT(run.out, HasSubstr("the complete new file stays as first.zip.part"));
    }
}

// A server that takes the data and then never answers: the Stop (SIGTERM) ends the upload or
// the e-mail at once, and the log e-mail that follows has a short bound when its server stalls
// the same way, and still arrives when it answers.
TEST_F(RunDeliveryTest, StopEndsTransfersToAServerThatStoppedAnsweringAtOnce) {
    struct Case {
        std::string name;
        bool upload;      // stall in the upload; else in e-mailing the archive
        bool logArrives;  // the log e-mail goes to a server that answers
    };
    // The first two cases stall the log mail as well, so it has to give up by itself. The third
    // stalls the upload alone, and the log mail must then arrive in spite of the Stop.
    for (const Case& c : {Case{"upload", true, false}, Case{"mail", false, false},
                          Case{"upload-log-mailed", true, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path root = tmp / ("ftproot-" + c.name);
        const fs::path mail = tmp / ("mail-" + c.name);
        fs::create_directories(root);
        fs::create_directories(mail);
        WriteFile(root / "first.zip", "the archive of yesterday");
        // The server writes to this file when it stalls. The case name is part of the path,
        // because a marker left by an earlier pass would end the wait below too soon.
        const std::string ftpStalls = tmp / ("ftp-stalls-" + c.name);
        const std::string smtpStalls = tmp / ("smtp-stalls-" + c.name);
        LocalServer ftp(FtpServerScript(), {"--root", root, "--user", "backup", "--password", "pw",
                                            "--stall-after-data", "--stall-file", ftpStalls});
        std::vector<std::string> smtpArguments = {"--folder", mail};
        // In the "mail" case this one server takes both the archive mail and the log mail, so the
        // log mail meets the same silence.
        if (!c.logArrives) {
            smtpArguments.insert(smtpArguments.end(),
                                 {"--stall-after-data", "--stall-file", smtpStalls});
        }
        LocalServer smtp(SmtpServerScript(), smtpArguments);
        WriteSettings(SmtpSettings(smtp.port()));
        WriteFile(tmp / "a/one.txt", "one");
        // The passes use the same log path. Removing the file makes sure that the text found later
        // was written in this pass.
        fs::remove(LogFilePath());
        std::vector<std::string> keys = {"SendEMail=True",
                                         TextKey("EMailAddress", "ops@example.org")};
        if (c.upload) {
            const std::vector<std::string> ftpKeys = FtpKeys(ftp.port());
            keys.insert(keys.end(), ftpKeys.begin(), ftpKeys.end());
        } else {
            keys.push_back("MailArchives=True");
            keys.push_back(TextKey("MailArchivesTo", "vault@example.org"));
        }
        const std::string outFile = tmp / ("out-" + c.name + ".txt");
        const int pid = Spawn({Profile(keys)}, outFile);
        ASSERT_GT(pid, 0);
        // The server holds the whole file and has stopped answering.
        ASSERT_TRUE(WaitForText(c.upload ? ftpStalls : smtpStalls, "stalled"));
        int status = 0;
        const auto stop = std::chrono::steady_clock::now();
        // SIGTERM here, where the tests above use SIGINT: both have to act as Stop.
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
        const auto took = std::chrono::steady_clock::now() - stop;
        // The servers would keep it waiting 60 s a reply; the log e-mail has a few seconds.
        EXPECT_LT(took, std::chrono::seconds(15));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string out = ReadFile(outFile);
        ASSERT_TRUE(fs::exists(LogFilePath())) << out;
        // The old archive is never lost; the new one was not acknowledged and goes.
        EXPECT_EQ(ReadFile(root / "first.zip"), "the archive of yesterday");
        EXPECT_EQ(Names(root), std::vector<std::string>{"first.zip"}) << out;
        const std::vector<StoredMail> mails = ReadStoredMails(mail);
        // When the log mail cannot be delivered, the log file is the place that has to tell of the
        // failure.
        if (!c.logArrives) {
            EXPECT_THAT(ReadFile(LogFilePath()),
                        HasSubstr("E-mailed log to ops@example.org failed"));
            EXPECT_TRUE(mails.empty());
            continue;
        }
        EXPECT_THAT(ReadFile(LogFilePath()),
                    HasSubstr("Log successfully e-mailed to ops@example.org"));
        ASSERT_EQ(mails.size(), 1u) << out;
        // The subject has to report the stopped run as failed, and the body has to carry the line
        // about the broken-off upload.
        EXPECT_THAT(mails[0].subject, HasSubstr("Tarvelo task failed"));
        EXPECT_THAT(mails[0].body, HasSubstr("User disconnected from FTP server 127.0.0.1"));
    }
}

// An archive that disappears before its turn to be uploaded is an error of the run.
TEST_F(RunDeliveryTest, ArchiveDeletedBeforeItsUploadFailsTheRun) {
    fs::create_directories(tmp / "ftproot");
    // Slow enough that the second archive is still waiting while the first one goes.
    LocalServer ftp(FtpServerScript(), {"--root", tmp / "ftproot", "--user", "backup", "--password",
                                        "pw", "--read-limit", "40000"});
    // 200000 bytes are five times the read limit, which gives the test time to delete second.zip
    // while first.zip is being sent.
    WriteFile(tmp / "a/big.bin", RandomBytes(200000, 12));
    WriteFile(tmp / "b/two.txt", "two");
    std::vector<std::string> lines = {"ArchiveFormat=0", "AppendDateTime=False",
                                      "CompressionLevel=0", "FolderCount=2"};
    for (const auto& l : EntryKeys(0, tmp / "a", "first", tmp / "out")) {
        lines.push_back(l);
    }
    for (const auto& l : EntryKeys(1, tmp / "b", "second", tmp / "out")) {
        lines.push_back(l);
    }
    for (const auto& l : FtpKeys(ftp.port())) {
        lines.push_back(l);
    }
    const std::string outFile = tmp / "out.txt";
    const int pid = Spawn({WriteProfile("p.kvf", lines)}, outFile);
    ASSERT_GT(pid, 0);
    // "1 of 2" shows that both archives have been made and counted, and that the second is still
    // waiting.
    ASSERT_TRUE(WaitForText(outFile, "Uploading file 1 of 2"));
    // fs::remove returns true only if the file was there. This proves that the archive existed and
    // that the test, not a failed run, made it vanish.
    ASSERT_TRUE(fs::remove(tmp / "out/second.zip"));
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = ReadFile(outFile);
    EXPECT_THAT(out, HasSubstr("File " + std::string(tmp / "out/second.zip") +
                               " not found, unable to upload"));
    EXPECT_THAT(out, HasSubstr(" FTP upload completed with errors, check log for details\n"));
    // The error about the second archive must not spoil the first, which still arrives whole.
    EXPECT_EQ(Names(tmp / "ftproot"), std::vector<std::string>{"first.zip"});
    EXPECT_TRUE(ReadFile(tmp / "ftproot/first.zip") == ReadFile(tmp / "out/first.zip"));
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
    // The code is 1 and not 2: the profile itself is in order and the run was started, but the
    // delivery failed.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr(" Error establishing connection with server\n"));
    EXPECT_THAT(run.out, HasSubstr(" FTP upload completed with errors, check log for details\n"));
}

}  // namespace
}  // namespace tarvelo::test
