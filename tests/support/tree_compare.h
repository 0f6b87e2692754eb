// Compares folder trees after another tool restored them: names as bytes, contents and modes.
#pragma once

#include <string>

namespace tarvelo::test {

// Compares two folder trees: the same names (as bytes), kinds, file contents and permission
// bits of files. Returns the differences, or empty when they agree.
std::string CompareTrees(const std::string& expected, const std::string& actual);

// Extracts `archive` into `outFolder` with `tool` ("unzip" or "bsdtar", in a UTF-8 locale) and
// compares the result with `sourceRoot` (CompareTrees). Returns the problems, or empty.
std::string ExtractAndCompare(const std::string& tool, const std::string& archive,
                              const std::string& sourceRoot, const std::string& outFolder);

}  // namespace tarvelo::test
