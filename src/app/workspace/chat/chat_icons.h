#pragma once

#include <QColor>
#include <QIcon>
#include <QLinearGradient>
#include <QRectF>

class QPainter;

namespace quendral::chat_icons {

inline const QColor accentFrom{0x63, 0x66, 0xF1};
inline const QColor accentTo{0x8B, 0x5C, 0xF6};

// The accent gradient across a rectangle, left to right.
QLinearGradient accentGradient(const QRectF &rect);
// The same as a style-sheet value.
QString accentGradientCss();

// Drawn rather than taken from a font or theme, so every machine shows the same shapes.
void paintShield(QPainter &painter, const QRectF &box, const QColor &color);
void paintSparkle(QPainter &painter, const QRectF &box, const QColor &color);
void paintArrowUp(QPainter &painter, const QRectF &box, const QColor &color);
void paintCross(QPainter &painter, const QRectF &box, const QColor &color);

QIcon shieldIcon(int size, const QColor &color);
QIcon crossIcon(int size, const QColor &color);

} // namespace quendral::chat_icons
