// CurlMailSender against a real SMTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "delivery/curl_mail_sender.h"
#include "delivery/mail_headers.h"
#include "support/local_server.h"
#include "support/mail_folder.h"
#include "support/test_support.h"

namespace tarvelo::delivery {
namespace {

using test::LocalServer;

// Keeps the replies and the last progress values of a sending in members. The replies are appended
// and not cleared between two calls of Send, so a test that sends twice must check for an absent
// reply before the second call.
class CurlMailSenderTest : public test::TempDirTest {
  protected:
    CurlMailSenderTest() {
        TransferTimeouts timeouts;
        timeouts.connectSeconds = 5;
        timeouts.responseSeconds = 5;
        timeouts.stallSeconds = 5;
        sender.SetTimeouts(timeouts);
        events.response = [this](const std::string& reply) { replies += reply + "\n"; };
        events.progress = [this](int64_t total, int64_t sent, int percent) {
            lastTotal = total;
            lastSent = sent;
            lastPercent = percent;
        };
    }
    // Hands the server to the caller, who must keep it for as long as it is needed. A test can
    // thus run several at once, and all those started here store their mail in the same folder.
    std::unique_ptr<LocalServer> StartSmtp(const std::vector<std::string>& extra = {}) {
        std::filesystem::create_directories(tmp / "mail");
        std::vector<std::string> args = {"--folder", tmp / "mail"};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<LocalServer>(test::SmtpServerScript(), args);
    }
    // Sets neither body nor attachment, so a test adds just the part it is about. The fixed date
    // keeps the message the same from run to run.
    MailContent Content() {
        MailContent c;
        c.from = "tarvelo@example.org";
        c.to = "admin@example.org";
        c.subject = "Tarvelo task successful 12/12/2026 22:45:11";
        c.date = 1797115511;
        return c;
    }

    CurlMailSender sender;
    MailSenderEvents events;
    std::string replies;
    int64_t lastTotal = 0, lastSent = 0;
    // Starts outside the range of a percentage, so the check for 100 passes only if progress was
    // reported.
    int lastPercent = -1;
};

TEST_F(CurlMailSenderTest, LogMessageArrivesWithSubjectRecipientsAndBody) {
    auto server = StartSmtp({"--user", "mailer", "--password", "pw-smtp-42"});
    MailContent c = Content();
    // Mixes a bare address with a display name in angle brackets. The envelope must carry the two
    // addresses alone, without the name.
    c.to = "admin@example.org; Backup Desk <desk@example.org>";
    // These are 96 bytes with two letters outside ASCII. In base64 they take 128 characters, more
    // than the 75 one encoded word may have, so the subject must be split and still read back
    // unchanged.
    c.subject = "Tarvelo task failed 12.12.2026 \xc3\xa4\xc3\xb6 " + std::string(60, 'x');
    // Longer than the 998 characters SMTP allows in a line, so the body arrives whole only if it
    // is encoded for transport.
    std::string longLine(1500, 'L');
    // A line that starts with a dot tests dot stuffing, since SMTP treats a lone dot as the end of
    // the message. The line ends are mixed on purpose: the stored body is expected with plain \n
    // throughout.
    c.body = "----\n|FTP|\n----\n.leading dot\n\xc3\xa4 umlaut\r\n" + longLine + "\n";
    SmtpServer s{"127.0.0.1", server->port(), true, "mailer", "pw-smtp-42"};
    ASSERT_EQ(sender.Send(s, c, events), MailError::None) << replies;

    auto mails = test::ReadStoredMails(tmp / "mail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, c.subject);
    EXPECT_EQ(mails[0].envelopeFrom, "tarvelo@example.org");
    EXPECT_EQ(mails[0].envelopeTo,
              (std::vector<std::string>{"admin@example.org", "desk@example.org"}));
    EXPECT_EQ(mails[0].body,
              "----\n|FTP|\n----\n.leading dot\n\xc3\xa4 umlaut\n" + longLine + "\n");
    EXPECT_TRUE(mails[0].attachments.empty());
    EXPECT_NE(replies.find("250 Message accepted for delivery"), std::string::npos) << replies;
    EXPECT_NE(replies.find("235"), std::string::npos) << replies;  // authentication succeeded
    EXPECT_EQ(replies.find("pw-smtp-42"), std::string::npos);
    EXPECT_EQ(lastPercent, 100);
}

TEST_F(CurlMailSenderTest, ArchiveMessageCarriesTheFileAsItsOnlyAttachment) {
    auto server = StartSmtp();
    const std::string archive = tmp / "out/data archive.zip";
    // 1048579 bytes are one more than a multiple of three, so a base64 form ends in a padded
    // group. Random bytes also include values that text handling would damage.
    const std::string bytes = test::RandomBytes(1024 * 1024 + 3, 77);
    test::WriteFile(archive, bytes);
    MailContent c = Content();
    c.subject = "Tarvelo e-mailing file 1 of 1 [" + archive + "]";
    c.attachmentPath = archive;
    SmtpServer s{"127.0.0.1", server->port(), false, "", ""};
    ASSERT_EQ(sender.Send(s, c, events), MailError::None) << replies;

    auto mails = test::ReadStoredMails(tmp / "mail");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, c.subject);
    EXPECT_EQ(mails[0].body, "");
    ASSERT_EQ(mails[0].attachments.size(), 1u);
    // The attachment takes the last part of the path as its name, with the space kept; the folder
    // stays out of it.
    EXPECT_EQ(mails[0].attachmentNames[0], "data archive.zip");
    EXPECT_EQ(mails[0].attachments[0], bytes);
    // The total counts the message as it is sent, with headers and encoding, and is therefore
    // larger than the file. The final report must reach it exactly.
    EXPECT_GT(lastTotal, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(lastSent, lastTotal);
}

TEST_F(CurlMailSenderTest, UntrustedStartTlsFailsAndPlainSmtpOnlyWhenTlsIsOff) {
    auto server = StartSmtp({"--tls", "--user", "mailer", "--password", "pw-smtp-42"});
    std::string warnings;
    events.warning = [&](const std::string& text) { warnings += text + "\n"; };
    SmtpServer s{"127.0.0.1", server->port(), true, "mailer", "pw-smtp-42"};
    EXPECT_EQ(sender.Send(s, Content(), events), MailError::SmtpError) << replies;
    EXPECT_NE(warnings.find("[Error] TLS with 127.0.0.1 failed"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("SMTPUseTLS=False"), std::string::npos) << warnings;
    // Has to come before the second sending, which logs in successfully and adds a 235 reply to
    // the same string.
    EXPECT_EQ(replies.find("235"), std::string::npos) << replies;  // no login in plain text
    EXPECT_TRUE(test::ReadStoredMails(tmp / "mail").empty());

    // The server and the login stay the same, so the switch alone decides whether the mail goes
    // out.
    s.useTls = false;
    ASSERT_EQ(sender.Send(s, Content(), events), MailError::None) << replies << warnings;
    EXPECT_EQ(test::ReadStoredMails(tmp / "mail").size(), 1u);
}

TEST_F(CurlMailSenderTest, FailuresMapToTheirErrorEvents) {
    auto plain = StartSmtp();
    auto locked = StartSmtp({"--user", "mailer", "--password", "right"});
    // Started directly and without a mail folder, as it is to break off during the message data.
    LocalServer dropping(test::SmtpServerScript(), {"--drop-in-data"});
    test::WriteFile(tmp / "a.zip", test::RandomBytes(300000, 3));

    struct Case {
        const char* name;
        int port;
        bool login;
        std::string to;
        std::string attachment;
        MailError expected;
    };
    // The cases follow the stages of a sending: no connection, refused login, loss during the
    // data, and two faults in the message itself. The last two use a working server, so their
    // errors do not come from the connection. The line break in the recipient would otherwise add
    // a second RCPT command.
    const std::vector<Case> cases = {
        {"nobody listens", test::UnusedLocalPort(), false, "a@b.c", "", MailError::HostUnreachable},
        {"refused login", locked->port(), true, "a@b.c", "", MailError::SmtpError},
        {"dropped in data", dropping.port(), false, "a@b.c", tmp / "a.zip", MailError::ConnLost},
        {"missing attachment", plain->port(), false, "a@b.c", tmp / "gone.zip",
         MailError::CantAttach},
        {"recipient with a line break", plain->port(), false, "a@b.c\r\nRCPT TO:<x@y.z>", "",
         MailError::SmtpError},
    };
    for (const auto& k : cases) {
        MailContent c = Content();
        c.to = k.to;
        c.attachmentPath = k.attachment;
        // The wrong password is passed in all cases, but the login flag is set in one of them. The
        // check after the loop covers the replies of all of them together.
        SmtpServer s{"127.0.0.1", k.port, k.login, "mailer", "wrong-secret-9"};
        EXPECT_EQ(sender.Send(s, c, events), k.expected) << k.name << "\n" << replies;
    }
    EXPECT_EQ(replies.find("wrong-secret-9"), std::string::npos) << replies;
    EXPECT_TRUE(test::ReadStoredMails(tmp / "mail").empty());
    // The bad recipient field is named in a warning.
    std::string warnings;
    // Set after the loop, so the string holds the warnings of the following call alone.
    events.warning = [&](const std::string& text) { warnings += text; };
    MailContent c = Content();
    c.to = "two words@example.org";
    SmtpServer s{"127.0.0.1", plain->port(), false, "", ""};
    EXPECT_EQ(sender.Send(s, c, events), MailError::SmtpError);
    EXPECT_NE(warnings.find("\"two words@example.org\""), std::string::npos) << warnings;
}

TEST_F(CurlMailSenderTest, AbortEndsTheSendingAsUserAborted) {
    auto server = StartSmtp();
    test::WriteFile(tmp / "big.zip", test::RandomBytes(8 * 1024 * 1024, 9));
    MailContent c = Content();
    c.attachmentPath = tmp / "big.zip";
    // Aborts from inside the progress callback while Send is still running, so Send must allow the
    // call there. The 8 MiB attachment makes sure that much is left to send at the first report.
    events.progress = [this](int64_t, int64_t, int) { sender.Abort(); };
    SmtpServer s{"127.0.0.1", server->port(), false, "", ""};
    EXPECT_EQ(sender.Send(s, c, events), MailError::Aborted);
    // The abort holds until it is reset, then the sender works again.
    c.attachmentPath.clear();
    EXPECT_EQ(sender.Send(s, c, events), MailError::Aborted);
    sender.ResetAbort();
    // Must be cleared before the last sending, or the first progress report would abort it again.
    // It also shows that Send works with no progress callback set.
    events.progress = nullptr;
    EXPECT_EQ(sender.Send(s, c, events), MailError::None);
}

// A server that takes the whole message and then never answers: an Abort from another thread
// ends the wait at once, and a bound on the whole sending ends it without one, long before the
// reply time-out.
TEST_F(CurlMailSenderTest, AServerThatStoppedAnsweringIsLeftAtOnceOnAbortOrBound) {
    struct Case {
        const char* name;
        bool abort;  // else the sending is bounded to two seconds
        MailError expected;
    };
    for (const Case& c :
         {Case{"abort", true, MailError::Aborted}, Case{"bound", false, MailError::ConnLost}}) {
        SCOPED_TRACE(c.name);
        const std::string stalls = tmp / (std::string("stalls-") + c.name);
        auto server = StartSmtp({"--stall-after-data", "--stall-file", stalls});
        TransferTimeouts patient;
        patient.responseSeconds = 120;
        patient.stallSeconds = 120;
        patient.totalSeconds = c.abort ? 0 : 2;
        sender.SetTimeouts(patient);
        sender.ResetAbort();
        std::atomic<bool> stalled{false};
        std::chrono::steady_clock::time_point stalledAt;
        std::thread watcher([&] {
            // The server writes this file once it holds the message and has stopped answering.
            stalled = test::WaitUntil([&] { return std::filesystem::exists(stalls); });
            stalledAt = std::chrono::steady_clock::now();
            if (c.abort) {
                sender.Abort();
            }
        });
        SmtpServer s{"127.0.0.1", server->port(), false, "", ""};
        EXPECT_EQ(sender.Send(s, Content(), events), c.expected);
        const auto returned = std::chrono::steady_clock::now();
        watcher.join();
        ASSERT_TRUE(stalled);
        EXPECT_LT(returned - stalledAt, std::chrono::seconds(10));
    }
}

TEST(MailHeadersTest, RecipientFieldsAndHeaderValues) {
    std::vector<std::string> list;
    std::string bad;
    // Semicolon and comma both separate, blanks around an address are dropped, and the empty part
    // after the last comma is ignored.
    EXPECT_TRUE(ParseRecipients(" a@b.c ;Name <d@e.f>, ", list, bad));
    EXPECT_EQ(list, (std::vector<std::string>{"a@b.c", "d@e.f"}));
    for (const std::string field : {"", " ; ", "a b@c.d", "x@y.z\r\nDATA"}) {
        EXPECT_FALSE(ParseRecipients(field, list, bad)) << field;
    }
    // CR and LF each become a space, hence two spaces. A line break left in would let the value
    // start a header of its own.
    EXPECT_EQ(EncodeHeaderValue("plain\r\nBcc: x@y.z"), "plain  Bcc: x@y.z");
    // The letter is the bytes C3 A4, which base64 turns into w6Q=.
    EXPECT_EQ(EncodeHeaderValue("\xc3\xa4"), "=?UTF-8?B?w6Q=?=");
    // 2026-12-12 around 22:45 UTC: "Sat, 12 Dec 2026 22:45:11 +0000" give or take the zone.
    const std::string date = MailDateHeader(1797115511);
    ASSERT_EQ(date.size(), 31u) << date;
    // Positions 7 to 16 lie after the day number. A zone shift moves the day by one at most, so
    // month and year stay fixed for this date.
    EXPECT_EQ(date.substr(7, 10), " Dec 2026 ") << date;
    EXPECT_TRUE(date[26] == '+' || date[26] == '-') << date;
}

}  // namespace
}  // namespace tarvelo::delivery
