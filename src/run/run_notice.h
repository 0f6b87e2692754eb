// RunNotice: the word an unattended run leaves on the desktop as it ends, so that a backup that
// failed, was stopped or never started is noticed without reading logs.
#pragma once

#include <optional>
#include <string>

#include "run/run_summary.h"

namespace tarvelo::run {

struct RunNotice {
    std::string summary;  // "Backup of NAME failed"
    std::string body;     // how many errors, and where the log is
};

// The notice for a run that ended as `summary` says, its log at `logPath` (empty when it kept
// none): always after errors, a stop or a run that did not start; after a good run only with
// `notifyOnSuccess`.
std::optional<RunNotice> NoticeForRun(const RunSummary& summary, const std::string& logPath,
                                      bool notifyOnSuccess);

// Tells the desktop how the run of the profile at `profilePath` ended (`summary` as the run left
// it; `started` false for one that never started), where NoticeForRun says it should; without a
// desktop nothing happens.
void TellDesktop(RunSummary summary, bool started, const std::string& profilePath,
                 const std::string& logPath, bool notifyOnSuccess);

}  // namespace tarvelo::run
