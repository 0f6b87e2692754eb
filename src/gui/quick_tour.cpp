// QuickTour: the balloons of the quick tour.
#include "gui/quick_tour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvelo::gui {

namespace {

struct Step {
    // 0 folder list, 1 Options button, 2 tool bar, 3 explorer tree, 4 Start button, 5 the
    // add-sub-folders button, 6 the activate-all button
    int anchor;
    int dx;
    int dy;
    const char* title;
    const char* text;
};

constexpr Step kTour[QuickTour::kSteps] = {
    {0, 30, 30, "The folder list",
     "Welcome to Tarvelo! This list holds the folders to archive. Tick the folders to archive in "
     "the next run; double-click one to change its masks, archive name and destination."},
    {1, 10, 10, "Options button",
     "Try clicking the \"Options\" button now! It shows the options of the profile: the "
     "archiver, compression, verification and what happens after the run."},
    {2, 55, 10, "Save profile",
     "Once you have set up your folders, they can be saved as a profile. Profiles are files with "
     "the extension \".KVF\"; start Tarvelo with a profile file (for instance from your system's "
     "scheduled tasks) and it runs that profile unattended."},
    {3, 20, 20, "Integrated explorer",
     "Tarvelo includes an integrated explorer which can be used for dragging folders onto the "
     "folder list, or for adding the selected folder with the tool bar."},
    {5, 10, 10, "Add sub-folders",
     "Use this button to quickly add all the sub-folders of the folder selected in the explorer, "
     "each as an entry of its own."},
    {6, 10, 10, "Activating folders",
     "This toolbar icon and the two icons following it allow you to quickly select, deselect or "
     "invert the folders that take part in the next run."},
    {4, 20, 20, "Running a profile",
     "When you are ready to start archiving, click this button. Tarvelo will archive every "
     "ticked folder and show its progress and log while it works."},
};

const char* const kClosing =
    "\n\nThe close button in the top right corner of this balloon stops \ndisplaying help. "
    "Click anywhere in the balloon to continue ...\n\nView this quick tour at any time from the "
    "\"Help\" menu";

}  // namespace

QuickTour::QuickTour(QMainWindow* window, Anchors anchors)
    : QFrame(window),
      window_(window),
      anchors_(anchors),
      title_(new QLabel(this)),
      text_(new QLabel(this)) {
    setObjectName(QStringLiteral("hntHelpBalloon"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    // Background and text colours are set together so the text stays readable under a dark desktop
    // theme.
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_->setWordWrap(true);
    // A wrapped label needs a known width before adjustSize can work out the height of its text.
    text_->setFixedWidth(340);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("btnCloseBalloon"));
    close->setText(QStringLiteral("x"));
    close->setAutoRaise(true);
    // The button takes the left press itself, so closing does not also advance the tour through
    // mousePressEvent.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    auto* head = new QHBoxLayout();
    head->addWidget(title_, 1);
    head->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(text_);
    // Without an explicit hide, a child made before its window is first shown would appear along
    // with it.
    hide();
}

QString QuickTour::Title() const {
    return title_->text();
}

QWidget* QuickTour::Anchor(int step) const {
    if (step < 0 || step >= kSteps) {
        return nullptr;
    }
    switch (kTour[step].anchor) {
        case 0:
            return anchors_.folderList;
        case 1:
            return anchors_.optionsButton;
        case 2:
            return anchors_.toolBar;
        case 3:
            return anchors_.explorerTree;
        case 5:
            return anchors_.addSubFoldersButton;
        case 6:
            return anchors_.activateAllButton;
        default:
            return anchors_.startButton;
    }
}

void QuickTour::ShowStep(int step) {
    if (step < 0 || step >= kSteps) {
        hide();
        return;
    }
    Q_EMIT folderPageWanted();
    nextStep_ = step + 1;
    const Step& s = kTour[step];
    title_->setText(QString::fromLatin1(s.title));
    text_->setText(QString::fromLatin1(s.text) + QString::fromLatin1(kClosing));
    QWidget* anchor = Anchor(step);
    adjustSize();
    QPoint at(s.dx, s.dy);
    if (anchor != nullptr) {
        at += anchor->mapTo(window_, QPoint(0, 0));
    }
    // Keep the balloon inside the window.
    at.setX(std::max(0, std::min(at.x(), window_->width() - width())));
    at.setY(std::max(0, std::min(at.y(), window_->height() - height())));
    move(at);
    show();
    raise();
}

void QuickTour::Next() {
    if (nextStep_ >= kSteps) {
        hide();
        return;
    }
    ShowStep(nextStep_);
}

void QuickTour::Reposition() {
    if (isVisible() && nextStep_ > 0) {
        // With nextStep_ at 3 this shows step 2 again and leaves nextStep_ at 3.
        ShowStep(nextStep_ - 1);
    }
}

void QuickTour::mousePressEvent(QMouseEvent* event) {
    event->accept();
    Next();
}

}  // namespace tarvelo::gui
