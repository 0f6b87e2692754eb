// Generations of an archive: the shape of its path, and the files on disk of that shape.
#include "run/archive_generations.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace tarvelo::run {

namespace {

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        parts.push_back(part);
    return parts;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

ArchiveGenerations::ArchiveGenerations(std::string path, const std::vector<std::string>& probes)
    : path_(std::move(path)) {
    const std::vector<std::string> parts = Split(path_);
    std::vector<std::vector<std::string>> probeParts;
    for (const std::string& probe : probes) {
        probeParts.push_back(Split(probe));
        if (probeParts.back().size() != parts.size())
            return;  // the stamp adds or drops a folder: no shape to go by
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        Component c{parts[i], {}};
        size_t first = std::string::npos, last = 0;
        for (const auto& probe : probeParts) {
            const std::string& other = probe[i];
            if (other == c.text)
                continue;
            if (other.size() != c.text.size())
                return;  // a stamp of changing length (a month's name)
            for (size_t j = 0; j < other.size(); ++j) {
                if (other[j] != c.text[j]) {
                    first = std::min(first, j);
                    last = std::max(last, j);
                }
            }
        }
        if (first != std::string::npos) {
            // Every digit from the first to the last difference belongs to the stamp (a digit
            // that two stamps happen to share varies all the same); nothing else does.
            c.varies.assign(c.text.size(), false);
            for (size_t j = first; j <= last; ++j) {
                if (!IsDigit(c.text[j]))
                    continue;
                c.varies[j] = true;
            }
            dated_ = true;
        }
        components_.push_back(std::move(c));
    }
}

bool ArchiveGenerations::ComponentMatches(const Component& c, const std::string& name) const {
    if (c.varies.empty())
        return name == c.text;
    if (name.size() != c.text.size())
        return false;
    for (size_t j = 0; j < name.size(); ++j) {
        if (c.varies[j] ? !IsDigit(name[j]) : name[j] != c.text[j])
            return false;
    }
    return true;
}

bool ArchiveGenerations::Matches(const std::string& candidate) const {
    const std::vector<std::string> parts = Split(candidate);
    if (parts.size() != components_.size())
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!ComponentMatches(components_[i], parts[i]))
            return false;
    }
    return true;
}

std::vector<std::string> ArchiveGenerations::Older() const {
    std::vector<std::string> found;
    if (!dated_ || components_.empty())
        return found;
    // Walked one component at a time: a fixed one is taken as it is, a dated one is looked for
    // among the folder's names. Links are neither followed nor taken.
    std::vector<std::string> level = {components_[0].text};
    for (size_t i = 1; i < components_.size(); ++i) {
        const Component& c = components_[i];
        const bool isLast = i + 1 == components_.size();
        std::vector<std::string> next;
        for (const std::string& folder : level) {
            const std::string base = folder + "/";
            if (c.varies.empty()) {
                next.push_back(base + c.text);
                continue;
            }
            std::error_code error;
            for (const auto& item : std::filesystem::directory_iterator(
                     folder.empty() ? std::string("/") : folder, error)) {
                const std::string name = item.path().filename().string();
                if (ComponentMatches(c, name))
                    next.push_back(base + name);
            }
        }
        std::vector<std::string> kept;
        for (const std::string& p : next) {
            struct stat st {};
            if (lstat(p.c_str(), &st) != 0)
                continue;
            if (isLast ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))
                kept.push_back(p);
        }
        level = std::move(kept);
    }
    std::vector<std::pair<std::string, struct timespec>> dated;
    for (const std::string& p : level) {
        struct stat st {};
        if (p != path_ && lstat(p.c_str(), &st) == 0)
            dated.push_back({p, st.st_mtim});
    }
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) {
        if (a.second.tv_sec != b.second.tv_sec)
            return a.second.tv_sec > b.second.tv_sec;
        if (a.second.tv_nsec != b.second.tv_nsec)
            return a.second.tv_nsec > b.second.tv_nsec;
        return a.first > b.first;
    });
    for (auto& [p, time] : dated)
        found.push_back(p);
    return found;
}

std::vector<std::string> ArchiveGenerations::Beyond(int keep) const {
    std::vector<std::string> older = Older();
    if (keep <= 0)
        return {};
    const size_t olderKept = static_cast<size_t>(keep - 1);
    if (older.size() <= olderKept)
        return {};
    return std::vector<std::string>(older.begin() + static_cast<long>(olderKept), older.end());
}

}  // namespace tarvelo::run
