// The services page's list rules: the stop list and the restart sequence edited together.
#include "folderlist/service_lists.h"

#include <algorithm>
#include <set>
#include <utility>

#include "util/ascii_case.h"

namespace tarvelo {

namespace {

// Keeps a profile's stop list and restart sequence in step by service name, with letter case
// ignored. Adding and removing work on both lists and count changes on the profile, while moving
// swaps neighbours in the restart sequence alone. Because the two lists can be in different
// orders, a row number of one says nothing about the other, and the name is the link between them.
std::vector<std::string>::iterator FindNoCase(std::vector<std::string>& list,
                                              const std::string& name) {
    return std::find_if(list.begin(), list.end(),
                        [&](const std::string& item) { return util::SameTextAscii(item, name); });
}

bool Inside(const std::vector<std::string>& list, int row) {
    return row >= 0 && static_cast<size_t>(row) < list.size();
}

int Move(Profile& profile, int selected, int step) {
    std::vector<std::string>& list = profile.RestartServices;
    if (!Inside(list, selected)) {
        return -1;
    }
    const int target = selected + step;
    if (!Inside(list, target)) {
        return selected;
    }
    std::swap(list[static_cast<size_t>(selected)], list[static_cast<size_t>(target)]);
    profile.IncrementChanges();
    return target;
}

}  // namespace

bool AddService(Profile& profile, const std::string& displayName) {
    if (displayName.empty() ||
        FindNoCase(profile.StopServices, displayName) != profile.StopServices.end()) {
        return false;
    }
    profile.StopServices.push_back(displayName);
    profile.RestartServices.push_back(displayName);
    profile.IncrementChanges();
    return true;
}

std::vector<size_t> RemoveServices(Profile& profile, const std::vector<size_t>& selected) {
    // The set sorts the rows and drops repeats, so {3, 1, 3} becomes 1, 3 and no name is removed
    // twice.
    const std::set<size_t> rows(selected.begin(), selected.end());
    std::vector<size_t> removed;
    for (size_t row : rows) {
        if (row >= profile.StopServices.size()) {
            continue;
        }
        // The name is read while the stop list is still whole; erasing from it inside this loop
        // would shift the rows still to come.
        auto restart = FindNoCase(profile.RestartServices, profile.StopServices[row]);
        if (restart != profile.RestartServices.end()) {
            profile.RestartServices.erase(restart);
        }
        removed.push_back(row);
    }
    // Erasing runs from the highest row down: for {1, 3}, taking out 3 first leaves row 1 where it
    // was.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        profile.StopServices.erase(profile.StopServices.begin() + static_cast<std::ptrdiff_t>(*it));
        profile.IncrementChanges();
    }
    return removed;
}

void RemoveAllServices(Profile& profile) {
    // The size is taken before clearing, since the loop below needs one change per former name.
    const size_t count = profile.StopServices.size();
    profile.StopServices.clear();
    profile.RestartServices.clear();
    for (size_t i = 0; i < count; ++i) {
        profile.IncrementChanges();
    }
}

int MoveServiceUp(Profile& profile, int selected) {
    return Move(profile, selected, -1);
}

int MoveServiceDown(Profile& profile, int selected) {
    return Move(profile, selected, +1);
}

bool CanMoveServiceUp(const Profile& profile, int selected) {
    return Inside(profile.RestartServices, selected) && selected > 0;
}

bool CanMoveServiceDown(const Profile& profile, int selected) {
    return Inside(profile.RestartServices, selected + 1) && selected >= 0;
}

int RowAfterRemoval(const std::vector<size_t>& removed, size_t newCount) {
    if (newCount == 0) {
        return -1;
    }
    const size_t first = removed.empty() ? 0 : removed.front();
    return static_cast<int>(std::min(first, newCount - 1));
}

}  // namespace tarvelo
