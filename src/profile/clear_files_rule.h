// ClearFilesRule: one rule of the clear-files list (folder, mask and an optional age in days).
#pragma once

#include <optional>
#include <string>

namespace tarvelo {

struct ClearFilesRule {
#ifdef _WIN32
    static constexpr char kNativeDelimiter = '\\';
#else
    static constexpr char kNativeDelimiter = '/';
#endif

    std::string Path;  // folder with a trailing delimiter followed by the mask, e.g. /tmp/*.tmp
    std::string Days;  // decimal age limit in days; empty (or anything else, e.g. "All"): none

    // Everything up to and including the last path delimiter.
    std::string FolderPart(char delimiter = kNativeDelimiter) const;
    // The rest after the last delimiter.
    std::string MaskPart(char delimiter = kNativeDelimiter) const;
    // The age limit when Days is a whole number.
    std::optional<int> DaysLimit() const;

    bool operator==(const ClearFilesRule&) const = default;
};

}  // namespace tarvelo
