// ProgressThrottle: per-file progress for a front end, a few updates a second, the last value
// never lost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "run/run_host.h"

namespace tarvelo::run {

// Milliseconds between two deliveries of held-back progress (four a second).
inline constexpr uint32_t kProgressIntervalMs = 250;

// Holds the latest current file, byte count and bar values; when the interval has passed since
// the last delivery, the next call sends every value that changed. Flush sends what is held
// back at once; the run calls it when an archive, a test or the attribute clearing ends, so the
// last value always arrives. A `now` call flushes first and then sends its value, so a held-back
// value never overtakes it.
class ProgressThrottle {
  public:
    using Clock = std::function<uint32_t()>;  // milliseconds, may wrap

    explicit ProgressThrottle(RunHost& host, Clock clock = nullptr,
                              uint32_t intervalMs = kProgressIntervalMs);

    void CurrentFile(const std::string& file);
    void BytesDone(uint64_t bytes);
    // -1 leaves a bar as it is.
    void ArchiveProgress(int archivePercent, int overallPercent, bool now = false);
    // A new label is always sent at once.
    void SideProgress(int percent, const std::string& label, bool now = false);
    void Flush();

  private:
    void Deliver();
    void DeliverIfDue();

    RunHost& host_;
    Clock clock_;
    uint32_t intervalMs_;
    bool delivered_ = false;  // nothing was delivered yet: the first value goes at once
    uint32_t last_ = 0;

    bool fileHeld_ = false;
    std::string file_;
    bool bytesHeld_ = false;
    uint64_t bytes_ = 0;
    bool archiveHeld_ = false;
    int archivePercent_ = -1;
    int overallPercent_ = -1;
    bool sideHeld_ = false;
    int sidePercent_ = 0;
    std::string sideLabel_;
    std::string sentSideLabel_;
};

}  // namespace tarvelo::run
