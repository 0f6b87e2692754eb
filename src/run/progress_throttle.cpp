// ProgressThrottle: per-file progress for a front end, a few updates a second, the last value
// never lost.
#include "run/progress_throttle.h"

#include "platform/platform.h"

namespace tarvelo::run {

ProgressThrottle::ProgressThrottle(RunHost& host, Clock clock, uint32_t intervalMs)
    : host_(host), clock_(std::move(clock)), intervalMs_(intervalMs) {
    if (!clock_) {
        clock_ = [] { return platform::MillisecondClock(); };
    }
}

void ProgressThrottle::CurrentFile(const std::string& file) {
    file_ = file;
    fileHeld_ = true;
    DeliverIfDue();
}

void ProgressThrottle::BytesDone(uint64_t bytes) {
    bytes_ = bytes;
    bytesHeld_ = true;
    DeliverIfDue();
}

void ProgressThrottle::ArchiveProgress(int archivePercent, int overallPercent, bool now) {
    if (!archiveHeld_) {
        archivePercent_ = -1;
        overallPercent_ = -1;
    }
    // Only the bars named in a call change; a value held back for the other bar stays.
    if (archivePercent >= 0) {
        archivePercent_ = archivePercent;
    }
    if (overallPercent >= 0) {
        overallPercent_ = overallPercent;
    }
    archiveHeld_ = true;
    if (now) {
        Flush();
    } else {
        DeliverIfDue();
    }
}

void ProgressThrottle::SideProgress(int percent, const std::string& label, bool now) {
    if (sideHeld_ && label != sideLabel_) {
        Deliver();  // the last value under the old label is shown before the new label
    }
    sidePercent_ = percent;
    sideLabel_ = label;
    sideHeld_ = true;
    if (now || label != sentSideLabel_) {
        Flush();
    } else {
        DeliverIfDue();
    }
}

void ProgressThrottle::Flush() {
    Deliver();
}

void ProgressThrottle::DeliverIfDue() {
    const uint32_t now = clock_();
    if (delivered_ && static_cast<uint32_t>(now - last_) < intervalMs_) {
        return;
    }
    Deliver();
}

void ProgressThrottle::Deliver() {
    if (!fileHeld_ && !bytesHeld_ && !archiveHeld_ && !sideHeld_) {
        return;
    }
    delivered_ = true;
    last_ = clock_();
    if (fileHeld_) {
        fileHeld_ = false;
        host_.ShowCurrentFile(file_);
    }
    if (bytesHeld_) {
        bytesHeld_ = false;
        host_.ShowBytesDone(bytes_);
    }
    if (archiveHeld_) {
        archiveHeld_ = false;
        host_.ShowArchiveProgress(archivePercent_, overallPercent_);
    }
    if (sideHeld_) {
        sideHeld_ = false;
        sentSideLabel_ = sideLabel_;
        host_.ShowSideProgress(sidePercent_, sideLabel_);
    }
}

}  // namespace tarvelo::run
