// Confining stored names to the destination folder.
#include "zip/read/extract_path.h"

#include "util/ascii_case.h"

namespace tarvelo::zip {

namespace {

// The component delimiters of a stored name: "/" always, "\\" in names from DOS and Windows.
struct Delimiters {
    bool backslash = true;
    bool operator()(char c) const { return c == '/' || (backslash && c == '\\'); }
};

std::string WithoutListedPrefix(const std::string& folder,
                                const std::vector<std::string>& relativePathList) {
    std::string lowered = util::AsciiLower(folder);
    for (const std::string& prefix : relativePathList) {
        if (prefix.empty() || prefix.size() > folder.size())
            continue;
        if (lowered.compare(0, prefix.size(), util::AsciiLower(prefix)) == 0) {
            return folder.substr(prefix.size());
        }
    }
    return folder;
}

// Joins the components of `path` that are not empty or "."; false on ".." or NUL.
bool JoinSafeComponents(const std::string& path, std::string& joined, Delimiters IsDelimiter) {
    if (path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // "C:" at the start is a drive; two leading delimiters start a server and share name.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        start = 2;
    } else if (path.size() >= 2 && IsDelimiter(path[0]) && IsDelimiter(path[1])) {
        start = 2;
        for (int part = 0; part < 2 && start < path.size(); ++part) {
            while (start < path.size() && !IsDelimiter(path[start]))
                ++start;
            while (start < path.size() && IsDelimiter(path[start]))
                ++start;
        }
    }
    joined.clear();
    size_t i = start;
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !IsDelimiter(path[end]))
            ++end;
        std::string component = path.substr(i, end - i);
        if (component == "..")
            return false;
        if (!component.empty() && component != ".") {
            if (!joined.empty())
                joined += '/';
            joined += component;
        }
        i = end + 1;
    }
    return true;
}

}  // namespace

bool ConfinedRelativePath(const std::string& folder, const std::string& fileName, bool recreateDirs,
                          const std::vector<std::string>& relativePathList, std::string& relative,
                          bool backslashDelimits) {
    std::string path =
        recreateDirs ? WithoutListedPrefix(folder, relativePathList) + fileName : fileName;
    if (!JoinSafeComponents(path, relative, Delimiters{backslashDelimits}))
        return false;
    return !relative.empty();
}

bool ConfinedRelativeFolder(const std::string& folder,
                            const std::vector<std::string>& relativePathList, std::string& relative,
                            bool backslashDelimits) {
    return JoinSafeComponents(WithoutListedPrefix(folder, relativePathList), relative,
                              Delimiters{backslashDelimits});
}

bool BackslashDelimitsNames(uint16_t versionMadeBy) {
    switch (versionMadeBy >> 8) {
        case 0:
        case 6:
        case 10:
        case 14:
            return true;
        default:
            return false;
    }
}

}  // namespace tarvelo::zip
