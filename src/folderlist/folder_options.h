// The values of the folder options dialog that edits one entry, and the attribute choices.
#pragma once

#include <array>
#include <string>

#include "profile/profile.h"

namespace tarvelo {

// One choice per attribute R, H, S, A: 0 the file must have it, 1 must not, 2 either.
struct AttributeChoices {
    bool Incremental = false;
    std::array<int, 4> Choice = {2, 2, 2, 2};

    bool operator==(const AttributeChoices&) const = default;
};

// The dialog's start: "Incremental" checks the box; otherwise per letter 0 for "+X", then 1 for
// "-X" (so a value holding both gives 1).
AttributeChoices AttributeChoicesFromText(const std::string& attributes);
// The value written on OK: "Incremental", or "+X"/"-X" per letter in the order R, H, S, A.
// A choice outside 0..2 counts as 0, as the dialog gives an unselected group choice 0.
std::string AttributesFromChoices(const AttributeChoices& choices);

// What the dialog edits; texts are written back exactly as typed.
struct FolderOptionsValues {
    std::string FileMask;
    std::string ExcludeMask;
    std::string ArchiveName;
    std::string DestinationFolder;
    AttributeChoices Attributes;
};

FolderOptionsValues FolderOptionsFromEntry(const FolderEntry& entry);

// OK of the dialog on entry `index`: writes the values back, raises the change count by one
// directly and then counts one change through IncrementChanges, as the dialog and the edit
// action both do. False when `index` names no entry.
bool ApplyFolderOptions(Profile& profile, size_t index, const FolderOptionsValues& values);

// The dialog's destination helpers: "%date%" appended; one trailing delimiter removed and
// delimiter + "%date%" appended.
std::string AppendDateMarker(const std::string& destination);
std::string AppendDelimiterDateMarker(const std::string& destination);

// Excluding a chosen folder: the old text, ";" when it was not empty, the folder with a trailing
// delimiter, then "*.*".
std::string AddExcludedFolder(const std::string& excludeMask, const std::string& folder);

}  // namespace tarvelo
