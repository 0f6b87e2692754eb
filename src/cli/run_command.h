// The profile modes of tarvelo-run: run a profile, "addtree", "e", --check, --help, --version.
#pragma once

#include <string>
#include <vector>

#include "run/exit_codes.h"

namespace tarvelo::cli {

using run::kExitInterrupted;
using run::kExitNotStarted;
using run::kExitRunErrors;
using run::kExitSuccess;

// Runs tarvelo-run's profile modes with the arguments after the program name.
int RunCommandMain(const std::vector<std::string>& arguments);

// The usage text of the profile modes.
std::string RunCommandUsage();

}  // namespace tarvelo::cli
