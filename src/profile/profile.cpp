// Profile: change counting and the caption text.
#include "profile/profile.h"

namespace tarvelo {

// A counted edit or a newly set count goes on to UpdateCaption, which calls CaptionChanged if one
// is set; ResetForNew renames the profile without that, so its caller must refresh the caption.
void Profile::IncrementChanges() {
    if (Running) {
        return;
    }
    ++ProfileChangeCount;
    UpdateCaption();
}

void Profile::SetChangeCount(int32_t count) {
    ProfileChangeCount = count;
    UpdateCaption();
}

std::string Profile::Caption() const {
    return "Tarvelo - " + CurrentProfile + (ProfileChangeCount > 0 ? " *" : "");
}

void Profile::UpdateCaption() const {
    if (CaptionChanged) {
        CaptionChanged(Caption());
    }
}

void Profile::ResetForNew() {
    StopServices.clear();
    RestartServices.clear();
    CurrentProfile = kUntitledProfileName;
    Entries.clear();
    MaxAgeDays = kDefaultMaxAgeDays;
    KeepGenerations = 0;
}

}  // namespace tarvelo
