// RunState: the flags, counters and lists of one run, shared by its phases.
#include "run/run_state.h"

#include <algorithm>

namespace tarvelo::run {

void RunState::AddCreatedArchive(const std::string& path) {
    if (std::find(CreatedArchives.begin(), CreatedArchives.end(), path) == CreatedArchives.end()) {
        CreatedArchives.push_back(path);
    }
}

}  // namespace tarvelo::run
