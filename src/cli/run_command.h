// The profile modes of tarvelo-run: run a profile, "addtree", "e", --check, --help, --version.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::cli {

// Exit codes: the run had no errors / had errors / could not start (bad usage, unreadable
// profile or settings, a failed check).
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunErrors = 1;
inline constexpr int kExitNotStarted = 2;

// Runs tarvelo-run's profile modes with the arguments after the program name.
int RunCommandMain(const std::vector<std::string>& arguments);

// The usage text of the profile modes.
std::string RunCommandUsage();

}  // namespace tarvelo::cli
