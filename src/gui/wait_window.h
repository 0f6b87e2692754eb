// WaitWindow: the small window shown at the bottom right of the screen while an external
// archiver runs and the main window is hidden.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tarvelo::gui {

class WaitWindow : public QWidget {
    Q_OBJECT
  public:
    explicit WaitWindow(QWidget* parent);

    // Shows the window in front, at the bottom right of the screen's work area.
    void ShowInCorner();
    void Update(const QString& text, int percent);

  private:
    QLabel* text_;
    QProgressBar* bar_;
};

}  // namespace tarvelo::gui
