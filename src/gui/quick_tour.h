// QuickTour: seven balloons that point at the parts of the main window one after the other. A
// click on a balloon shows the next one; its close button ends the tour. Nothing blocks.
#pragma once

#include <QFrame>
#include <array>

class QLabel;
class QMainWindow;

namespace tarvelo::gui {

class QuickTour : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kSteps = 7;

    // `anchors`: the controls the balloons point at.
    struct Anchors {
        QWidget* folderList = nullptr;
        QWidget* optionsButton = nullptr;
        QWidget* toolBar = nullptr;
        QWidget* explorerTree = nullptr;
        QWidget* startButton = nullptr;
        QWidget* addSubFoldersButton = nullptr;  // the tool bar's button
        QWidget* activateAllButton = nullptr;    // the first of the three activation buttons
    };

    QuickTour(QMainWindow* window, Anchors anchors);

    // Shows step `step` (0..6); QuickTourStep becomes step + 1.
    void ShowStep(int step);
    // The next balloon, or hides the tour after the last one.
    void Next();
    // Shows the current step again at its new place (after a resize).
    void Reposition();
    int NextStep() const { return nextStep_; }
    bool Showing() const { return isVisible(); }
    QString Title() const;
    // The control the balloon of `step` points at.
    QWidget* Anchor(int step) const;

  Q_SIGNALS:
    // Asked before each balloon: the tour points at the folder page.
    void folderPageWanted();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QMainWindow* window_;
    Anchors anchors_;
    QLabel* title_;
    QLabel* text_;
    int nextStep_ = 0;
};

}  // namespace tarvelo::gui
