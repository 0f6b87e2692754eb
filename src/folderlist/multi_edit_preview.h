// MultiEditPreview: the computation behind the dialog that edits archive names, destinations and
// masks of many entries at once, with every change visible and reversible before OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profile/file_name_rules.h"
#include "profile/profile.h"

namespace tarvelo {

// One preview row per entry taken into the dialog.
struct PreviewRow {
    std::string Folder;                                                 // caption
    std::string ArchiveName, DestinationFolder, FileMask, ExcludeMask;  // as they will be written
    std::string OriginalArchiveName, OriginalDestinationFolder, OriginalFileMask,
        OriginalExcludeMask;
    size_t Position = 0;  // index of the entry in the profile
};

// Archive-name choices: keep, converted last folder name, converted complete path, one name.
enum ArchiveNameChoice : int32_t {
    kKeepArchiveName = 0,
    kLastFolderArchiveName = 1,
    kCompletePathArchiveName = 2,
    kOneArchiveName = 3
};
// Destination choices: keep, the source folder, its parent, one folder for all.
enum DestinationFolderChoice : int32_t {
    kKeepDestination = 0,
    kSourceDestination = 1,
    kParentDestination = 2,
    kOneDestination = 3
};

class MultiEditPreview {
  public:
    // Takes every entry when at most one is selected, otherwise the selected ones, in list
    // order. `folderMRU` starts the destination list.
    MultiEditPreview(const Profile& profile, const std::vector<size_t>& selected,
                     const std::vector<std::string>& folderMRU, const FileNameRules& rules);

    std::vector<PreviewRow>& Rows() { return rows_; }
    const std::vector<PreviewRow>& Rows() const { return rows_; }

    // The lists of the four boxes (the first item is selected when the dialog shows):
    // distinct archive names; FolderMRU then the rows' destinations not yet listed; distinct
    // include masks then "*.*"; distinct non-empty exclude masks with blanks trimmed.
    const std::vector<std::string>& ArchiveNameList() const { return archiveNames_; }
    const std::vector<std::string>& DestinationList() const { return destinations_; }
    const std::vector<std::string>& IncludeMaskList() const { return includeMasks_; }
    const std::vector<std::string>& ExcludeMaskList() const { return excludeMasks_; }

    // Choice and box texts; each setter re-applies its choice to every row.
    void SetArchiveChoice(int32_t choice);
    void SetArchiveNameText(const std::string& text);
    void SetDestinationChoice(int32_t choice);
    void SetDestinationText(const std::string& text);
    void SetIncludeMasks(bool checked, const std::string& text);
    void SetExcludeMasks(bool checked, const std::string& text);

    int32_t ArchiveChoice() const { return archiveChoice_; }
    int32_t DestinationChoice() const { return destinationChoice_; }
    const std::string& DestinationText() const { return destinationText_; }

    // Previous and next cycle through the four choices (first to last and back).
    void PreviousArchiveChoice();
    void NextArchiveChoice();
    void PreviousDestinationChoice();
    void NextDestinationChoice();

    // Date markers on the destination box: "%date%" appended; or "%date%" after a trailing
    // delimiter, delimiter + "%date%" otherwise.
    void AddDateToDestination();
    void AddDelimiterDateToDestination();

    // Sorts the rows by a shown column (0 folder, 1 archive name, 2 destination, 3 include
    // masks, 4 exclude masks), letter case ignored; rows keep their positions.
    void SortRows(int column, bool ascending);

    // OK: writes every row into the entry at its position and counts one change.
    void Apply(Profile& profile) const;

  private:
    void ApplyArchiveChoice();
    void ApplyDestinationChoice();

    std::vector<PreviewRow> rows_;
    std::vector<std::string> archiveNames_, destinations_, includeMasks_, excludeMasks_;
    FileNameRules rules_;
    int32_t archiveChoice_ = kKeepArchiveName;
    int32_t destinationChoice_ = kKeepDestination;
    std::string archiveNameText_;
    std::string destinationText_;
};

}  // namespace tarvelo
