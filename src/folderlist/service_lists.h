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
// now selected (the same row when it cannot move, or -1 when none was selected). Reordering the
// restart sequence is not a change of the profile.
int MoveServiceUp(Profile& profile, int selected);
int MoveServiceDown(Profile& profile, int selected);

}  // namespace tarvelo
