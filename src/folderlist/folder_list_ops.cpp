// Folder-list operations: activation, deleting, cleaning up, date markers, details and sorting.
#include "folderlist/folder_list_ops.h"

#include <algorithm>
#include <locale>
#include <set>

#include "util/ascii_case.h"
#include "util/path_utils.h"

namespace tarvelo {

namespace {

// Changes, sorts and describes the entries of a profile, and computes column widths for the lists
// that show them. The functions that activate or remove entries collect the affected row numbers
// in ascending order, so a caller can bring its own rows into line afterwards. For sorting,
// ColumnSorter::Click turns a header click into a direction, and SortEntries orders the entries by
// the text FolderColumnText gives for that column. CompareTextNoCase decides the order under the
// user's locale.
bool IsSelected(const std::vector<size_t>& selected, size_t index) {
    return std::find(selected.begin(), selected.end(), index) != selected.end();
}

const std::locale& UserLocale() {
    // Built on the first call and kept, since a sort compares many times. A later change of the
    // environment's locale is not noticed.
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();  // an unknown LANG: byte order
        }
    }();
    return locale;
}

}  // namespace

// The order must match the case numbers in FolderColumnText: caption 3, "Archive name", heads the
// text of case 3.
const std::array<const char*, kFolderColumnCount> kFolderColumnCaptions = {
    "Folder name",        "Include mask", "Exclude mask", "Archive name",
    "Destination folder", "Attributes",   "Last success"};

std::vector<size_t> Activate(Profile& profile, Activation what,
                             const std::vector<size_t>& selected) {
    // A single selected row does not limit the action: with {4} selected, Invert flips every
    // entry.
    bool all = selected.size() < 2;
    std::vector<size_t> changed;
    for (size_t i = 0; i < profile.Entries.size(); ++i) {
        if (!all && !IsSelected(selected, i)) {
            continue;
        }
        bool& active = profile.Entries[i].Active;
        const bool next = what == Activation::All    ? true
                          : what == Activation::None ? false
                                                     : !active;
        // Entries already in the wanted state are left out of the result, so All on a fully active
        // list returns no rows.
        if (next != active) {
            active = next;
            changed.push_back(i);
        }
    }
    return changed;
}

std::vector<size_t> DeleteEntries(Profile& profile, const std::vector<size_t>& selected) {
    // The set sorts the rows and drops duplicates, so {3, 1, 3} removes entries 1 and 3 once each.
    std::set<size_t> doomed(selected.begin(), selected.end());
    std::vector<size_t> removed;
    // Going from the highest row down keeps the lower indexes valid. Erasing 1 first would shift
    // the old row 4 into place 3, and the wrong entry would go next.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        if (*it >= profile.Entries.size()) {
            continue;
        }
        profile.Entries.erase(profile.Entries.begin() + static_cast<std::ptrdiff_t>(*it));
        profile.IncrementChanges();
        profile.IncrementChanges();
        // Rows arrive in descending order, so inserting at the front leaves the result ascending.
        removed.insert(removed.begin(), *it);
    }
    return removed;
}

std::vector<size_t> RemoveInvalidEntries(Profile& profile) {
    std::vector<size_t> removed;
    // The test runs before the decrement: three entries give 2, 1, 0, and an empty list never
    // enters the loop, so the unsigned index is not used after wrapping.
    for (size_t i = profile.Entries.size(); i-- > 0;) {
        if (!util::FolderExists(profile.Entries[i].Folder)) {
            profile.Entries.erase(profile.Entries.begin() + static_cast<std::ptrdiff_t>(i));
            profile.IncrementChanges();
            removed.insert(removed.begin(), i);
        }
    }
    return removed;
}

void AddDateToAllDestinations(Profile& profile) {
    for (FolderEntry& entry : profile.Entries) {
        entry.DestinationFolder =
            util::RemoveTrailingBackslash(entry.DestinationFolder) + " %date%";
    }
    if (!profile.Entries.empty()) {
        profile.IncrementChanges();
    }
}

void AddDelimiterDateToAllDestinations(Profile& profile) {
    for (FolderEntry& entry : profile.Entries) {
        entry.DestinationFolder = util::RemoveTrailingBackslash(entry.DestinationFolder) +
                                  util::kPathDelimiter + "%date%";
    }
    if (!profile.Entries.empty()) {
        profile.IncrementChanges();
    }
}

std::string FolderDetailsText(const FolderEntry& entry) {
    std::string text = "Include:" + entry.FileMask;
    if (!entry.ExcludeMask.empty()) {
        text += " Exclude:" + entry.ExcludeMask;
    }
    return text + " " + entry.DestinationFolder;
}

// The result refers to a string inside the entry and is valid only while that entry stays in
// place. Column 0 and unknown numbers give the folder.
const std::string& FolderColumnText(const FolderEntry& entry, int column) {
    switch (column) {
        case 1:
            return entry.FileMask;
        case 2:
            return entry.ExcludeMask;
        case 3:
            return entry.ArchiveName;
        case 4:
            return entry.DestinationFolder;
        case 5:
            return entry.Attributes;
        case 6:
            return entry.LastSuccess;
        default:
            return entry.Folder;
    }
}

std::array<int, kFolderColumnCount> FolderColumnWidths(int listWidth) {
    static const int kPercent[kFolderColumnCount] = {22, 5, 5, 22, 22, 5, 15};
    std::array<int, kFolderColumnCount> widths{};
    for (int i = 0; i < kFolderColumnCount; ++i) {
        // Multiplying before dividing matters in integers: for a width of 1000 the 5 percent
        // column gets 50, whereas 5 / 100 alone would be 0. The shares add up to 96 percent, so a
        // little width stays free.
        widths[i] = listWidth * kPercent[i] / 100;
    }
    return widths;
}

std::array<int, 5> PreviewColumnWidths(int previewWidth) {
    int wide = previewWidth * 25 / 100;
    int narrow = previewWidth * 10 / 100;
    return {wide, wide, wide, narrow, narrow};
}

int CompareTextNoCase(const std::string& a, const std::string& b) {
    std::string la = util::AsciiLower(a);
    std::string lb = util::AsciiLower(b);
    const auto& collate = std::use_facet<std::collate<char>>(UserLocale());
    return collate.compare(la.data(), la.data() + la.size(), lb.data(), lb.data() + lb.size());
}

bool ColumnSorter::Click(int column) {
    // An unknown column changes no tag and returns the direction of the last valid click.
    if (column < 0 || column >= static_cast<int>(tags_.size())) {
        return ascending_;
    }
    // Tags are kept per column: after clicks on 2, 4 and 2 again, the last sort is descending,
    // because column 2 still has tag 1 from its first click.
    ascending_ = tags_[column] == 0;
    tags_[column] = 1 - tags_[column];
    lastColumn_ = column;
    return ascending_;
}

std::vector<size_t> SortEntries(std::vector<FolderEntry>& entries, int column, bool ascending) {
    // Row numbers are sorted instead of the entries, which yields the origin of each row as the
    // result.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int compared = CompareTextNoCase(FolderColumnText(entries[a], column),
                                               FolderColumnText(entries[b], column));
        // Both directions use a strict test, as std::stable_sort requires, so equal texts keep
        // their order when descending too.
        return ascending ? compared < 0 : compared > 0;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (size_t from : order) {
        // Entries are moved only after the sort, because the comparison still reads their texts.
        // Each index occurs once, so none is moved twice.
        sorted.push_back(std::move(entries[from]));
    }
    entries = std::move(sorted);
    return order;
}

}  // namespace tarvelo
