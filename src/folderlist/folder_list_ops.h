// Folder-list operations that are not widgets: activation, deleting, removing entries whose
// folder is gone, the date marker for all entries, the details text and sorting.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace tarvelo {

enum class Activation { All, None, Invert };

// The operations a window calls say which rows they changed, so a list model can update those
// rows and keep the user's selection: rows are indexes in list order, ascending; for removals
// they are the indexes the removed entries had before the call.

// Sets, clears or inverts Active: for every entry when fewer than two are selected, otherwise
// for the selected ones only. Not counted as a change. Returns the rows whose mark changed.
std::vector<size_t> Activate(Profile& profile, Activation what,
                             const std::vector<size_t>& selected);

// Removes every selected entry; each removal counts two changes (the delete action and the
// list's deletion handler both count). Returns the rows removed.
std::vector<size_t> DeleteEntries(Profile& profile, const std::vector<size_t>& selected);

// Removes, from the last entry to the first, every entry whose Folder is not an existing folder;
// one change per removal. The remaining entries keep their order. Returns the rows removed.
std::vector<size_t> RemoveInvalidEntries(Profile& profile);

// Date marker for every entry: DestinationFolder without one trailing delimiter, then " %date%"
// or delimiter + "%date%". One change for the whole list (none when it is empty), so the edit is
// saved or asked about at close like any other.
void AddDateToAllDestinations(Profile& profile);
void AddDelimiterDateToAllDestinations(Profile& profile);

// The details line under the list for one selected entry:
// "Include:" + FileMask [+ " Exclude:" + ExcludeMask] + " " + DestinationFolder.
std::string FolderDetailsText(const FolderEntry& entry);

// Column texts in list order: 0 Folder, 1 FileMask, 2 ExcludeMask, 3 ArchiveName,
// 4 DestinationFolder, 5 Attributes, 6 LastSuccess.
inline constexpr int kFolderColumnCount = 7;
const std::string& FolderColumnText(const FolderEntry& entry, int column);
extern const std::array<const char*, kFolderColumnCount> kFolderColumnCaptions;

// Column widths after a column reset, as fractions of the list width with the fraction dropped:
// 0.22, 0.05, 0.05, 0.22, 0.22, 0.05, 0.15.
std::array<int, kFolderColumnCount> FolderColumnWidths(int listWidth);
// The same widths with no column narrower than its caption (`captions`: what each caption
// needs): a column that is too narrow gets its caption's width, and the columns with the most
// room beyond their captions give it up, so the columns still take the same width in all.
template <size_t N>
std::array<int, N> FitColumnsToCaptions(std::array<int, N> widths,
                                        const std::array<int, N>& captions) {
    int owed = 0;
    for (size_t i = 0; i < N; ++i) {
        if (widths[i] < captions[i]) {
            owed += captions[i] - widths[i];
            widths[i] = captions[i];
        }
    }
    // A pixel at a time from the column with the most room: a few hundred steps at most.
    while (owed > 0) {
        size_t roomiest = 0;
        for (size_t i = 1; i < N; ++i) {
            if (widths[i] - captions[i] > widths[roomiest] - captions[roomiest])
                roomiest = i;
        }
        if (widths[roomiest] <= captions[roomiest])
            break;  // the list is narrower than the captions: it scrolls
        --widths[roomiest];
        --owed;
    }
    return widths;
}
// The multi-edit preview's five columns: 25% for the first three, 10% for the other two (the
// window fits them to their captions with FitColumnsToCaptions).
std::array<int, 5> PreviewColumnWidths(int previewWidth);

// Locale-aware comparison with letter case ignored: negative, 0 or positive.
int CompareTextNoCase(const std::string& a, const std::string& b);

// Sorting by clicked column headers: each column's tag flips between 0 and 1 on a click, and the
// sort is ascending when the tag was 0 before. The clicked header shows the image numbered by
// its new tag; the others show none (-1).
class ColumnSorter {
  public:
    explicit ColumnSorter(int columns = kFolderColumnCount) : tags_(columns, 0) {}

    // Flips the tag of `column` and returns whether this sort is ascending.
    bool Click(int column);
    bool Ascending() const { return ascending_; }
    int HeaderImage(int column) const { return column == lastColumn_ ? tags_[column] : -1; }

  private:
    std::vector<int> tags_;
    bool ascending_ = true;
    int lastColumn_ = -1;
};

// Sorts the entries by the text of `column` (stable: equal texts keep their order). Returns
// where each row came from: result[newRow] is the row the entry had before the sort.
std::vector<size_t> SortEntries(std::vector<FolderEntry>& entries, int column, bool ascending);

}  // namespace tarvelo
