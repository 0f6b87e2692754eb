// Benchmark: what the codec alone costs on one core, the floor under writing and testing a
// corpus. Every file of FOLDER is compressed on its own with libdeflate (as the writer does with
// the entries it holds whole), and every entry of ARCHIVE is decoded and checksummed (as the
// tester's workers do). Everything is read into memory before the clock starts, so system calls,
// the walk and the directory are not in the figures; per file and per entry is where the cost of
// many tiny files shows.
//
//   codec_floor [--level N] FOLDER ARCHIVE
#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zip/read/zip_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t Le16(const std::string& data, uint64_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) |
                                 (static_cast<uint8_t>(data[at + 1]) << 8));
}

void Report(const char* what, size_t count, const char* items, const char* item, double bytes,
            double seconds) {
    std::printf("%-30s %7zu %s, %7.1f MB in %6.3f s on one core: %6.2f us per %s, %6.1f MB/s\n",
                what, count, items, bytes / 1e6, seconds,
                seconds * 1e6 / static_cast<double>(std::max<size_t>(count, 1)), item,
                bytes / 1e6 / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    int level = 6;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--level") == 0) {
        level = std::atoi(argv[arg + 1]);
        arg += 2;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: codec_floor [--level N] FOLDER ARCHIVE\n");
        return 2;
    }
    const std::filesystem::path folder = argv[arg];
    const std::string archive = argv[arg + 1];

    std::vector<std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            files.push_back(ReadWhole(item.path()));
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out;
    double inBytes = 0;
    auto start = Clock::now();
    for (const std::string& file : files) {
        out.resize(libdeflate_deflate_compress_bound(compressor, file.size()));
        libdeflate_deflate_compress(compressor, file.data(), file.size(), out.data(), out.size());
        libdeflate_crc32(0, file.data(), file.size());
        inBytes += static_cast<double>(file.size());
    }
    const double compressSeconds = SecondsSince(start);
    libdeflate_free_compressor(compressor);

    tarvelo::zip::TZipReader reader;
    reader.SetZipName(archive);
    reader.LoadDirectory();
    const std::string data = ReadWhole(archive);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    size_t entries = 0;
    double outBytes = 0;
    start = Clock::now();
    for (const auto& entry : reader.Directory().Items()) {
        const uint64_t local = entry->RelativeOffset();
        if (entry->IsFolderEntry() || entry->IsEncrypted() || local + 30 > data.size())
            continue;
        const uint64_t at = local + 30 + Le16(data, local + 26) + Le16(data, local + 28);
        const size_t packed = static_cast<size_t>(entry->CompressedSize());
        const size_t size = static_cast<size_t>(entry->UncompressedSize());
        if (at + packed > data.size())
            continue;
        const auto* in = reinterpret_cast<const uint8_t*>(data.data() + at);
        if (entry->CompressionMethod == 8) {
            out.resize(std::max<size_t>(size, 1));
            if (libdeflate_deflate_decompress(decompressor, in, packed, out.data(), size,
                                              nullptr) != LIBDEFLATE_SUCCESS) {
                std::fprintf(stderr, "%s: entry %s does not decode\n", archive.c_str(),
                             entry->FullName().c_str());
                return 1;
            }
            in = out.data();
        } else if (entry->CompressionMethod != 0) {
            continue;
        }
        libdeflate_crc32(0, in, size);
        outBytes += static_cast<double>(size);
        ++entries;
    }
    const double decodeSeconds = SecondsSince(start);
    libdeflate_free_decompressor(decompressor);

    char what[64];
    std::snprintf(what, sizeof what, "compress + CRC-32, level %d:", level);
    Report(what, files.size(), "files", "file", inBytes, compressSeconds);
    Report("decode + CRC-32:", entries, "entries", "entry", outBytes, decodeSeconds);
    std::printf("on two cores at best: writing %.3f s, testing %.3f s (codec only)\n",
                compressSeconds / 2, decodeSeconds / 2);
    return 0;
}
