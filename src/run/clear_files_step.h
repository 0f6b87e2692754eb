// ApplyClearFilesRules: the run's deletion of old files by folder, mask and age.
#pragma once

#include <ctime>
#include <vector>

#include "profile/clear_files_rule.h"
#include "run/run_host.h"
#include "run/run_log.h"

namespace tarvelo::run {

// For each rule, after a Yes to "Are you sure you want to delete %s?" (the default, so an
// unattended run deletes), deletes the files directly in the rule's folder that match its mask
// and, with an age limit of d days, were last written before `now` minus d days. Logs one line
// per confirmed rule. Failed deletions are counted in that line, not as errors of the run.
void ApplyClearFilesRules(const std::vector<ClearFilesRule>& rules, RunLog& log, RunHost& host,
                          std::time_t now);

}  // namespace tarvelo::run
