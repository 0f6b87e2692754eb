// ClearFilesRule: splitting the path into folder and mask, and the age limit.
#include "profile/clear_files_rule.h"

#include "profile/key_value_value.h"

namespace tarvelo {

namespace {

size_t MaskStart(const std::string& path, char delimiter) {
    size_t last = path.rfind(delimiter);
    return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

std::string ClearFilesRule::FolderPart(char delimiter) const {
    return Path.substr(0, MaskStart(Path, delimiter));
}

std::string ClearFilesRule::MaskPart(char delimiter) const {
    return Path.substr(MaskStart(Path, delimiter));
}

std::optional<int> ClearFilesRule::DaysLimit() const {
    if (auto days = ParseDecimal(Days, INT32_MIN, INT32_MAX)) {
        return static_cast<int>(*days);
    }
    return std::nullopt;
}

}  // namespace tarvelo
