// TFileFilter: exclusions, attributes, special files, the archive itself, freshening and dates.
#include "zip/select/file_filter.h"

#include <filesystem>
#include <system_error>

#include "zip/format/dos_time.h"
#include "zip/format/zip_types.h"
#include "zip/select/zip_mask.h"

namespace tarvelo::zip {

namespace {

// Answers two separate questions: whether a path found by selection is taken, and whether a file
// taken replaces the entry already stored under its name. Decide runs its checks in a fixed order
// and returns at the first that applies, so tests on the name and on attributes already read come
// before those that resolve paths or call InArchive. Apart from its settings the filter keeps only
// the resolved archive path, filled in when first needed.
constexpr char D = kNativeDelimiter;

std::string NameOf(const std::string& path) {
    const size_t cut = path.rfind(D);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// When the path cannot be resolved it is returned as given, so the comparison in IsTheArchive
// falls back to the spelling.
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

bool TFileFilter::IsTheArchive(const std::string& path) const {
    // Names first: resolving paths costs system calls, and only a name match can be the archive.
    if (ArchivePath.empty() || NameOf(path) != NameOf(ArchivePath))
        return false;
    // The resolved form is kept from the first name match on, so ArchivePath must be final before
    // then.
    if (archiveReal_.empty())
        archiveReal_ = Canonical(ArchivePath);
    return Canonical(path) == archiveReal_;
}

TFileVerdict TFileFilter::Decide(const std::string& path, const platform::FileInfo* info) const {
    if (IsExcluded(path))
        return TFileVerdict::Excluded;
    const uint32_t hiddenBits = platform::faHidden | platform::faSysFile | platform::faVolumeID;
    // The null test has to come first, since each check after this one reads info. A hidden file
    // gives a nonzero result only while the faHidden bit is clear in SearchAttributes.
    if (info == nullptr || info->IsDirectory() ||
        (info->attributes & hiddenBits & ~SearchAttributes) != 0) {
        return TFileVerdict::NotFound;
    }
    if (info->IsSpecial())
        return TFileVerdict::Special;
    if (info->danglingLink)
        return TFileVerdict::DanglingLink;
    if (IsTheArchive(path))
        return TFileVerdict::TheArchive;
    if (SkipIfArchiveBitNotSet && (info->attributes & platform::faArchive) == 0)
        return TFileVerdict::ArchiveBitNotSet;
    if (InArchive && !InArchive(path))
        return TFileVerdict::NotInArchive;
    return TFileVerdict::Take;
}

bool TFileFilter::ReplacesEntry(const TFileStamp& file, const TZipHeaderInfo& entry) const {
    if (ReplaceAlways)
        return true;
    if (file.isFolder) {
        if (file.mtime == 0)
            return false;
    } else if (file.size != entry.UncompressedSize()) {
        return true;
    }
    if (entry.ExactTimeStep == 0)
        return UnixToDosDateTime(file.mtime) != entry.ModDateTime;
    const auto step = static_cast<int64_t>(entry.ExactTimeStep);
    const int64_t fileTime = file.mtime * 1000000000 + file.mtimeNs;
    // Division truncates toward zero, so times before 1970 need one step less: with a step of
    // 1,000,000,000, -1.5 s divides to -1 and becomes -2. With a step of 100, 250 ns and 299 ns
    // both give 2 and count as equal.
    auto floorStep = [step](int64_t t) { return t / step - ((t % step) < 0 ? 1 : 0); };
    return floorStep(fileTime) != floorStep(entry.ExactTime);
}

}  // namespace tarvelo::zip
