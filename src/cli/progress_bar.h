// A one-line progress bar on stderr, shown only when stderr is a terminal.
#pragma once

namespace tarvelo::cli {

class ProgressBar {
  public:
    ProgressBar();
    bool enabled() const { return enabled_; }
    // Redraws the bar when the percentage changed.
    void Show(int percent);
    // Removes the bar from the line.
    void Clear();

  private:
    bool enabled_;
    int shown_ = -1;
};

}  // namespace tarvelo::cli
