// Text and number formatting.
#include "util/text_format.h"

#include <locale>

#include "support/test_support.h"

namespace tarvelo::util {
namespace {

TEST(TextFormatTest, EndsWithStr) {
    struct Case {
        const char* text;
        const char* tail;
        bool expected;
    } cases[] = {
        {"archive.zip", ".zip", true},
        {"archive.zip", ".ZIP", false},
        {"zip", "a.zip", false},
        {"abc", "", true},
        {"", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, EndsWithStr(c.text, c.tail)) << c.text << " / " << c.tail;
    }
}

// A line breaks at the last blank among its first width characters, and the CRLF replaces that
// blank. In the first row this is the blank at index 7, which leaves "three four", exactly 10
// characters and so not split. At width 1, "a" is cut as a full line and the two blanks after it
// each make an empty one. A width of zero or less turns wrapping off.
TEST(TextFormatTest, WrapAtColumn) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"one two three four", 10, "one two\r\nthree four"},
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"", 10, ""},
        // A blank exactly at the width: the line holds width-1 characters.
        {"123456789 abc", 10, "123456789\r\nabc"},
        // No blank within the width: the word is cut there.
        {"abcdefghijklmnop qr", 5, "abcde\r\nfghij\r\nklmno\r\np qr"},
        {"a  b", 1, "a\r\n\r\n\r\nb"},
        {"keep as is", 0, "keep as is"},
        {"keep as is", -3, "keep as is"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, WrapAtColumn(c.text, c.width)) << c.text << " @" << c.width;
    }
}

// Hours do not roll over into days: 360000 / 3600 is 100. Division truncates toward zero, so -61
// gives 0 hours, -1 minute and -1 second, each part with its own sign.
TEST(TextFormatTest, SecondsToHMS) {
    struct Case {
        int64_t seconds;
        const char* expected;
    } cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},      {3725, "01:02:05"},
        {86399, "23:59:59"}, {360000, "100:00:00"}, {-61, "00:-01:-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, SecondsToHMS(c.seconds)) << c.seconds;
    }
}

// Comma grouping in threes and a decimal point, as in the examples; or a European form.
struct Punctuation : std::numpunct<char> {
    Punctuation(char thousands, char decimal) : thousands_(thousands), decimal_(decimal) {}
    char do_thousands_sep() const override { return thousands_; }
    char do_decimal_point() const override { return decimal_; }
    // The character with the value 3, not the digit: numpunct reads it as a group size and repeats
    // the last size given, so grouping in threes continues to the left.
    std::string do_grouping() const override { return "\3"; }
    char thousands_;
    char decimal_;
};

class GlobalLocale {
  public:
    // std::locale::global returns the locale it replaces, so one call installs the new one and
    // saves the old. The destructor restores it even when a test is left early, which keeps the
    // punctuation out of later tests.
    explicit GlobalLocale(const std::locale& locale) : saved_(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(saved_); }

  private:
    std::locale saved_;
};

// The unit goes up above a power of 1024, not at it: 1048576 is still 1,024.00KB and one byte more
// is 1.00MB. Nothing goes beyond GB, and the negative size stays in bytes.
TEST(TextFormatTest, FormatByteSizeWithCommaGrouping) {
    GlobalLocale scope(std::locale(std::locale::classic(), new Punctuation(',', '.')));
    struct Case {
        int64_t bytes;
        const char* expected;
    } cases[] = {
        {0, "0B"},
        {1, "1B"},
        {1024, "1,024B"},
        {1025, "1.00KB"},
        {1536, "1.50KB"},
        {1048576, "1,024.00KB"},
        {1048577, "1.00MB"},
        {1073741824, "1,024.00MB"},
        {1073741825, "1.00GB"},
        {5368709120LL * 1024, "5,120.00GB"},
        {-5000, "-5,000B"},
        {INT64_MAX, "8,589,934,592.00GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, FormatByteSize(c.bytes)) << c.bytes;
    }
}

// The locale has to be looked up on each call; one cached at first use would carry the dots of the
// inner block into the last two checks.
TEST(TextFormatTest, FormatByteSizeFollowsTheGlobalLocale) {
    {
        GlobalLocale scope(std::locale(std::locale::classic(), new Punctuation('.', ',')));
        EXPECT_EQ("1.024B", FormatByteSize(1024));
        EXPECT_EQ("1.024,00KB", FormatByteSize(1048576));
    }
    GlobalLocale scope(std::locale::classic());  // no grouping at all
    EXPECT_EQ("1024B", FormatByteSize(1024));
    EXPECT_EQ("1024.00KB", FormatByteSize(1048576));
}

}  // namespace
}  // namespace tarvelo::util
