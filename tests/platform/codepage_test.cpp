// CP437 <-> UTF-8, checked against Python's own cp437 codec.
#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

// Sends every byte value through the conversion and back in a single string, with the text printed
// by a Python subprocess as the reference for the middle step. A second, table-driven test starts
// from UTF-8 and covers characters without a CP437 form and malformed sequences, checking both the
// converted text and the lossless flag.
TEST(CodePageTest, AllBytesMatchPythonsCodecAndRoundTrip) {
    std::string all;
    // The counter is an int, since an 8-bit one could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    std::string utf8 = Cp437ToUtf8(all);
    auto python = test::RunShell(
        test::ShellQuote(test::SystemPython()) +
        " -c \"import sys; sys.stdout.buffer.write(bytes(range(256)).decode('cp437').encode())\"");
    ASSERT_EQ(0, python.exitCode) << python.output;
    EXPECT_EQ(python.output, utf8);

    bool lossless = false;
    EXPECT_EQ(all, Utf8ToCp437(utf8, &lossless));
    EXPECT_TRUE(lossless);
}

TEST(CodePageTest, CharactersWithoutACp437FormBecomeUnderscores) {
    struct Case {
        std::string utf8;
        std::string cp437;
        bool lossless;
    } cases[] = {
        {"", "", true},
        {"plain.txt", "plain.txt", true},
        {"caf\xC3\xA9.txt", "caf\x82.txt", true},  // é
        {"\xE2\x82\xAC"
         "uro",
         "_uro", false},                   // € is not in CP437
        {"\xF0\x9F\x98\x80", "_", false},  // 4-byte character
        {"bad\xFF"
         "byte",
         "bad_byte", false},         // not UTF-8
        {"cut\xC3", "cut_", false},  // truncated sequence
        {"\xC0\xAF", "__", false},   // overlong slash
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool lossless = !c.lossless;
        EXPECT_EQ(c.cp437, Utf8ToCp437(c.utf8, &lossless)) << c.utf8;
        EXPECT_EQ(c.lossless, lossless) << c.utf8;
    }
    EXPECT_EQ("_", Utf8ToCp437("\xE2\x82\xAC"));  // the flag is optional
}

}  // namespace
}  // namespace tarvelo::platform
