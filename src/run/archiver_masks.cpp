// The entry's masks in the forms each external archiver understands.
#include "run/archiver_masks.h"

#include "zip/select/zip_mask.h"

namespace tarvelo::run {

namespace {

// Translates the entry's include and exclude masks into switches and names, which the caller
// places before and after the archive path. SevenZipInclude rewrites masks so that 7-Zip selects
// what DOS rules would; for the other kinds a mask is passed on with just its prefix.
void SevenZipInclude(const std::string& mask, const std::string& prefix, char delimiter,
                     ArchiverMaskArguments& out) {
    if (!zip::HasWildcards(mask)) {
        out.switches.push_back("-ir-!" + prefix + mask);  // this folder only, whatever -r says
        return;
    }
    // Only the name part after the last delimiter follows the DOS rules.
    const size_t cut = mask.rfind(delimiter);
    // Keeps the trailing delimiter, so folder and name join again without adding one.
    const std::string folder = cut == std::string::npos ? "" : mask.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? mask : mask.substr(cut + 1);
    if (name == "*.*") {
        out.names.push_back(prefix + folder + "*");
        return;
    }
    out.names.push_back(prefix + mask);
    // "report.*" yields "report.*" and "report". The length test leaves out a bare ".*", which
    // would yield an empty name.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".*") == 0) {
        // "name.*" also takes the name without any extension.
        out.names.push_back(prefix + folder + name.substr(0, name.size() - 2));
    }
}

}  // namespace

ArchiverMaskArguments TranslateMasks(ArchiverKind kind, const std::vector<std::string>& includes,
                                     const std::vector<std::string>& excludes,
                                     const std::string& prefix, char delimiter) {
    ArchiverMaskArguments out;
    for (const std::string& mask : excludes) {
        if (mask.empty()) {
            continue;
        }
        switch (kind) {
            case ArchiverKind::SevenZip:
                // Excludes carry no prefix: the "r" makes 7-Zip apply the mask at any depth.
                out.switches.push_back("-xr!" + mask);
                break;
            case ArchiverKind::WinRar:
            case ArchiverKind::WinZip:
                out.switches.push_back("-x" + mask);
                break;
            case ArchiverKind::BuiltInZip:
                break;
        }
    }
    for (const std::string& mask : includes) {
        // With a prefix, an empty mask would otherwise name the folder itself.
        if (mask.empty()) {
            continue;
        }
        if (kind == ArchiverKind::SevenZip) {
            SevenZipInclude(mask, prefix, delimiter, out);
        } else {
            out.names.push_back(prefix + mask);
        }
    }
    return out;
}

}  // namespace tarvelo::run
