// The folder walk of file selection, listing subfolders ahead on worker threads or not.
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zip/compress/worker_pool.h"
#include "zip/select/dir_search.h"

namespace tarvelo::zip {
namespace {

using test::TempDirTest;
using test::WriteFile;

// The tree holds 6 × 4 folders of five files each, 120 in all, plus a few odd cases at the root.
// Walk flattens a search into a list of strings, so two walks can be compared for content and
// order at once.
class DirSearchTest : public TempDirTest {
  protected:
    void SetUp() override {
        root = tmp / "root";
        for (int a = 0; a < 6; ++a) {
            for (int b = 0; b < 4; ++b) {
                const std::string folder =
                    root + "/a" + std::to_string(a) + "/b" + std::to_string(b) + " ü";
                // Even numbers get .bin and odd ones .txt, so each folder has two files matching
                // "*.txt" and one matching "f3*".
                for (int f = 0; f < 5; ++f)
                    WriteFile(folder + "/f" + std::to_string(f) + (f % 2 ? ".txt" : ".bin"), "x");
            }
        }
        WriteFile(root + "/top.txt", "x");
        WriteFile(root + "/.hidden/inside.txt", "x");
        platform::ForceDirectories(root + "/empty/deeper");
        // A link back up the tree is not walked again.
        symlink((root + "/a1").c_str(), (root + "/a1/b0 ü/up").c_str());
    }

    // Every visit and every unreadable folder, in order.
    std::vector<std::string> Walk(const std::string& mask, TWorkerPool* pool,
                                  size_t stopAfter = 0) {
        std::vector<std::string> seen;
        // The entry is recorded before the throw, so stopAfter = 7 fails during the visit that
        // makes the list seven long; 0 never stops.
        TDirSearch::Visitor visit = [&](const std::string& path, const platform::FileInfo& info) {
            seen.push_back(path + " " + std::to_string(info.size));
            if (stopAfter != 0 && seen.size() == stopAfter)
                throw std::runtime_error("stop");
        };
        // Declared after seen and visit, the search is destroyed before them, also when the
        // visitor throws.
        TDirSearch search(platform::faHidden, visit, [&](const std::string& folder) {
            seen.push_back("unreadable " + folder);
        });
        search.ListAheadOn(pool);
        search.Walk(root, mask, true);
        return seen;
    }

    std::string root;
};

TEST_F(DirSearchTest, ListingAheadChangesNothingTheVisitorSees) {
    for (const std::string mask : {"*", "*.txt", "f3*"}) {
        SCOPED_TRACE(mask);
        // The walk without a pool is the reference.
        const std::vector<std::string> alone = Walk(mask, nullptr);
        ASSERT_GT(alone.size(), 40u);
        for (int threads : {1, 2, 4}) {
            TWorkerPool pool(threads);
            EXPECT_EQ(Walk(mask, &pool), alone) << threads << " threads";
        }
    }
}

TEST_F(DirSearchTest, AWalkStoppedByItsVisitorLeavesTheListersBehindCleanly) {
    for (int round = 0; round < 20; ++round) {
        // The pool outlives the search inside Walk, which unwinds first while workers may still be
        // listing. Stopping after 7 to 26 entries varies that moment.
        TWorkerPool pool(2);
        EXPECT_THROW(Walk("*", &pool, 7 + round), std::runtime_error);
    }
}

}  // namespace
}  // namespace tarvelo::zip
