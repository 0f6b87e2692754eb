// Questions during a run, and the log note when no one was there to answer them.
#pragma once

#include <string>

#include "run/run_host.h"
#include "run/run_log.h"

namespace tarvelo::run {

// The log line for a question that took its default answer because no one could answer.
std::string DefaultAnswerNote(const std::string& question, bool answer);

// Asks through the host; when the host answers by default, the log says which question took
// which answer.
bool AskQuestion(RunHost& host, RunLog& log, const std::string& question, bool defaultYes);

}  // namespace tarvelo::run
