// WaitWindow: shown while an external archiver runs.
#include "gui/wait_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/icons.h"

namespace tarvelo::gui {

// Qt::Tool makes this a top-level window even when it has a parent, which still deletes it. Both
// child widgets exist before the body runs, so the layout can take them.
WaitWindow::WaitWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      text_(new QLabel(QStringLiteral("Please wait while the external archiver works..."), this)),
      bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    text_->setObjectName(QStringLiteral("lProgress"));
    bar_->setObjectName(QStringLiteral("pbWaiting"));
    // Equal minimum and maximum make Qt show a busy indicator; it lasts until Update gets a
    // percentage.
    bar_->setRange(0, 0);
    // The main window is hidden meanwhile: the logo and name say whose work this is.
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("ImageLogo"));
    logo->setPixmap(ApplicationIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("<b>Tarvelo</b>"), this);
    name->setObjectName(QStringLiteral("lblName"));
    auto* top = new QHBoxLayout();
    top->addWidget(logo);
    top->addWidget(name);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    // Comes after the layout is filled, so the height hint counts every row.
    resize(320, sizeHint().height());
}

void WaitWindow::ShowInCorner() {
    show();
    raise();
    // Placed once shown, when the frame the window manager adds is known.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the window stays where show() put it.
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        const QSize frame = frameGeometry().size();
        // Left plus width, since QRect::right() is one less: an area from 0, 1920 wide, and a 330
        // wide frame give x = 1590.
        move(area.left() + area.width() - frame.width(),
             area.top() + area.height() - frame.height());
    }
}

// An empty text or a negative percent leaves that part as it was, so either can be updated alone.
void WaitWindow::Update(const QString& text, int percent) {
    if (!text.isEmpty()) {
        text_->setText(text);
    }
    if (percent >= 0) {
        // Ends the busy state for good, as nothing here sets 0..0 again. QProgressBar ignores a
        // value above 100.
        bar_->setRange(0, 100);
        bar_->setValue(percent);
    }
}

}  // namespace tarvelo::gui
