// The progress texts of the upload and of the e-mailing, from their byte counts.
#include "run/delivery_progress.h"

#include <vector>

#include "util/text_format.h"

namespace tarvelo::run {

// Turns raw byte counts into the label, bar and title that the delivery steps show, and cuts
// server texts into log lines. The two progress functions keep no state and leave an optional text
// unset when it should not change. For the title, both give every item an equal share of 100
// percent and add the current item's part to the shares of the items before it.
ProgressDisplay FtpProgress(int64_t total, int64_t sent, int64_t elapsedMs, int itemNumber,
                            int itemTotal) {
    ProgressDisplay display;
    if (total <= 0) {
        return display;
    }
    const double elapsedSeconds = static_cast<double>(elapsedMs) / 1000.0;
    const int64_t rate =
        elapsedSeconds > 0 ? static_cast<int64_t>(static_cast<double>(sent) / elapsedSeconds) : 0;
    // A rate below one byte per second is truncated to 0; the label is then left out, which also
    // avoids dividing by zero. With 4,000,000 of 10,000,000 bytes sent in 2000 ms, the rate is
    // 2,000,000, 3 seconds remain and the bar is 40.
    if (rate > 0) {
        const int64_t remaining = (total - sent) / rate;
        display.label = "FTP progress (" + util::FormatByteSize(sent) + " of " +
                        util::FormatByteSize(total) + " @ " + util::FormatByteSize(rate) + "/s " +
                        util::SecondsToHMS(remaining) + " remaining)";
        display.bar =
            static_cast<int>(static_cast<double>(sent) / static_cast<double>(total) * 100.0);
    }
    if (itemTotal > 0) {
        const double share = 100.0 / itemTotal;
        const int overall =
            static_cast<int>(share * (static_cast<double>(sent) / static_cast<double>(total)) +
                             share * (itemNumber - 1));
        display.title = "FTP " + std::to_string(overall) + "%";
    }
    return display;
}

ProgressDisplay MailProgress(int64_t total, int64_t sent, int percent, int itemNumber,
                             int itemTotal) {
    ProgressDisplay display;
    display.label =
        "E-mailing progress " + util::FormatByteSize(sent) + " of " + util::FormatByteSize(total);
    display.bar = percent;
    if (itemTotal > 0) {
        const double share = 100.0 / itemTotal;
        // Halfway through message 2 of 4 the share is 25, so 12.5 + 25 is cut to 37.
        const int overall = static_cast<int>(share * percent / 100.0 + share * (itemNumber - 1));
        display.title = "E-mailing " + std::to_string(overall) + "%";
    }
    return display;
}

std::vector<std::string> SplitMultiLine(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", pos)) {
        lines.push_back(text.substr(pos, at - pos));
        pos = at + 2;
    }
    // A text that ends in CR LF adds no empty last line, and an empty text gives no lines.
    if (pos < text.size()) {
        lines.push_back(text.substr(pos));
    }
    return lines;
}

}  // namespace tarvelo::run
