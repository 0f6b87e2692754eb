// Path-name helpers on plain strings.
#include "util/path_utils.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace tarvelo::util {

// Edits path names as plain text without looking at the disk, except for FolderExists, which asks
// the platform. Most helpers take the delimiter as a parameter, and those that look for the last
// name or the parent first drop one trailing delimiter, so "/var/log/" and "/var/log" give the
// same answer.
std::string AddTrailingBackslash(const std::string& path, char delimiter) {
    if (!path.empty() && path.back() == delimiter) {
        return path;
    }
    return path + delimiter;
}

std::string RemoveTrailingBackslash(const std::string& path, char delimiter) {
    if (!path.empty() && path.back() == delimiter) {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

std::string ExtractLastFolderName(const std::string& path, char delimiter) {
    std::string trimmed = RemoveTrailingBackslash(path, delimiter);
    size_t last = trimmed.rfind(delimiter);
    return last == std::string::npos ? trimmed : trimmed.substr(last + 1);
}

std::string ExtractParentFolder(const std::string& path, char delimiter) {
    std::string trimmed = RemoveTrailingBackslash(path, delimiter);
    size_t last = trimmed.rfind(delimiter);
    if (last == std::string::npos) {
        // "Data" gives "Data\"; a root such as "C:\" or "/" is its own parent.
        return trimmed.size() < path.size() ? path : path + delimiter;
    }
    std::string parent = trimmed.substr(0, last);
    // A parent with no delimiter left gets one back: "/etc" gives "/" and "C:\Data" gives "C:\",
    // while "/usr/lib" gives "/usr".
    if (parent.find(delimiter) == std::string::npos) {
        parent += delimiter;
    }
    return parent;
}

std::string JoinPath(const std::string& folder, const std::string& name, char delimiter) {
    if (!folder.empty() && folder.back() == delimiter) {
        return folder + name;
    }
    return folder + delimiter + name;
}

// Both slashes and the colon count as invalid, so pass a single name, not a path. An empty text
// has none of them and gives false.
bool HasInvalidFileNameChars(const std::string& text) {
    return text.find_first_of("\\/:*?\"<>|") != std::string::npos;
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error || resolved.empty() ? path : resolved.string();
}

std::string ShowControlCharacters(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '$') {
            shown += "$$";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += '$';
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

bool FolderExists(const std::string& path) {
    return platform::FolderExists(path);
}

}  // namespace tarvelo::util
