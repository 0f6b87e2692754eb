// Terminal progress bar for the archive modes.
#include "cli/progress_bar.h"

#include <cstdio>
#include <string>

#include "platform/terminal.h"

namespace tarvelo::cli {

// Redraws a 40-cell bar in place on one stderr line, and prints nothing at all when stderr is not
// a terminal.
ProgressBar::ProgressBar() : enabled_(platform::IsTerminal(stderr)) {}

void ProgressBar::Show(int percent) {
    if (!enabled_ || percent == shown_)
        return;
    shown_ = percent;
    constexpr int kWidth = 40;
    // 37 gives 37 * 40 / 100 = 14 marks and 26 blanks; percent must stay within 0 to 100, or a
    // count turns negative.
    int filled = percent * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), ' ');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stderr);
}

void ProgressBar::Clear() {
    if (!enabled_ || shown_ < 0)
        return;
    std::fprintf(stderr, "\r%*s\r", 48, "");
    std::fflush(stderr);
    shown_ = -1;
}

}  // namespace tarvelo::cli
