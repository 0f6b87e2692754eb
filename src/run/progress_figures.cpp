// Progress figures of a run: overall percentages and the once-a-second status-text clock.
#include "run/progress_figures.h"

#include "platform/platform.h"

namespace tarvelo::run {

// Works out whole percentages for the archiving and verifying phases, cutting off fractions, and
// tells callers when the next status text is due.
int ArchivingOverallPercent(int folderNumber, int activeCount, int percent) {
    if (activeCount <= 0) {
        return 0;
    }
    const double share = 100.0 / activeCount;
    const double value =
        static_cast<double>(folderNumber - 1) / activeCount * 100.0 + share * (percent / 100.0);
    return static_cast<int>(value);
}

int VerifyingOverallPercent(int itemNumber, int itemTotal, int percent) {
    if (itemTotal <= 0) {
        return 0;
    }
    const double share = 100.0 / itemTotal;
    // Item 2 of 4 at 50 percent gives 12.5 + 25 = 37.5, shown as 37.
    return static_cast<int>(percent / 100.0 * share + share * (itemNumber - 1));
}

StatusThrottle::StatusThrottle(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return platform::MillisecondClock(); };
    }
    Reset();
}

void StatusThrottle::Reset() {
    last_ = clock_();
}

bool StatusThrottle::Due() {
    const uint32_t now = clock_();
    // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 705 it gives 1001,
    // which is due.
    if (static_cast<uint32_t>(now - last_) > 1000u) {
        last_ = now;
        return true;
    }
    return false;
}

}  // namespace tarvelo::run
