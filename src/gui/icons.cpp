// Icons painted at the common sizes.
#include "gui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace tarvelo::gui {

namespace {

// Builds each icon by running one drawing function over a set of transparent pixmaps from 16 to
// 256 pixels. The function gets the side length and places its shapes as fractions of it, so the
// picture is redrawn sharply at each size instead of being scaled.
QIcon Painted(const std::function<void(QPainter&, qreal)>& draw) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, size);
        // The painter has to finish before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon ApplicationIcon() {
    return Painted([](QPainter& p, qreal s) {
        // The outline grows with the icon but stays at least one pixel wide: 16 / 24 is raised to
        // 1, while 48 gives 2.
        const qreal pen = std::max<qreal>(1.0, s / 24.0);
        // The box, its lid and a band across it.
        const QRectF body(s * 0.12, s * 0.34, s * 0.76, s * 0.56);
        // The lid ends at 0.36 and the body starts at 0.34, so drawing the lid second covers the
        // body's top edge.
        const QRectF lid(s * 0.06, s * 0.14, s * 0.88, s * 0.22);
        p.setPen(QPen(QColor(20, 60, 120), pen));
        p.setBrush(QColor(45, 115, 200));
        p.drawRoundedRect(body, s * 0.06, s * 0.06);
        p.setBrush(QColor(70, 145, 230));
        p.drawRoundedRect(lid, s * 0.05, s * 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.36, s * 0.46, s * 0.28, s * 0.12), s * 0.04, s * 0.04);
    });
}

QIcon StartIcon() {
    return Painted([](QPainter& p, qreal s) {
        QPainterPath triangle;
        triangle.moveTo(s * 0.22, s * 0.12);
        triangle.lineTo(s * 0.86, s * 0.5);
        triangle.lineTo(s * 0.22, s * 0.88);
        // Closing the path gives the left side its outline too.
        triangle.closeSubpath();
        p.setPen(QPen(QColor(20, 110, 30), std::max<qreal>(1.0, s / 24.0)));
        p.setBrush(QColor(40, 170, 60));
        p.drawPath(triangle);
    });
}

QIcon StopIcon() {
    return Painted([](QPainter& p, qreal s) {
        p.setPen(QPen(QColor(140, 20, 20), std::max<qreal>(1.0, s / 24.0)));
        p.setBrush(QColor(210, 40, 40));
        // The margin of 0.18 on each side plus the 0.64 width fills the square, which keeps it
        // centred.
        p.drawRoundedRect(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), s * 0.08, s * 0.08);
    });
}

}  // namespace tarvelo::gui
