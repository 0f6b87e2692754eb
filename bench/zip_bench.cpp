// Benchmark driver: zips one folder (recursively, folders stored relative to it) with the
// engine and prints what it stored. bench/run.sh times it against other archivers.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process_start.h"
#include "zip/format/zip_exceptions.h"
#include "zip/write/zip_writer.h"

int main(int argc, char** argv) {
    // Started as tarvelo-run starts, so that it measures what a backup does.
    tarvelo::platform::KeepFreedMemory();
    int level = 6;
    int threads = 0;
    std::string password;
    int arg = 1;
    while (arg < argc && argv[arg][0] == '-') {
        if (std::strcmp(argv[arg], "--level") == 0 && arg + 1 < argc) {
            level = std::atoi(argv[++arg]);
        } else if (std::strcmp(argv[arg], "--threads") == 0 && arg + 1 < argc) {
            threads = std::atoi(argv[++arg]);
        } else if (std::strcmp(argv[arg], "--password") == 0 && arg + 1 < argc) {
            password = argv[++arg];
        } else {
            break;
        }
        ++arg;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr,
                     "usage: zip_bench [--level N] [--threads N] [--password P] ARCHIVE FOLDER\n");
        return 2;
    }
    tarvelo::zip::TZipWriter writer;
    writer.SetZipName(argv[arg]);
    writer.SetRootDir(argv[arg + 1]);
    writer.SetRelativePaths(true);
    writer.AddDirEntriesOnRecurse = true;
    writer.SetIncludeHiddenFiles(true);
    writer.PackLevel = level;
    writer.CompressionThreads = threads;
    writer.Password = password;
    writer.DoProcessMessages = false;
    writer.FilesList = {"*.*"};
    auto start = std::chrono::steady_clock::now();
    try {
        int stored = writer.Zip();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d entries in %.2f s\n", stored, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
