// Stored folder and name of an entry, and the matching name of the update pass.
#include "zip/format/stored_name.h"

#include <cctype>

#include "zip/format/sorted_zip.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

namespace {

constexpr char D = kNativeDelimiter;

// A folder prefix is compared as names are: exactly where names are case-sensitive.
bool StartsWithFolder(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size())
        return false;
    return TSortedZip::IdentityKey(text.substr(0, prefix.size())) ==
           TSortedZip::IdentityKey(prefix);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    size_t cut = path.rfind(D);
    if (cut == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, cut + 1);
        name = path.substr(cut + 1);
    }
}

}  // namespace

size_t VolumeLength(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        return 2;
    }
    if (path.size() > 2 && path[0] == D && path[1] == D && path[2] != D) {
        size_t server = path.find(D, 2);
        if (server == std::string::npos)
            return path.size();
        size_t share = path.find(D, server + 1);
        return share == std::string::npos ? path.size() : share;
    }
    return 0;
}

void MakeStoredName(const std::string& path, const TStoredNameOptions& options, std::string& folder,
                    std::string& fileName) {
    std::string pathFolder;
    SplitPath(path, pathFolder, fileName);
    folder.clear();
    if (!options.storePaths)
        return;
    folder = pathFolder;
    if (options.relativePaths) {
        for (const std::string& prefix : options.relativePathList) {
            if (!prefix.empty() && StartsWithFolder(folder, prefix)) {
                folder.erase(0, prefix.size());
                break;
            }
        }
    }
    if (!options.storeVolumes) {
        folder.erase(0, VolumeLength(folder));
        if (!folder.empty() && folder[0] == D)
            folder.erase(0, 1);
    }
    if (!folder.empty() && folder.back() != D)
        folder += D;
}

std::string MatchingName(const std::string& path, const TStoredNameOptions& options) {
    // The very name the file would be stored under: a name built from another prefix would miss
    // the file's entry, and the update would then keep the old entry instead of the changed file.
    std::string folder, name;
    MakeStoredName(path, options, folder, name);
    return TSortedZip::IdentityKey(folder + name);
}

}  // namespace tarvelo::zip
