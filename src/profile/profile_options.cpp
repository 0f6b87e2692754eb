// ProfileOptions: compression level mapping and the profile defaults' missing-key values.
#include "profile/profile_options.h"

namespace tarvelo {

int ProfileOptions::PackLevel() const {
    static const int kLevels[] = {0, 1, 6, 9};
    // The range check comes before the lookup, so -1 (none chosen) gives 6 instead of indexing
    // outside the array.
    return CompressionLevel >= 0 && CompressionLevel < 4 ? kLevels[CompressionLevel] : 6;
}

platform::PriorityClass ProfileOptions::Priority() const {
    switch (CPUPriority) {
        case 0:
            return platform::PriorityClass::Idle;
        case 2:
            return platform::PriorityClass::High;
        case 3:
            return platform::PriorityClass::RealTime;
        // Takes 1 as well as -1 and unknown values.
        default:
            return platform::PriorityClass::Normal;
    }
}

ProfileOptions DefaultProfileOptions() {
    ProfileOptions options;
    // The other members keep their initialisers. Index 2 packs at level 6, where a profile file
    // without the key gets index 3, level 9.
    options.ArchiveFormat = kFormatBuiltInZip;
    options.CompressionLevel = 2;
    options.ExecuteOnlyIfSuccess = true;
    return options;
}

}  // namespace tarvelo
