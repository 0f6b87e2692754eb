// Tests of the about box's texts: the build date as the box writes it, the version line and
// the support message.
#include "util/about_texts.h"

#include <gtest/gtest.h>

namespace tarvelo::util {
namespace {

TEST(AboutTextsTest, BuildDateFromTheCompilersDate) {
    const struct {
        const char* compiler;
        const char* shown;
    } cases[] = {{"Jan  5 2027", "5 Jan 2027"},
                 {"Sep 12 2005", "12 Sep 2005"},
                 {"not a date", "not a date"},
                 {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(BuildDateText(c.compiler), c.shown) << c.compiler;
    }
}

TEST(AboutTextsTest, VersionLineAndSupportMessage) {
    EXPECT_EQ(VersionText("0.1.0", "Sep 12 2005", "21:35:23"),
              "0.1.0 (Built on 12 Sep 2005 at 21:35:23)");
    EXPECT_EQ(SupportMessageText("0.1.0"), "I am using Tarvelo version 0.1.0\r\n");
}

}  // namespace
}  // namespace tarvelo::util
