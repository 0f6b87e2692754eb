// tarvelo-run --obscure-password -: the stored form of a password read from standard input.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tarvelo::cli {

// True for "--obscure-password -" (optionally with "--settings FILE").
bool IsObscurePasswordCommand(const std::vector<std::string>& arguments);

// Reads one password from `in` (one line; its line end is not part of it) and writes its stored
// form, as profiles and settings keep it, to `out`. The pass phrase is the one of the settings
// file (--settings FILE, else the usual place). A terminal gets a prompt on `err` and no echo.
// Returns 0, or 2 with a message on `err` for bad usage, unreadable settings or input.
int ObscurePasswordMain(const std::vector<std::string>& arguments, std::istream& in,
                        std::ostream& out, std::ostream& err);

std::string ObscurePasswordUsage();

}  // namespace tarvelo::cli
