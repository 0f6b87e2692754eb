// Directory search with the Windows inclusion rules, file information and file times.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/platform.h"
#include "support/test_support.h"

namespace tarvelo::platform {
namespace {

using test::TempDirTest;
using test::WriteFile;

// Builds a small tree of plain, dot-named, read-only and linked items, then checks what the
// directory search and the single-file queries report about it. List collects a search into a map
// keyed by name, so the tests don't depend on the order in which the file system returns entries,
// and Names reduces that map to its sorted keys. Tests that change an attribute or a time do so
// before the query that should show it.
class DirectoryTest : public TempDirTest {
  protected:
    void SetUp() override {
        WriteFile(tmp / "tree/a.txt", "12345");
        WriteFile(tmp / "tree/.secret", "s");
        WriteFile(tmp / "tree/sub/inner.txt", "i");
        WriteFile(tmp / "tree/.hiddendir/x.txt", "x");
        WriteFile(tmp / "tree/locked.txt", "r");
        chmod((tmp / "tree/locked.txt").c_str(), 0444);
        // Link targets are relative to the folder that holds the link, so these resolve inside
        // tree whatever the current folder is.
        symlink("a.txt", (tmp / "tree/link.txt").c_str());
        symlink("sub", (tmp / "tree/linkdir").c_str());
        symlink("nowhere", (tmp / "tree/dangling").c_str());
    }

    std::map<std::string, FileInfo> List(uint32_t mask) {
        std::vector<FileInfo> items;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(ListDirectory(tmp / "tree", mask, items));
        std::map<std::string, FileInfo> byName;
        for (const auto& item : items) {
            // A map silently ignores a second insertion of the same key, so a repeated name has to
            // be caught here.
            EXPECT_TRUE(byName.emplace(item.name, item).second) << "listed twice: " << item.name;
        }
        return byName;
    }

    static std::vector<std::string> Names(const std::map<std::string, FileInfo>& items) {
        std::vector<std::string> names;
        for (const auto& [name, info] : items) {
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(DirectoryTest, MaskFiltersHiddenSystemAndFolderItemsOnly) {
    using Names = std::vector<std::string>;
    struct Case {
        uint32_t mask;
        Names expected;
    } cases[] = {
        // The default mask of the ZIP writer: read-only, folder and archive bits.
        {faReadOnly | faDirectory | faArchive,
         {"a.txt", "dangling", "link.txt", "linkdir", "locked.txt", "sub"}},
        {faReadOnly | faHidden | faDirectory | faArchive,
         {".hiddendir", ".secret", "a.txt", "dangling", "link.txt", "linkdir", "locked.txt",
          "sub"}},
        // Without the folder bit no folder is found; R and A filter nothing.
        {0, {"a.txt", "dangling", "link.txt", "locked.txt"}},
        {faHidden, {".secret", "a.txt", "dangling", "link.txt", "locked.txt"}},
    };
    for (const auto& c : cases) {
        // The this-> is needed: the local alias Names hides the method of the same name. Keys come
        // out in byte order, so the expected lists put dot names before letters.
        EXPECT_EQ(c.expected, this->Names(List(c.mask))) << "mask " << c.mask;
    }
}

TEST_F(DirectoryTest, ItemsCarryAttributesSizesAndTimes) {
    auto items = List(0x3F);
    EXPECT_EQ(5u, items["a.txt"].size);
    EXPECT_EQ(faArchive, items["a.txt"].attributes);
    EXPECT_EQ(faReadOnly | faArchive, items["locked.txt"].attributes);
    EXPECT_EQ(faHidden | faArchive, items[".secret"].attributes);
    EXPECT_TRUE(items["sub"].IsDirectory());
    EXPECT_EQ(0u, items["sub"].size);
    // Links are followed; a dangling one is a plain file of size 0.
    EXPECT_EQ(5u, items["link.txt"].size);
    EXPECT_TRUE(items["linkdir"].IsDirectory());
    EXPECT_FALSE(items["dangling"].IsDirectory());
    EXPECT_EQ(0u, items["dangling"].size);

    ASSERT_TRUE(ClearArchiveAttribute(tmp / "tree/a.txt"));
    // The archive bit was the only attribute of a.txt, so clearing it leaves 0.
    EXPECT_EQ(0u, List(0x3F)["a.txt"].attributes);

    // Without reading the records, A always reads as set.
    std::vector<FileInfo> quick;
    ASSERT_TRUE(ListDirectory(tmp / "tree", 0x3F, quick, false));
    EXPECT_EQ(items.size(), quick.size());
    for (const auto& item : quick) {
        // a.txt is the telling case: its bit was cleared above, yet this listing must still show
        // it as set.
        EXPECT_NE(0u, item.attributes & faArchive) << item.name;
        EXPECT_EQ(items[item.name].size, item.size) << item.name;
    }
}

TEST_F(DirectoryTest, GetFileInfoAndSetFileTime) {
    const std::string file = tmp / "tree/a.txt";
    ASSERT_TRUE(SetFileTime(file, 1234567890));
    auto info = GetFileInfo(file);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ("a.txt", info->name);
    EXPECT_EQ(5u, info->size);
    EXPECT_EQ(1234567890, info->mtime);

    auto folder = GetFileInfo(tmp / "tree/sub/");
    ASSERT_TRUE(folder.has_value());
    // The trailing slash of the path must not leave an empty name.
    EXPECT_EQ("sub", folder->name);
    EXPECT_TRUE(folder->IsDirectory());

    EXPECT_FALSE(GetFileInfo(tmp / "tree/missing").has_value());
    EXPECT_FALSE(GetFileInfo("").has_value());
    EXPECT_FALSE(SetFileTime(tmp / "tree/missing", 0));
}

TEST_F(DirectoryTest, MissingOrEmptyFolderIsAFailure) {
    // Starts with one element, so the emptiness check below proves that a failed search clears old
    // results.
    std::vector<FileInfo> items{FileInfo{}};
    EXPECT_FALSE(ListDirectory(tmp / "nope", 0x3F, items));
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(ListDirectory("", 0x3F, items));
    ASSERT_TRUE(ListDirectory(tmp / "tree/sub/", 0x3F, items)) << "trailing slash accepted";
    // A count of one also shows that "." and ".." are not reported.
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("inner.txt", items[0].name);
}

}  // namespace
}  // namespace tarvelo::platform
