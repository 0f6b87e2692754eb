// Tests of the ASCII letter-case helpers: only A-Z and a-z change, whatever the bytes around.
#include "util/ascii_case.h"

#include <gtest/gtest.h>

namespace tarvelo::util {
namespace {

TEST(AsciiCaseTest, OnlyAsciiLettersChange) {
    // "Ä" (C3 84) and "ß" (C3 9F) are UTF-8: their bytes must pass unchanged.
    EXPECT_EQ(AsciiLower("Hello, WORLD \xC3\x84\xC3\x9F [Z]@`{"),
              "hello, world \xC3\x84\xC3\x9F [z]@`{");
    EXPECT_EQ(AsciiUpper("Hello, world \xC3\xA4 [a]@`{"), "HELLO, WORLD \xC3\xA4 [A]@`{");
    EXPECT_EQ(AsciiLower(""), "");
}

TEST(AsciiCaseTest, ComparisonsIgnoreAsciiCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
        int order;
    };
    const Case cases[] = {
        {"Database", "DATABASE", true, 0},
        {"abc", "abd", false, -1},
        {"ABD", "abc", false, 1},
        {"ab", "abc", false, -1},
        {"", "", true, 0},
        {"[", "a", false, -1},  // '[' (0x5B) sorts before letters once they are lowered
        {"\xC3\x84", "\xC3\xA4", false, -1},  // non-ASCII letters keep their case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(SameTextAscii(c.a, c.b), c.same);
        const int order = CompareTextAscii(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(CompareTextAscii(c.b, c.a) < 0, c.order > 0);
    }
    EXPECT_TRUE(ContainsTextAscii("Task completed with ERRORS", "error"));
    EXPECT_TRUE(ContainsTextAscii("x", ""));
    EXPECT_FALSE(ContainsTextAscii("err", "error"));
    EXPECT_FALSE(ContainsTextAscii("Fehler \xC3\x84", "\xC3\xA4"));
}

}  // namespace
}  // namespace tarvelo::util
