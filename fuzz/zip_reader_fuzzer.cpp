// Fuzz target: an arbitrary file as an archive through LoadDirectory, TestArchive and UnZip, with
// the directory read as found and rebuilt from local headers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "zip/read/zip_reader.h"

namespace {

// One scratch file per process; every input overwrites it.
const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string p = std::string(folder != nullptr ? folder : "/tmp") + "/tarvelo-fuzz-" +
                        std::to_string(getpid()) + ".zip";
        return p;
    }();
    return path;
}

// The folder extractions go to; emptied after every input.
const std::string& ScratchFolder() {
    static const std::string path = ScratchPath() + ".out";
    return path;
}

void Exercise(tarvelo::zip::TIncompleteZipMode mode, const char* password, bool extract) {
    using namespace tarvelo::zip;
    TZipReader reader;
    reader.SetZipName(ScratchPath());
    reader.IncompleteZipMode = mode;
    reader.Password = password;
    // A handler that keeps offering the wrong password must not loop.
    reader.OnBadPassword = [](TZipReader&, int, std::string& p) { p = "other"; };
    try {
        reader.LoadDirectory();
        for (int i = 0; i < reader.EntryCount(); ++i)
            (void)reader.EntryName(i);
        reader.TestArchive();
        if (extract) {
            // Extraction shares the test's pipeline but writes, renames and removes files.
            reader.SetDestDir(ScratchFolder());
            reader.RecreateDirs = true;
            reader.DoAll = true;
            reader.OverwriteMode = TUZOverwriteMode::Always;
            reader.UnZip();
        }
    } catch (const std::exception&) {
        // Every engine error is an acceptable verdict on a hostile file.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    Exercise(tarvelo::zip::TIncompleteZipMode::izAssumeMulti, "", false);
    Exercise(tarvelo::zip::TIncompleteZipMode::izAssumeBad, "secret", true);
    std::remove(ScratchPath().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
    return 0;
}
