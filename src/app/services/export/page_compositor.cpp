/*
 * Blacks out rotated rectangles in a page image. The compositor first checks the numbers of each
 * active black-out, then turns the page into an RGB888 canvas, and only then burns the boxes in,
 * so bad input is refused before pixels are converted. Each box becomes four turned corners; for
 * each pixel row the polygon's horizontal extent is computed and that run of bytes is zeroed. Rows
 * and columns are clipped last, after the geometry is done.
 */
#include "page_compositor.h"

#include "export_exception.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace quendral {

namespace {

struct Point {
    double x;
    double y;
};

// The x extent of the convex polygon within the horizontal strip y0 <= y <= y1: its extremes
// lie at corners inside the strip or where an edge crosses a border of the strip.
bool spanInStrip(const std::array<Point, 4> &corners, double y0, double y1, double *minX, double *maxX)
{
    // The reversed infinities mean nothing found yet: if no corner or crossing is taken, lo stays
    // above hi and the function returns false.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    const auto take = [&](double x) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    };
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % corners.size()];
        if (a.y >= y0 && a.y <= y1)
            take(a.x);
        for (const double border : {y0, y1}) {
            // The product is zero or negative when the border lies between the edge's ends or on
            // one. Level edges are skipped to avoid dividing by zero; their ends count as corners.
            // From (0, 0) to (4, 8), border 2 gives x = 0 + 2 / 8 * 4 = 1.
            if (a.y != b.y && (a.y - border) * (b.y - border) <= 0)
                take(a.x + (border - a.y) / (b.y - a.y) * (b.x - a.x));
        }
    }
    *minX = lo;
    *maxX = hi;
    return lo <= hi;
}

} // namespace

void PageCompositor::burnIn(QImage &image, const PageRect &rect, double angle)
{
    Q_ASSERT(image.format() == QImage::Format_RGB888);
    const double left = rect.left - inflation;
    const double top = rect.top - inflation;
    const double right = rect.right + inflation;
    const double bottom = rect.bottom + inflation;
    const double cx = (left + right) / 2;
    const double cy = (top + bottom) / 2;
    const double hw = (right - left) / 2;
    const double hh = (bottom - top) / 2;
    // Exactly 0 stays exactly axis-aligned.
    const double c = angle == 0 ? 1.0 : std::cos(angle);
    const double s = angle == 0 ? 0.0 : std::sin(angle);
    std::array<Point, 4> corners{};
    // Corners go round the box in order, because spanInStrip joins each one to the next as an
    // edge.
    const std::array<std::array<double, 2>, 4> signs{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -minY;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double dx = signs[i][0] * hw;
        const double dy = signs[i][1] * hh;
        corners[i] = {cx + dx * c - dy * s, cy + dx * s + dy * c};
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }

    const double width = image.width();
    const double height = image.height();
    // A pixel row or column counts when it overlaps the box's extent by more than a point.
    const int firstRow = int(std::clamp(std::floor(minY), 0.0, height));
    // Clamping happens while the value is still a double, since converting one outside int's range
    // is undefined.
    const int endRow = int(std::clamp(std::ceil(maxY), 0.0, height));
    for (int row = firstRow; row < endRow; ++row) {
        double minX = 0;
        double maxX = 0;
        if (!spanInStrip(corners, row, row + 1.0, &minX, &maxX))
            continue;
        // Floor and ceil widen the run to whole pixels: an extent from 8.5 to 21.2 blackens
        // columns 8 to 21, endColumn being 22 and exclusive.
        const int firstColumn = int(std::clamp(std::floor(minX), 0.0, width));
        const int endColumn = int(std::clamp(std::ceil(maxX), 0.0, width));
        if (endColumn > firstColumn)
            std::memset(image.scanLine(row) + qsizetype(firstColumn) * 3, 0, std::size_t(endColumn - firstColumn) * 3);
    }
}

QImage PageCompositor::composite(QImage page, const QList<Redaction> &redactions)
{
    for (qsizetype i = 0; i < redactions.size(); ++i) {
        const Redaction &redaction = redactions[i];
        if (!redaction.isActive())
            continue;
        const PageRect &r = redaction.rect;
        if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom)
            || !std::isfinite(redaction.angle))
            throw ExportException(QStringLiteral("black-out %1 has no valid position.").arg(i + 1));
    }

    // Kept because page is moved from or reset below, while the check and its message still need
    // the size.
    const QSize size = page.size();
    QImage canvas;
    if (!page.hasAlphaChannel()) {
        // An opaque page is its own canvas: one page of pixels in memory, not two.
        page.convertTo(QImage::Format_RGB888);
        canvas = std::move(page);
    } else {
        canvas = QImage(size, QImage::Format_RGB888);
        if (!canvas.isNull()) {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.drawImage(0, 0, page);
        }
        page = QImage();
    }
    // Also catches a null page, so burnIn gets a canvas with pixels and the expected size.
    if (canvas.isNull() || canvas.size() != size)
        throw ExportException(QStringLiteral("not enough memory for a page of %1x%2 pixels.")
                                  .arg(size.width())
                                  .arg(size.height()));
    for (const Redaction &redaction : redactions) {
        if (redaction.isActive())
            burnIn(canvas, redaction.rect, redaction.angle);
    }
    return canvas;
}

} // namespace quendral
