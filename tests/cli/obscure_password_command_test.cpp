// tarvelo-run --obscure-password -: the stored form of a password given on standard input.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "util/password_obscuring.h"

namespace tarvelo::test {
namespace {

// Checks that a password piped into the real program comes back as text that util::RevealPassword
// turns into the same password. Each test goes through Obscure, which runs the program with the
// settings file of the test's own temporary folder and hands back exit code and stdout, plus
// stderr when the caller passes a string for it. SetUp writes settings without a pass phrase, so a
// test that needs one must overwrite the file before it calls Obscure.
class ObscurePasswordCommandTest : public TempDirTest {
  protected:
    // Runs the command with `input` on standard input; stdout and stderr apart.
    CommandResult Obscure(const std::string& input, const std::string& arguments,
                          std::string* errors = nullptr) {
        const std::string errFile = tmp / "stderr.txt";
        // printf '%s' adds no line end of its own, so "abc" and "abc\r\n" reach the program as two
        // different inputs.
        CommandResult result =
            RunShell("{ printf '%s' " + ShellQuote(input) + " | " + ShellQuote(TARVELO_RUN_BIN) +
                     " " + arguments + " --settings " + ShellQuote(settings) + " 2>" +
                     ShellQuote(errFile) + "; }");
        if (errors != nullptr) {
            *errors = ReadFile(errFile);
        }
        return result;
    }
    void SetUp() override {
        settings = tmp / "settings.kvs";
        WriteFile(settings, "[Application]\r\n");
    }
    std::string settings;
};

TEST_F(ObscurePasswordCommandTest, PrintsAStoredFormThatRevealsToTheInputLine) {
    for (const std::string password : {"s3cret pass", "", "with\ttab and $ signs"}) {
        CommandResult r = Obscure(password + "\n", "--obscure-password -");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Both back() and size() - 1 below need at least one character; on an empty string size()
        // - 1 would wrap around.
        ASSERT_FALSE(r.output.empty());
        ASSERT_EQ(r.output.back(), '\n');
        const std::string stored = r.output.substr(0, r.output.size() - 1);
        EXPECT_EQ(util::RevealPassword(stored), password) << stored;
        // An empty string is found at position 0 of every string, so this check would fail for the
        // empty password.
        if (!password.empty()) {
            EXPECT_EQ(stored.find(password), std::string::npos);
        }
    }
    // Without a final line end, and with a CR LF one, the line is the same password.
    for (const std::string input : {"abc", "abc\r\n"}) {
        CommandResult r = Obscure(input, "--obscure-password -");
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(util::RevealPassword(r.output.substr(0, r.output.size() - 1)), "abc");
    }
}

TEST_F(ObscurePasswordCommandTest, UsesThePassPhraseOfTheSettings) {
    WriteFile(settings, "[Application]\r\nPassPhrase=\"Other123\"\r\n");
    CommandResult r = Obscure("pw\n", "--obscure-password -");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string stored = r.output.substr(0, r.output.size() - 1);
    EXPECT_EQ(util::RevealPassword(stored, "Other123"), "pw");
    // Revealing without the phrase must give something else; otherwise the test would also pass if
    // the program ignored PassPhrase.
    EXPECT_NE(util::RevealPassword(stored), "pw");
}

TEST_F(ObscurePasswordCommandTest, RefusesPasswordsOnTheCommandLineAndSeveralLines) {
    std::string errors;
    CommandResult onLine = Obscure("", "--obscure-password s3cret", &errors);
    EXPECT_EQ(onLine.exitCode, 2);
    EXPECT_NE(errors.find("standard input"), std::string::npos) << errors;
    CommandResult twoLines = Obscure("one\ntwo\n", "--obscure-password -", &errors);
    EXPECT_EQ(twoLines.exitCode, 2);
    EXPECT_NE(errors.find("more than one line"), std::string::npos) << errors;
    EXPECT_TRUE(twoLines.output.empty());
}

}  // namespace
}  // namespace tarvelo::test
