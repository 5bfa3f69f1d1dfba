/*
 * Strokes three line icons into a rectangle given by the caller. Points are fractions of that box,
 * or lie on its edges, so the shapes stretch with it, while the pen width is set apart from that.
 * Each function saves the painter, sets its own pen, brush and antialiasing, and restores it, so
 * the caller's state survives. The pen is centred on the path, so strokes on an edge reach half a
 * pen width outside the box and callers need a margin.
 */
#include "shell/library/library_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace quendral::library_icons {

void paintFolder(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the icon but never falls under 2: a box 60 wide gets 3.75, one 32 wide
    // or less gets 2.
    painter.setPen(QPen(colour, std::max(2.0, box.width() / 16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath path;
    path.moveTo(box.left(), box.top() + h * 0.2);
    path.lineTo(box.left() + w * 0.38, box.top() + h * 0.2);
    path.lineTo(box.left() + w * 0.48, box.top() + h * 0.32);
    path.lineTo(box.right(), box.top() + h * 0.32);
    path.lineTo(box.right(), box.bottom() - h * 0.1);
    path.lineTo(box.left(), box.bottom() - h * 0.1);
    path.closeSubpath();
    painter.drawPath(path);
    painter.restore();
}

void paintDocument(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Taken from the width and used on both axes, so the folded corner stays at 45 degrees in a
    // tall box.
    const qreal fold = box.width() * 0.3;
    QPainterPath path;
    path.moveTo(box.topLeft());
    path.lineTo(box.right() - fold, box.top());
    path.lineTo(box.right(), box.top() + fold);
    path.lineTo(box.bottomRight());
    path.lineTo(box.bottomLeft());
    path.closeSubpath();
    path.moveTo(box.right() - fold, box.top());
    path.lineTo(box.right() - fold, box.top() + fold);
    path.lineTo(box.right(), box.top() + fold);
    painter.drawPath(path);
    for (int line = 1; line <= 3; ++line) {
        // The three text lines fall at 0.52, 0.69 and 0.86 of the height, below the fold in a
        // portrait box.
        const qreal y = box.top() + box.height() * (0.35 + 0.17 * line);
        painter.drawLine(QPointF(box.left() + box.width() * 0.2, y), QPointF(box.right() - box.width() * 0.2, y));
    }
    painter.restore();
}

void paintTrash(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal w = box.width();
    const qreal h = box.height();
    painter.drawLine(QPointF(box.left(), box.top() + h * 0.2), QPointF(box.right(), box.top() + h * 0.2));
    painter.drawLine(QPointF(box.left() + w * 0.35, box.top() + h * 0.2), QPointF(box.left() + w * 0.4, box.top()));
    painter.drawLine(QPointF(box.left() + w * 0.4, box.top()), QPointF(box.left() + w * 0.6, box.top()));
    painter.drawLine(QPointF(box.left() + w * 0.6, box.top()), QPointF(box.left() + w * 0.65, box.top() + h * 0.2));
    // The bin is left open at the top, where the lid line drawn at the same height closes it.
    QPainterPath bin;
    bin.moveTo(box.left() + w * 0.12, box.top() + h * 0.2);
    bin.lineTo(box.left() + w * 0.2, box.bottom());
    bin.lineTo(box.right() - w * 0.2, box.bottom());
    bin.lineTo(box.right() - w * 0.12, box.top() + h * 0.2);
    painter.drawPath(bin);
    painter.restore();
}

} // namespace quendral::library_icons
