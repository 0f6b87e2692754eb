// Fuzz target: an arbitrary file as a key/value store, and as a profile, settings file and saved
// clear-files list and the saved FTP sites through their loaders. The store's own text must read
// back to itself.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "profile/clear_files_list.h"
#include "profile/ftp_site_table.h"
#include "profile/key_value_store.h"
#include "profile/profile_file.h"
#include "profile/settings.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder != nullptr ? folder : "/tmp") + "/tarvelo-fuzz-" +
               std::to_string(getpid()) + ".kvf";
    }();
    return path;
}

// What the store writes, it must read back the same: reading its text and writing it again
// gives the same text.
void CheckRoundTrip(const std::string& input) {
    tarvelo::KeyValueStore store;
    store.FromText(input);
    const std::string written = store.ToText();
    tarvelo::KeyValueStore again;
    again.FromText(written);
    if (again.ToText() != written) {
        std::fprintf(stderr, "store text does not read back to itself:\n%s\n---\n%s\n",
                     written.c_str(), again.ToText().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(input);

    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::string error;
    tarvelo::Profile profile;
    tarvelo::LoadProfile(profile, ScratchPath(), tarvelo::FileNameRules{}, error);
    tarvelo::SettingsFile settings;
    settings.Load(ScratchPath());
    tarvelo::Profile withRules;
    tarvelo::LoadClearFilesList(withRules, ScratchPath(), error);
    tarvelo::KeyValueStore store;
    if (store.Load(ScratchPath())) {
        tarvelo::FtpSiteTable sites;
        sites.Load(store);
        // Writing the sites back must not loop on whatever count the file held.
        store.ClearError();
        sites.Save(store);
    }
    std::remove(ScratchPath().c_str());
    return 0;
}
