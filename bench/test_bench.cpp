// Benchmark driver: tests archives with the engine's TestArchive and prints the verdict and the
// entry count. bench/test_bench.sh and bench/table.sh time it against `unzip -tq`.
//
//   test_bench [--threads N] ARCHIVE...    N threads decode (0, the default: one per core)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/process_start.h"
#include "zip/read/zip_reader.h"

int main(int argc, char** argv) {
    // Started as tarvelo-run starts, so that it measures what a test does.
    tarvelo::platform::KeepFreedMemory();
    int threads = 0;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        threads = std::atoi(argv[2]);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: test_bench [--threads N] ARCHIVE...\n");
        return 2;
    }
    int failed = 0;
    for (int i = first; i < argc; ++i) {
        tarvelo::zip::TZipReader reader;
        reader.CompressionThreads = threads;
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
