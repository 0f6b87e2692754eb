// The archive modes of tarvelo-run: --list, --test and --extract, built on the ZIP engine.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::cli {

// True when the arguments ask for an archive mode (their first argument is one of the modes).
bool IsArchiveCommand(const std::vector<std::string>& arguments);

// Runs an archive mode. Exit codes: 0 everything passed / was restored, 1 an entry or archive
// failed, 2 bad usage.
int ArchiveCommandMain(const std::vector<std::string>& arguments);

// The usage text of the archive modes.
std::string ArchiveCommandUsage();

}  // namespace tarvelo::cli
