// MultiEditPreview: filling the preview and its boxes, applying the choices, writing back.
#include "folderlist/multi_edit_preview.h"

#include <algorithm>

#include "folderlist/folder_list_ops.h"
#include "util/path_utils.h"
#include "util/text_format.h"

namespace tarvelo {

namespace {

// Lets several entries be edited together on copies, leaving the profile unchanged until Apply.
// The constructor copies the chosen entries into rows, each with its original values, and gathers
// the lists of names, destinations and masks found in them. Setters then recompute a whole column
// from the originals, the source folder or the given text, never from the value last shown, so
// choices can be switched back and forth without loss. Each row's Position links it to its entry,
// so rows may be sorted freely, but the profile's entries must keep their places until Apply.
void AddDistinct(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

// Calling front on an empty vector is undefined, and a profile without entries leaves the archive
// name list empty.
std::string FirstOrEmpty(const std::vector<std::string>& list) {
    return list.empty() ? std::string() : list.front();
}

}  // namespace

MultiEditPreview::MultiEditPreview(const Profile& profile, const std::vector<size_t>& selected,
                                   const std::vector<std::string>& folderMRU,
                                   const FileNameRules& rules)
    : rules_(rules) {
    // As in Activate, fewer than two selected rows means the whole profile.
    bool all = selected.size() < 2;
    for (size_t i = 0; i < profile.Entries.size(); ++i) {
        if (!all && std::find(selected.begin(), selected.end(), i) == selected.end()) {
            continue;
        }
        const FolderEntry& entry = profile.Entries[i];
        PreviewRow row;
        row.Folder = entry.Folder;
        row.ArchiveName = row.OriginalArchiveName = entry.ArchiveName;
        row.DestinationFolder = row.OriginalDestinationFolder = entry.DestinationFolder;
        row.FileMask = row.OriginalFileMask = entry.FileMask;
        row.ExcludeMask = row.OriginalExcludeMask = entry.ExcludeMask;
        row.Position = i;
        rows_.push_back(std::move(row));
    }
    // The recent folders come first, so the initial destination text is the most recent one if
    // there is any, and otherwise the first row's destination.
    destinations_ = folderMRU;
    for (const PreviewRow& row : rows_) {
        AddDistinct(archiveNames_, row.ArchiveName);
        AddDistinct(destinations_, row.DestinationFolder);
        AddDistinct(includeMasks_, row.FileMask);
        // Only the list gets the trimmed text; the row keeps its mask as stored. Blank masks are
        // not listed.
        std::string exclude = util::Trim(row.ExcludeMask);
        if (!exclude.empty()) {
            AddDistinct(excludeMasks_, exclude);
        }
    }
    // Added after the rows' own masks, so it comes last unless a row already uses it.
    AddDistinct(includeMasks_, "*.*");
    // The texts are set directly and not through the setters, so the rows still show their own
    // values at the start.
    archiveNameText_ = FirstOrEmpty(archiveNames_);
    destinationText_ = FirstOrEmpty(destinations_);
}

void MultiEditPreview::ApplyArchiveChoice() {
    for (PreviewRow& row : rows_) {
        switch (archiveChoice_) {
            case kKeepArchiveName:
                row.ArchiveName = row.OriginalArchiveName;
                break;
            case kLastFolderArchiveName:
                row.ArchiveName = ConvertFileName(util::ExtractLastFolderName(row.Folder), rules_);
                break;
            case kCompletePathArchiveName:
                row.ArchiveName = ConvertFileName(row.Folder, rules_);
                break;
            case kOneArchiveName:
                // The typed name goes through the file-name rules like the derived ones, whereas a
                // typed destination is used as it is.
                row.ArchiveName = ConvertFileName(archiveNameText_, rules_);
                break;
            // An unknown choice leaves the names as the last known choice made them.
            default:
                break;
        }
    }
}

void MultiEditPreview::ApplyDestinationChoice() {
    for (PreviewRow& row : rows_) {
        switch (destinationChoice_) {
            case kKeepDestination:
                row.DestinationFolder = row.OriginalDestinationFolder;
                break;
            case kSourceDestination:
                row.DestinationFolder = row.Folder;
                break;
            case kParentDestination:
                row.DestinationFolder = util::ExtractParentFolder(row.Folder);
                break;
            case kOneDestination:
                row.DestinationFolder = destinationText_;
                break;
            default:
                break;
        }
    }
}

void MultiEditPreview::SetArchiveChoice(int32_t choice) {
    archiveChoice_ = choice;
    ApplyArchiveChoice();
}

void MultiEditPreview::SetArchiveNameText(const std::string& text) {
    // The text is remembered under every choice but reaches the rows only under kOneArchiveName,
    // so it can be typed first and chosen later.
    archiveNameText_ = text;
    ApplyArchiveChoice();
}

void MultiEditPreview::SetDestinationChoice(int32_t choice) {
    destinationChoice_ = choice;
    ApplyDestinationChoice();
}

void MultiEditPreview::SetDestinationText(const std::string& text) {
    destinationText_ = text;
    ApplyDestinationChoice();
}

void MultiEditPreview::SetIncludeMasks(bool checked, const std::string& text) {
    for (PreviewRow& row : rows_) {
        // Nothing is remembered here: unchecking ignores the text and restores each row's own
        // mask.
        row.FileMask = checked ? text : row.OriginalFileMask;
    }
}

void MultiEditPreview::SetExcludeMasks(bool checked, const std::string& text) {
    for (PreviewRow& row : rows_) {
        row.ExcludeMask = checked ? text : row.OriginalExcludeMask;
    }
}

void MultiEditPreview::PreviousArchiveChoice() {
    // The choices form a ring from 0 to 3: stepping back from 0 gives 3, and stepping forward from
    // 3 gives 0.
    SetArchiveChoice(archiveChoice_ <= 0 ? 3 : archiveChoice_ - 1);
}

void MultiEditPreview::NextArchiveChoice() {
    SetArchiveChoice(archiveChoice_ >= 3 ? 0 : archiveChoice_ + 1);
}

void MultiEditPreview::PreviousDestinationChoice() {
    SetDestinationChoice(destinationChoice_ <= 0 ? 3 : destinationChoice_ - 1);
}

void MultiEditPreview::NextDestinationChoice() {
    SetDestinationChoice(destinationChoice_ >= 3 ? 0 : destinationChoice_ + 1);
}

void MultiEditPreview::AddDateToDestination() {
    // Going through the setter updates the stored text and the rows together, though the rows
    // follow it only under kOneDestination.
    SetDestinationText(destinationText_ + "%date%");
}

void MultiEditPreview::AddDelimiterDateToDestination() {
    // The empty test must come first, since back is undefined on an empty string. A delimiter
    // already at the end is reused, not doubled.
    bool endsWithDelimiter =
        !destinationText_.empty() && destinationText_.back() == util::kPathDelimiter;
    SetDestinationText(destinationText_ +
                       (endsWithDelimiter ? "" : std::string(1, util::kPathDelimiter)) + "%date%");
}

void MultiEditPreview::SortRows(int column, bool ascending) {
    // The declared return type avoids copying a string for every comparison. The numbering is the
    // preview's own: column 1 is the archive name here but the include mask in FolderColumnText.
    auto text = [column](const PreviewRow& row) -> const std::string& {
        switch (column) {
            case 1:
                return row.ArchiveName;
            case 2:
                return row.DestinationFolder;
            case 3:
                return row.FileMask;
            case 4:
                return row.ExcludeMask;
            default:
                return row.Folder;
        }
    };
    std::stable_sort(rows_.begin(), rows_.end(), [&](const PreviewRow& a, const PreviewRow& b) {
        int order = CompareTextNoCase(text(a), text(b));
        return ascending ? order < 0 : order > 0;
    });
}

void MultiEditPreview::Apply(Profile& profile) const {
    for (const PreviewRow& row : rows_) {
        // A position beyond the end of the list is skipped, so a shortened profile is not written
        // out of bounds.
        if (row.Position >= profile.Entries.size()) {
            continue;
        }
        FolderEntry& entry = profile.Entries[row.Position];
        entry.ArchiveName = row.ArchiveName;
        entry.DestinationFolder = row.DestinationFolder;
        entry.FileMask = row.FileMask;
        entry.ExcludeMask = row.ExcludeMask;
    }
    // The whole edit counts as one change, however many rows it wrote and even if no value
    // differs.
    profile.IncrementChanges();
}

}  // namespace tarvelo
