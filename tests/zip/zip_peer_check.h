// Checks archives written by the engine with the real tools: unzip, 7-Zip, Python's zipfile and
// bsdtar; and a runner for fault tests in a child process.
#pragma once

#include <functional>
#include <string>

#include "support/tree_compare.h"

namespace tarvelo::test {

struct PeerReport {
    bool ok = true;
    std::string details;  // what failed, with the tool's output
    std::string names;    // sorted entry names from Python's zipfile, one per line
};

// Runs `unzip -t`, `7z t`, `bsdtar -tf` and a Python zipfile script that compares every entry's
// name, size, CRC and bytes with the file of the same relative name under `sourceRoot` (folders
// must exist there as folders).
PeerReport CheckWithPeers(const std::string& archive, const std::string& sourceRoot,
                          const std::string& password = "");

// Runs `body` in a forked child; returns its exit code, or 128 + signal when it was killed.
int RunInChild(const std::function<int()>& body);

}  // namespace tarvelo::test
