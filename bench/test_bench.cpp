// Benchmark driver: tests archives with the engine's TestArchive and prints the verdict and the
// entry count. bench/test_bench.sh times it against `unzip -tq` and `7z t`.
#include <cstdio>
#include <exception>

#include "zip/zip_reader.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_bench ARCHIVE...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        tarvelo::zip::TZipReader reader;
        reader.SetZipName(argv[i]);
        try {
            bool ok = reader.TestArchive();
            std::printf("%s: %s, %d entries\n", argv[i], ok ? "OK" : "FAILED", reader.EntryCount());
            failed += ok ? 0 : 1;
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", argv[i], e.what());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
