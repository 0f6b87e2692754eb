// TFileFilter: exclusions, attributes, special files, the archive itself and freshening.
#include "zip/file_filter.h"

#include <filesystem>
#include <system_error>

#include "zip/zip_mask.h"
#include "zip/zip_types.h"

namespace tarvelo::zip {

namespace {

// Gives one verdict for each file offered to the archive. Decide runs its tests in a fixed order
// and returns at the first that applies, calling IsExcluded for the masks and IsTheArchive for the
// output. IsTheArchive resolves the paths it compares against on first need and reuses them for
// later files.
constexpr char D = kNativeDelimiter;

std::string NameOf(const std::string& path) {
    const size_t cut = path.rfind(D);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A path that cannot be resolved is returned as given, so the comparison then rests on its text.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

}  // namespace

bool TFileFilter::IsExcluded(const std::string& path) const {
    for (const std::string& mask : ExcludeList) {
        if (mask.empty())
            continue;
        const std::string& subject = mask.find(D) != std::string::npos ? path : NameOf(path);
        if (MatchMask(mask, subject))
            return true;
    }
    return false;
}

bool TFileFilter::IsTheArchive(const std::string& path, const std::string& name) const {
    // Names first: resolving paths costs system calls, and only a name match can be the archive.
    const bool maybeArchive = !ArchivePath.empty() && name == NameOf(ArchivePath);
    const bool maybeTemp = !TempPath.empty() && name == NameOf(TempPath);
    if (!maybeArchive && !maybeTemp)
        return false;
    const std::string real = Canonical(path);
    if (maybeArchive) {
        // Resolved at the first file that has the archive's name and then kept, so ArchivePath
        // must be set before the first Decide.
        if (archiveReal_.empty())
            archiveReal_ = Canonical(ArchivePath);
        if (real == archiveReal_)
            return true;
    }
    if (maybeTemp) {
        if (tempReal_.empty())
            tempReal_ = Canonical(TempPath);
        if (real == tempReal_)
            return true;
    }
    return false;
}

TFileVerdict TFileFilter::Decide(const std::string& path, const platform::FileInfo* info) const {
    if (IsExcluded(path))
        return TFileVerdict::Excluded;
    const uint32_t hiddenBits = platform::faHidden | platform::faSysFile | platform::faVolumeID;
    // A null `info` is caught here, before any later test reads it. A hidden file stops here when
    // SearchAttributes lacks faHidden and goes on when it has it.
    if (info == nullptr || info->IsDirectory() ||
        (info->attributes & hiddenBits & ~SearchAttributes) != 0) {
        return TFileVerdict::NotFound;
    }
    if (info->IsSpecial())
        return TFileVerdict::Special;
    if (IsTheArchive(path, NameOf(path)))
        return TFileVerdict::TheArchive;
    if (SkipIfArchiveBitNotSet && (info->attributes & platform::faArchive) == 0)
        return TFileVerdict::ArchiveBitNotSet;
    if (InArchive && !InArchive(path))
        return TFileVerdict::NotInArchive;
    return TFileVerdict::Take;
}

}  // namespace tarvelo::zip
