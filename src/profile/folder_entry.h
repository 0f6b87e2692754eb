// FolderEntry: one row of the folder list, naming a source folder and how to archive it.
#pragma once

#include <string>

namespace tarvelo {

struct FolderEntry {
    std::string Folder;             // source folder as added; a trailing delimiter is allowed
    std::string FileMask = "*.*";   // masks to include, ";"-separated
    std::string ExcludeMask;        // masks to exclude, ";"-separated; empty: none
    std::string ArchiveName;        // archive base name, without folder and extension
    std::string DestinationFolder;  // where the archive goes; may hold "%date%"
    std::string Attributes;         // "", "Incremental" or tokens like "+H-S" (R, H, S, A order)
    std::string LastSuccess;        // time of the last good built-in ZIP run, "Error" or "Aborted"
    bool Active = true;             // only active entries are archived; never stored

    bool operator==(const FolderEntry&) const = default;
};

// The Attributes value that asks for incremental archiving.
inline constexpr const char* kIncrementalAttributes = "Incremental";

// The attribute filter of the built-in ZIP writer: a file is skipped exactly when it has no
// attribute wanted by a "+" token and at least one refused by a "-" token. `fileAttributes` holds
// the platform's attribute bits (read-only 0x01, hidden 0x02, system 0x04, archive 0x20). An
// empty or "Incremental" filter accepts every file.
bool AttributeFilterAccepts(const std::string& attributes, unsigned fileAttributes);

}  // namespace tarvelo
