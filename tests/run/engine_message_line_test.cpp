// The run's log lines for the ZIP engine's messages: sentences naming the file, never a bare id.
#include <gtest/gtest.h>

#include "run/run_texts.h"
#include "zip/format/zip_types.h"

namespace tarvelo::run {
namespace {

TEST(EngineMessageLine, EachMessageIsASentence) {
    struct Case {
        int id;
        std::string text, detail, line;
    };
    // The three named ids have sentences of their own: the unknown method uses neither text nor
    // detail, the disk request quotes its text. The other ids join text and detail with a colon,
    // make do with the detail alone, and show the number only when both are empty.
    const Case cases[] = {
        {zip::kMsgFileShrank, "", "/data/log.txt",
         "[Error] /data/log.txt changed size while being read: the archive holds the part that "
         "was read"},
        {zip::kMsgUnknownMethod, "Unknown Compression Method", "Zip Error",
         "[Error] An entry uses an unknown compression method and was not extracted"},
        {zip::kMsgInsertDisk, "Insert disk 2", "",
         "[Error] Another disk of a split archive was asked for: Insert disk 2"},
        {501, "Cannot read", "/data/x", "[Error] Cannot read: /data/x"},
        {502, "", "/data/y", "[Error] /data/y"},
        {503, "", "", "[Error] The ZIP engine reported a problem (message 503)"},
    };
    for (const Case& c : cases) {
        const std::string line = EngineMessageLine(c.id, c.text, c.detail);
        EXPECT_EQ(line, c.line) << c.id;
        // The id must not follow the prefix directly, as in "[Error]501".
        EXPECT_EQ(line.find("[Error]" + std::to_string(c.id)), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvelo::run
