#pragma once

#include "services/page_rect.h"

#include <QPointF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace quendral::test {

// The box grown by `grow` on each side and turned by angle about its centre, corners in
// clockwise order on the image (y down).
inline QPolygonF turnedBox(const PageRect &r, double angle, double grow = 0)
{
    const double hw = r.width() / 2 + grow;
    const double hh = r.height() / 2 + grow;
    QPolygonF polygon;
    for (const auto &[sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        const double dx = sx * hw;
        const double dy = sy * hh;
        polygon << QPointF(r.centerX() + dx * std::cos(angle) - dy * std::sin(angle),
                           r.centerY() + dx * std::sin(angle) + dy * std::cos(angle));
    }
    return polygon;
}

// A lower bound of how far p lies outside the convex polygon; negative strictly inside.
// (QPolygonF::containsPoint misjudges points level with a nearly horizontal edge.)
inline double outsideBy(const QPolygonF &polygon, const QPointF &p)
{
    double worst = -1e300;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        const QPointF edge = polygon[(i + 1) % polygon.size()] - a;
        const double length = std::hypot(edge.x(), edge.y());
        worst = std::max(worst, ((p.x() - a.x()) * edge.y() - (p.y() - a.y()) * edge.x()) / length);
    }
    return worst;
}

} // namespace quendral::test
