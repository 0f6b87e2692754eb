// JsonValue: documents written as text read back the same, bytes that are not UTF-8 written as
// U+FFFD, and text that is not JSON refused with where it goes wrong.
#include "util/json_value.h"

#include <gmock/gmock.h>

#include "support/test_support.h"

namespace tarvelo::util {
namespace {

using ::testing::HasSubstr;

TEST(JsonValueTest, ADocumentReadsBackAsItWasWritten) {
    JsonValue root = JsonValue::Object();
    root.Set("format", 1);
    // The blank after \x01 matters: a hex escape takes all hex digits that follow, and "caf" would
    // be three more.
    root.Set("name", "tab\there \"quoted\" back\\slash\nline \x01 caf\xC3\xA9 \xF0\x9F\x98\x80");
    // 2^40 is beyond 32 bits but exact in a double, so Number can be compared without a tolerance.
    root.Set("big", static_cast<uint64_t>(1) << 40);
    root.Set("fraction", 0.5);
    root.Set("none", JsonValue());
    root.Set("yes", true);
    // Set returns the stored value, so adding to the reference fills the array inside root.
    JsonValue& list = root.Set("list", JsonValue::Array());
    list.Add("a");
    list.Add(JsonValue::Object());
    std::string error;
    const auto back = ParseJson(root.Dump(), error);
    ASSERT_TRUE(back) << error << "\n" << root.Dump();
    EXPECT_EQ(back->Dump(), root.Dump());
    EXPECT_EQ(back->Find("name")->Text(), root.Find("name")->Text());
    EXPECT_EQ(back->Find("big")->Number(), 1099511627776.0);
    EXPECT_TRUE(back->Find("none")->IsNull());
    EXPECT_EQ(back->Find("list")->Items().size(), 2u);
    // A missing member gives a null pointer, unlike "none", which is found and holds a JSON null.
    EXPECT_EQ(back->Find("missing"), nullptr);
    // Escapes another writer may use.
    const auto other = ParseJson(R"({"s": "\u00e9\ud83d\ude00\/"})", error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->Find("s")->Text(), "\xC3\xA9\xF0\x9F\x98\x80/");
}

// Each bad byte gives its own U+FFFD, so the three-byte surrogate gives three, and the good bytes
// around stay. Dump ends the text with a line break.
TEST(JsonValueTest, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"a\xFFz", "\"a\\ufffdz\"\n"},                    // never a UTF-8 byte
        {"\xC3", "\"\\ufffd\"\n"},                        // cut short
        {"\xC0\xAF", "\"\\ufffd\\ufffd\"\n"},             // overlong "/"
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\"\n"},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonValue(c.text).Dump(), c.json);
    }
}

// Places are zero-based byte offsets: in "[1 2]" the 2 stands at byte 3, where a comma or bracket
// was due. The hundred brackets must hit the depth limit before the missing end is noticed.
TEST(JsonValueTest, TextThatIsNotJsonIsRefusedWithItsPlace) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "unexpected end at byte 0"},
        {"{\"a\": 1,}", "expected a member name at byte 8"},
        {"[1 2]", "expected , or ] at byte 3"},
        {"\"open", "unterminated string"},
        {"{\"a\": tru}", "not a JSON value at byte 6"},
        {"{} x", "text after the end of the document at byte 3"},
        {"\"a\nb\"", "control character in a string at byte 2"},
        {std::string(100, '['), "nesting too deep"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(c.text, error)) << c.text;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
    }
}

}  // namespace
}  // namespace tarvelo::util
