// RunDriver::ListFiles: what a run would archive, through the run's own selection.
#include "run/run_driver.h"
#include "util/path_utils.h"
#include "zip/write/zip_writer.h"

namespace tarvelo::run {

std::vector<RunDriver::ListedEntry> RunDriver::ListFiles() {
    // The stamp a run started now would give its names and "%date%" folders.
    SetRunStamps(DateStamp());
    state_.BaselineRun = false;
    std::vector<ListedEntry> listing;
    for (size_t row = 0; row < profile_.Entries.size(); ++row) {
        const FolderEntry& entry = profile_.Entries[row];
        if (!entry.Active)
            continue;
        ListedEntry listed;
        listed.row = row;
        listed.folder = entry.Folder;
        listed.archivePath = ArchivePathFor(entry);
        if (profile_.Options.ArchiveFormat == kFormatWinZip) {
            // WinZip gets the masks and chooses the files itself.
            listed.note = "WinZip selects the files by the masks itself";
            listing.push_back(std::move(listed));
            continue;
        }
        // The built-in writer takes, of what the selection offers, what TakeFile lets through;
        // 7-Zip and WinRAR get the selection as their list of files.
        const bool builtIn = profile_.Options.ArchiveFormat == kFormatBuiltInZip;
        incremental_ = builtIn && entry.Attributes == kIncrementalAttributes;
        attributeFilter_ = builtIn && !incremental_ ? entry.Attributes : std::string();
        try {
            SetUpSelection(entry, listed.archivePath);
            std::vector<zip::TSelectedFile> files = zip_->Select();
            zip_->FilesList.clear();
            for (zip::TSelectedFile& file : files) {
                if (!builtIn || TakeFile(file.path)) {
                    listed.bytes += file.identity.size;
                    listed.files.push_back(std::move(file));
                }
            }
        } catch (const std::exception& e) {
            zip_->FilesList.clear();
            listed.note = std::string("the files cannot be listed: ") + e.what();
        }
        listing.push_back(std::move(listed));
    }
    incremental_ = false;
    attributeFilter_.clear();
    return listing;
}

}  // namespace tarvelo::run
