// Large heap pages through glibc's malloc tunable, set by starting the program again.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/process_start.h"

namespace tarvelo::platform {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Set only across the restart: what GLIBC_TUNABLES held before ("-" when it was not set).
constexpr const char* kSaved = "TARVELO_SAVED_TUNABLES";

// Transparent huge pages for memory that asks for them ("[always]" or "[madvise]" chosen).
bool SystemHandsOutLargePages() {
    const int fd = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[128] = {};
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    return n > 0 &&
           (std::strstr(text, "[always]") != nullptr || std::strstr(text, "[madvise]") != nullptr);
}

// Puts GLIBC_TUNABLES back as it was ("-": not set) and forgets the saved value.
void RestoreTunables(const std::string& before) {
    if (before == "-") {
        unsetenv(kTunables);
    } else {
        setenv(kTunables, before.c_str(), 1);
    }
    unsetenv(kSaved);
}

}  // namespace

void StartWithLargeHeapPages(char** argv) {
    if (const char* saved = getenv(kSaved)) {
        RestoreTunables(saved);  // the second start
        return;
    }
    const char* tunables = getenv(kTunables);
    const std::string before = tunables == nullptr ? std::string() : tunables;
    if (before.find("glibc.malloc.hugetlb") != std::string::npos || argv == nullptr ||
        argv[0] == nullptr || !SystemHandsOutLargePages()) {
        return;
    }
    const std::string saved = tunables == nullptr ? "-" : before;
    const std::string with = before.empty() ? kHugePages : before + ":" + kHugePages;
    if (setenv(kSaved, saved.c_str(), 1) != 0)
        return;
    setenv(kTunables, with.c_str(), 1);
    execv("/proc/self/exe", argv);
    RestoreTunables(saved);  // not restarted (no /proc, the program file replaced): go on
}

}  // namespace tarvelo::platform
