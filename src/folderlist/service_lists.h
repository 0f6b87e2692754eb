// The services page's list rules: the stop list and the restart sequence of a profile edited
// together, and which edits count as changes of the profile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace tarvelo {

// Appends `displayName` to the stop list and to the end of the restart sequence, unless the stop
// list holds it already (letter case ignored). One change when added. Returns whether it was.
bool AddService(Profile& profile, const std::string& displayName);

// Removes the selected rows of the stop list; for each, the first restart-sequence entry of the
// same name (letter case ignored) goes too. One change per name removed from the stop list.
// Returns the stop-list rows removed (ascending, as they were before the call).
std::vector<size_t> RemoveServices(Profile& profile, const std::vector<size_t>& selected);

// Empties both lists; one change per name removed from the stop list.
void RemoveAllServices(Profile& profile);

// Swap the selected restart-sequence row with its neighbour above / below and return the row
// now selected (the same row when it cannot move, or -1 when none was selected). A move counts
// one change: the order is stored, and a reordering the save question did not know of would be
// lost at close.
int MoveServiceUp(Profile& profile, int selected);
int MoveServiceDown(Profile& profile, int selected);

// Whether the selected restart-sequence row can move up / down (what enables the two actions).
bool CanMoveServiceUp(const Profile& profile, int selected);
bool CanMoveServiceDown(const Profile& profile, int selected);

// Where the selection of a list goes after `removed` rows (ascending) went: the first row that
// followed the first removed one, else the new last row; -1 for an empty list.
int RowAfterRemoval(const std::vector<size_t>& removed, size_t newCount);

}  // namespace tarvelo
