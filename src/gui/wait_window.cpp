// WaitWindow: shown while an external archiver runs.
#include "gui/wait_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvelo::gui {

// Shows a small always-on-top tool window whose text and bar are changed through Update.
WaitWindow::WaitWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      text_(new QLabel(QStringLiteral("Please wait while the external archiver works..."), this)),
      bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    // An empty range makes the bar show a moving busy indicator until a percentage arrives.
    bar_->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    resize(320, 80);
}

void WaitWindow::ShowInCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // For a work area of 1920 by 1040 at the origin, right() is 1919, so a width of 320 gives
        // x = 1591.
        move(area.right() - width() - 8, area.bottom() - height() - 40);
    }
    show();
    raise();
}

void WaitWindow::Update(const QString& text, int percent) {
    if (!text.isEmpty()) {
        text_->setText(text);
    }
    // A negative percent leaves the bar as it was, busy or at its last value.
    if (percent >= 0) {
        bar_->setRange(0, 100);
        bar_->setValue(percent);
    }
}

}  // namespace tarvelo::gui
