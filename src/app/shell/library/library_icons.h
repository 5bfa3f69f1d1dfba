#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quendral::library_icons {

// Line icons drawn in box, so no icon font or theme is needed.
void paintFolder(QPainter &painter, const QRectF &box, const QColor &colour);
void paintDocument(QPainter &painter, const QRectF &box, const QColor &colour);
void paintTrash(QPainter &painter, const QRectF &box, const QColor &colour);

} // namespace quendral::library_icons
