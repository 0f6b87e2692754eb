// SecretFilter and ReplyCollector: what reaches the log from the protocol dialogue.
#include <gtest/gtest.h>

#include "delivery/reply_collector.h"
#include "delivery/secret_filter.h"

namespace tarvelo::delivery {
namespace {

// The mask has eight stars whatever it hides: "1234" gives eight too, so the length is not
// revealed. Command words must match as a whole, so PASSWORD stays, and a line that starts with a
// reply code is not taken for a command.
TEST(SecretFilterTest, MasksCredentialCommandsAndRegisteredPasswords) {
    SecretFilter filter;
    filter.AddSecret("hunter22");
    filter.AddSecret("ab");  // too short to search for
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PASS hunter22", "PASS ********"},
        {"pass whatever", "pass ********"},
        {"ACCT 1234", "ACCT ********"},
        {"AUTH PLAIN AGZvbwBiYXI=", "AUTH PLAIN ********"},
        {"AUTH LOGIN", "AUTH LOGIN"},
        {"250-AUTH LOGIN PLAIN", "250-AUTH LOGIN PLAIN"},
        {"PASSWORD ok", "PASSWORD ok"},
        {"530 user x with hunter22 refused", "530 user x with ******** refused"},
        {"USER abc\nPASS hunter22\n230 ok", "USER abc\nPASS ********\n230 ok"},
        {"hunter22hunter22", "****************"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(filter.Filter(in), out) << in;
    }
}

// Add returns true once the reply is complete. "220-" opens a reply that runs until "220 "; the
// line after that starts a new one. Text keeps inner line breaks and drops the last.
TEST(ReplyCollectorTest, JoinsMultiLineRepliesAndKeepsTheirCode) {
    ReplyCollector c;
    EXPECT_FALSE(c.Add("220-Welcome\r\n"));
    EXPECT_FALSE(c.Add("  to the server\r\n"));
    EXPECT_TRUE(c.Add("220 ready\r\n"));
    EXPECT_EQ(c.Text(), "220-Welcome\r\n  to the server\r\n220 ready");
    EXPECT_EQ(c.Code(), 220);
    EXPECT_TRUE(c.Add("250 OK\r\n"));
    EXPECT_EQ(c.Text(), "250 OK");
    EXPECT_TRUE(c.Add("no code at all\n"));
    EXPECT_EQ(c.Code(), 0);
    EXPECT_TRUE(c.Add("334\r\n"));  // a bare code ends its reply too
    EXPECT_EQ(c.Code(), 334);
}

}  // namespace
}  // namespace tarvelo::delivery
