// BalloonHint: the warning balloon at a dialog's field.
#include "gui/balloon_hint.h"

#include <algorithm>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "util/text_format.h"

namespace tarvelo::gui {

namespace {

// Draws a speech balloon as a child widget of a window. ShowAt fills the two labels, sizes the
// widget, picks the side of the field it fits on and places the arrow; paintEvent later draws the
// shape from the pointsUp_ and arrowX_ left by that call. The balloon disappears when the
// single-shot timer ends or it is pressed, and calling ShowAt again reuses the same widget.
constexpr int kArrowHeight = 10;
constexpr int kArrowHalfWidth = 8;

}  // namespace

BalloonHint::BalloonHint(QWidget* window)
    : QWidget(window),
      header_(new QLabel(this)),
      text_(new QLabel(this)),
      hideTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("BalloonHint"));
    header_->setObjectName(QStringLiteral("lblBalloonHeader"));
    text_->setObjectName(QStringLiteral("lblBalloonText"));
    QFont bold = header_->font();
    bold.setBold(true);
    header_->setFont(bold);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    header_->setPalette(p);
    text_->setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addWidget(header_);
    layout->addWidget(text_);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    // A child not hidden explicitly would appear together with its window, before ShowAt has given
    // it any text.
    hide();
}

void BalloonHint::ShowAt(QWidget* field, const QString& header, const QString& text) {
    field_ = field;
    header_->setText(header);
    const std::string wrapped = util::WrapAtColumn(text.toStdString(), kWrapColumns);
    text_->setText(
        QString::fromStdString(wrapped).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QWidget* window = parentWidget();
    const QRect at(field->mapTo(window, QPoint(0, 0)), field->size());
    // Below the field where it fits, else above it; the arrow sits over the field's left part.
    pointsUp_ = true;
    // The margin on the arrow's side grows by kArrowHeight so the labels stay clear of it.
    // adjustSize must follow, as height() is used next.
    layout()->setContentsMargins(10, 8 + kArrowHeight, 10, 8);
    adjustSize();
    int y = at.bottom() + 1;
    // With a window 600 high, a field spanning 500 to 523 and a balloon 90 high, y is 524 and 614
    // exceeds 600, so it moves above, to 410.
    if (y + height() > window->height()) {
        pointsUp_ = false;
        layout()->setContentsMargins(10, 8, 10, 8 + kArrowHeight);
        adjustSize();
        y = at.top() - height();
    }
    // Keeps the balloon inside the window while the arrow still meets the field: window 400 wide,
    // balloon 180, field at 350 and 200 wide give x 220 and arrowX_ 350 + 24 - 220 = 154.
    const int x = std::max(0, std::min(at.left(), window->width() - width()));
    arrowX_ = std::clamp(at.left() + std::min(24, at.width() / 2) - x, 12, width() - 12);
    move(x, std::max(0, y));
    show();
    raise();
    hideTimer_->start(kShowMs);
}

QString BalloonHint::Header() const {
    return header_->text();
}

QString BalloonHint::Text() const {
    return text_->text();
}

void BalloonHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, pointsUp_ ? kArrowHeight + 0.5 : 0.5, -0.5,
                                               pointsUp_ ? -0.5 : -kArrowHeight - 0.5);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    QPainterPath arrow;
    const qreal tipY = pointsUp_ ? 0.5 : height() - 0.5;
    // The arrow's base lies one pixel inside the box, so united() merges both into one outline
    // with no line between them.
    const qreal baseY = pointsUp_ ? box.top() + 1 : box.bottom() - 1;
    arrow.moveTo(arrowX_ - kArrowHalfWidth, baseY);
    arrow.lineTo(arrowX_, tipY);
    arrow.lineTo(arrowX_ + kArrowHalfWidth, baseY);
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.setPen(QPen(QColor(118, 118, 118), 1));
    painter.setBrush(QColor(255, 255, 225));
    painter.drawPath(path);
}

void BalloonHint::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from passing on to the window underneath.
    event->accept();
    hide();
}

}  // namespace tarvelo::gui
