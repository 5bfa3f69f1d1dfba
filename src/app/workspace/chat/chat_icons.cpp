/*
 * Draws the chat's symbols as shapes that scale with the box the caller passes, and turns two of
 * them into icons. The paint functions place their points as shares of the box and restore the
 * painter, so the caller's pen and brush survive. For an icon, iconOf runs such a function on a
 * transparent pixmap.
 */
#include "workspace/chat/chat_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quendral::chat_icons {

namespace {

template <typename Paint> QIcon iconOf(int size, const QColor &color, Paint paint)
{
    // Twice the pixels at a ratio of 2 keep the icon sharp on dense screens, while painting stays
    // in logical units: size 24 gives 48 x 48 pixels drawn as 0 to 24.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, size, size), color);
    // The painter lets go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QLinearGradient accentGradient(const QRectF &rect)
{
    // Runs from corner to corner, so the colour changes downwards as well as across.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, accentFrom);
    gradient.setColorAt(1, accentTo);
    return gradient;
}

QString accentGradientCss()
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #4F46E5, stop:1 #7C3AED)");
}

void paintShield(QPainter &painter, const QRectF &box, const QColor &color)
{
    // A 100 x 100 box leaves a shield 64 wide and 82 high.
    const QRectF r = box.adjusted(box.width() * 0.18, box.height() * 0.1, -box.width() * 0.18, -box.height() * 0.08);
    QPainterPath path;
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.top() + r.height() * 0.18);
    // The right side curves down to the tip; the next curve mirrors it up the left side, and
    // closing the path draws the last edge back to the top.
    path.cubicTo(r.right(), r.top() + r.height() * 0.62, r.center().x() + r.width() * 0.2, r.bottom() - r.height() * 0.08,
                 r.center().x(), r.bottom());
    path.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.08, r.left(), r.top() + r.height() * 0.62,
                 r.left(), r.top() + r.height() * 0.18);
    path.closeSubpath();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

void paintSparkle(QPainter &painter, const QRectF &box, const QColor &color)
{
    const QPointF c = box.center();
    const qreal rx = box.width() * 0.42;
    const qreal ry = box.height() * 0.42;
    // Sets how far the control points lie from the centre: 9.24 in a 100 x 100 box, against arms
    // of 42. A smaller share makes the points thinner.
    const qreal w = qMin(rx, ry) * 0.22;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - ry);
    path.quadTo(c.x() + w, c.y() - w, c.x() + rx, c.y());
    path.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + ry);
    path.quadTo(c.x() - w, c.y() + w, c.x() - rx, c.y());
    path.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - ry);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

void paintArrowUp(QPainter &painter, const QRectF &box, const QColor &color)
{
    const QPointF c = box.center();
    const qreal h = box.height() * 0.3;
    painter.save();
    // The line never gets thinner than 2: a box 20 wide would give 1.8, one 24 wide gives 2.16.
    QPen pen(color, qMax(2.0, box.width() * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(c.x(), c.y() + h), QPointF(c.x(), c.y() - h));
    painter.drawPolyline(QPolygonF{QPointF(c.x() - h * 0.8, c.y() - h * 0.2), QPointF(c.x(), c.y() - h),
                                   QPointF(c.x() + h * 0.8, c.y() - h * 0.2)});
    painter.restore();
}

void paintCross(QPainter &painter, const QRectF &box, const QColor &color)
{
    // Only the middle 44 % of the box is crossed, which leaves a margin around the strokes.
    const QRectF r = box.adjusted(box.width() * 0.28, box.height() * 0.28, -box.width() * 0.28, -box.height() * 0.28);
    painter.save();
    painter.setPen(QPen(color, qMax(1.5, box.width() * 0.08), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(r.topLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomLeft());
    painter.restore();
}

QIcon shieldIcon(int size, const QColor &color)
{
    return iconOf(size, color, paintShield);
}

QIcon crossIcon(int size, const QColor &color)
{
    return iconOf(size, color, paintCross);
}

} // namespace quendral::chat_icons
