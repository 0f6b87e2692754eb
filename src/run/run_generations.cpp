// RunDriver, after verification: older archives of each folder beyond KeepGenerations removed.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"
#include "run/run_driver.h"
#include "util/path_utils.h"

namespace tarvelo::run {

namespace {

// Stamps of times far from the run's in every field, each a year and more away: built into the
// entry's path, they show which characters of it are the date.
constexpr std::time_t kProbeOffsets[] = {400 * 86400 + 11 * 3600 + 11 * 60 + 11,
                                         -(800 * 86400 + 13 * 3600 + 37 * 60 + 37)};

}  // namespace

ArchiveGenerations RunDriver::GenerationsOf(const FolderEntry& entry) {
    const std::string nameStamp = state_.NameDateStamp;
    const std::string runStamp = state_.RunDateStamp;
    const std::string path = ArchivePathFor(entry);
    std::vector<std::string> probes;
    for (const std::time_t offset : kProbeOffsets) {
        SetRunStamps(DateStampAt(Now() + offset));
        probes.push_back(ArchivePathFor(entry));
    }
    state_.NameDateStamp = nameStamp;
    state_.RunDateStamp = runStamp;
    return ArchiveGenerations(path, probes);
}

std::string RunDriver::WhyGenerationsKept(size_t row) const {
    const FolderEntry& entry = profile_.Entries[row];
    if (entry.Attributes == kIncrementalAttributes) {
        return "an incremental archive needs every one before it";
    }
    if (row >= entryArchives_.size() || entryArchives_[row].empty()) {
        return "this run made no complete archive of it";
    }
    const std::string& archive = entryArchives_[row];
    if (verifiedArchives_.count(archive) == 0) {
        if (profile_.Options.ArchiveFormat != kFormatBuiltInZip) {
            return "only the built-in ZIP writer's archives are verified";
        }
        return profile_.Options.VerifyArchives
                   ? "its new archive did not pass verification"
                   : "its new archive was not verified (VerifyArchives)";
    }
    for (const EntrySummary& summary : entrySummaries_) {
        if (summary.archive == archive && summary.result != kResultSuccess) {
            return "the run had errors with it";
        }
    }
    return {};
}

void RunDriver::PruneGenerations() {
    const int keep = profile_.KeepGenerations;
    if (keep <= 0 || state_.AbortRequested) {
        return;
    }
    for (size_t row = 0; row < profile_.Entries.size(); ++row) {
        const FolderEntry& entry = profile_.Entries[row];
        if (!entry.Active) {
            continue;
        }
        const ArchiveGenerations generations = GenerationsOf(entry);
        if (!generations.Dated()) {
            continue;  // every run replaces the one archive
        }
        if (const std::string why = WhyGenerationsKept(row); !why.empty()) {
            if (!generations.Beyond(keep).empty()) {
                log_.LogLine("[Warning] Older archives of " + entry.Folder + " are kept: " + why);
            }
            continue;
        }
        // Only while this run's archive is where the entry's shape says: then what is of that
        // shape is the entry's own.
        if (generations.Path() != entryArchives_[row]) {
            continue;
        }
        for (const std::string& old : generations.Beyond(keep)) {
            if (!platform::DeleteFile(old)) {
                const int error = errno;
                log_.LogLine("[Error] Unable to remove older archive " + old + ": " +
                             std::strerror(error));
                ++state_.ErrorCount;
                continue;
            }
            log_.LogLine("Removed older archive " + old + " (keeping " + std::to_string(keep) +
                         ")");
            // A dated folder the archive leaves empty goes with it; folders the new archive is
            // in, or that hold anything else, stay.
            std::filesystem::path folder = std::filesystem::path(old).parent_path();
            const std::string kept = std::filesystem::path(generations.Path()).parent_path();
            while (!folder.empty() && kept.rfind(folder.string(), 0) != 0) {
                std::error_code ignored;
                if (!std::filesystem::is_empty(folder, ignored) || ignored ||
                    !std::filesystem::remove(folder, ignored)) {
                    break;
                }
                folder = folder.parent_path();
            }
        }
    }
}

std::vector<std::pair<std::string, std::string>> RunDriver::GenerationsToRemove() {
    std::vector<std::pair<std::string, std::string>> removed;
    const int keep = profile_.KeepGenerations;
    if (keep <= 0) {
        return removed;
    }
    SetRunStamps(DateStamp());
    for (const FolderEntry& entry : profile_.Entries) {
        if (!entry.Active || entry.Attributes == kIncrementalAttributes) {
            continue;
        }
        for (const std::string& old : GenerationsOf(entry).Beyond(keep)) {
            removed.push_back({entry.Folder, old});
        }
    }
    return removed;
}

}  // namespace tarvelo::run
