// Benchmark: cost per item of platform::ListDirectory (stat + archive record) against a bare
// readdir + fstatat walk, on a generated folder of small files.
// Usage: platform_listing [file count, default 100000] [folder, default a new temp folder]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts names that do not begin with a dot, which drops "." and "..", and that fstatat can read.
// With flag 0 it follows links, so a dangling link is not counted. main divides all three timings
// of a round by this count.
size_t BareListing(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    size_t count = 0;
    while (dirent* entry = readdir(dir)) {
        struct stat st;
        // Passing the open folder's descriptor means only the bare name is resolved, not the full
        // path again for each item.
        if (entry->d_name[0] != '.' && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0) {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvelo::platform;
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    std::string folder = argc > 2 ? argv[2] : TempFolder() + "tarvelo-bench-listing";
    if (!ForceDirectories(folder)) {
        std::fprintf(stderr, "Cannot create %s\n", folder.c_str());
        return 1;
    }
    std::printf("Creating %zu files in %s...\n", count, folder.c_str());
    // Names run from f0.txt upwards and each file holds one byte. O_TRUNC lets a second run over
    // the same folder reuse the files already there.
    for (size_t i = 0; i < count; ++i) {
        std::string path = folder + "/f" + std::to_string(i) + ".txt";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, "x", 1) != 1) {
            std::fprintf(stderr, "Cannot write %s\n", path.c_str());
            return 1;
        }
        close(fd);
        if (i % 2 == 0) {
            ClearArchiveAttribute(path);  // half of them carry a record
        }
    }
    // Declared outside the rounds because the cleanup at the end takes its names from the last
    // listing.
    std::vector<FileInfo> items;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        size_t bare = BareListing(folder);
        double bareSeconds = Seconds(start);
        start = std::chrono::steady_clock::now();
        ListDirectory(folder, 0x3F, items);
        double listSeconds = Seconds(start);
        start = std::chrono::steady_clock::now();
        ListDirectory(folder, 0x3F, items, false);
        double noArchiveSeconds = Seconds(start);
        std::printf(
            "round %d: %zu items: readdir+fstatat %.2f us/item, ListDirectory %.2f us/item, "
            "without the archive record %.2f us/item\n",
            round, bare, bareSeconds * 1e6 / bare, listSeconds * 1e6 / bare,
            noArchiveSeconds * 1e6 / bare);
    }
    // Deletes by listing, not by generated name: whatever the last ListDirectory call returned is
    // unlinked. rmdir then succeeds only if that emptied the folder.
    for (const auto& item : items) {
        unlink((folder + "/" + item.name).c_str());
    }
    rmdir(folder.c_str());
    return 0;
}
