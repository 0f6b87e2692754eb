// The progress texts of the upload and of the e-mailing, from their byte counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::run {

struct ProgressDisplay {
    std::optional<std::string> label;  // the shared progress label, when it changes
    int bar = 0;                       // the shared progress bar, with the label
    std::optional<std::string> title;  // the application title, when it changes
};

// One upload: `total` announced bytes, `sent` so far, `elapsedMs` since the file began, file
// `itemNumber` (from 1) of `itemTotal`. Nothing changes while no size is known.
ProgressDisplay FtpProgress(int64_t total, int64_t sent, int64_t elapsedMs, int itemNumber,
                            int itemTotal);

// One message: `total` and `sent` bytes, `percent` done, message `itemNumber` of `itemTotal`
// (the title stays when itemTotal is 0).
ProgressDisplay MailProgress(int64_t total, int64_t sent, int percent, int itemNumber,
                             int itemTotal);

// Splits a server text at each CR LF into log lines: an empty piece between two CR LF pairs
// is a line of its own, a non-empty rest after the last CR LF is the last line.
std::vector<std::string> SplitMultiLine(const std::string& text);

}  // namespace tarvelo::run
