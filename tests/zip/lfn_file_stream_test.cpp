// The archive's file stream syncing on the way: the bytes written, patched and synced by another
// thread meanwhile are exactly the bytes on disk after the final sync.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "zip/select/lfn_file_stream.h"

using namespace tarvelo::zip;
using namespace tarvelo::test;

TEST(FileStreamSync, SyncsOnTheWayKeepEveryByteThroughPatchesAndAFileOpenedAfter) {
    TempDir tmp;
    TLFNFileStream stream;
    for (const std::string name : {"first.bin", "second.bin"}) {
        // A stream used again for another file starts with no sync of the last one left over.
        ASSERT_TRUE(stream.Open(tmp / name, TLFNFileStream::Mode::Create));
        stream.WriteBehind(4096, 8192);
        std::string expected;
        const std::string data = RandomBytes(3 << 20, name.size());
        size_t at = 0;
        for (size_t piece = 1; at < data.size(); piece = piece * 7 % 65521 + 1) {
            const size_t n = std::min(piece, data.size() - at);
            stream.Write(data.data() + at, n);
            expected.append(data, at, n);
            at += n;
            // Patched as a header is once its entry is written, while a sync may be running.
            if (expected.size() > 100 && piece % 3 == 0) {
                const uint64_t patchAt = expected.size() / 2;
                stream.Seek(patchAt);
                stream.Write("PTCH", 4);
                expected.replace(patchAt, 4, "PTCH");
                stream.Seek(expected.size());
            }
        }
        if (name == "first.bin") {
            stream.Close(/*sync=*/true);
        } else {
            stream.Flush(/*toDisk=*/true);
            stream.Close();
        }
        EXPECT_EQ(ReadFile(tmp / name), expected) << name;
    }
}
