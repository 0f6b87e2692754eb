// Progress figures of a run: overall percentages and the once-a-second status-text clock.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvelo::run {

// Overall percentage while archiving: finished entries plus the share of the current one.
// folderNumber counts from 1 for the entry in progress.
int ArchivingOverallPercent(int folderNumber, int activeCount, int percent);

// Overall percentage while verifying archive itemNumber (from 1) of itemTotal: the archive's
// percentage scaled to its share, plus the shares of the archives already tested.
int VerifyingOverallPercent(int itemNumber, int itemTotal, int percent);

// Status texts fed by frequent events change at most once a second.
class StatusThrottle {
  public:
    using Clock = std::function<uint32_t()>;  // milliseconds, may wrap

    explicit StatusThrottle(Clock clock = nullptr);
    // Sets the time of the last update to now (at the start of a run).
    void Reset();
    // True (and the clock reset) when more than 1000 ms have passed since the last update.
    bool Due();

  private:
    Clock clock_;
    uint32_t last_ = 0;
};

}  // namespace tarvelo::run
