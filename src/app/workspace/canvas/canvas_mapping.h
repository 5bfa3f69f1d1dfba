#pragma once

#include "services/page_rect.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace quendral {

// Between canvas points (logical pixels, the page image laid out whole and centred in the
// box) and page-image pixels.
class CanvasMapping {
public:
    // Smallest drawn rectangle kept, in image pixels per side.
    static constexpr double kMinRectSide = 4.0;

    CanvasMapping() = default;
    // `top`: a band above the box the image keeps clear of (the canvas's badges sit there).
    CanvasMapping(QSizeF box, QSize image, double top = 0);

    bool isValid() const { return m_valid; }
    double scale() const { return m_scale; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }
    // Where the image lies on the canvas.
    QRectF imageArea() const;

    std::optional<QPointF> toImagePoint(QPointF canvasPoint) const;
    // Each edge mapped and clamped on its own; none under 4 by 4 after the cut.
    std::optional<PageRect> toImageRect(const QRectF &canvasRect) const;
    QRectF toCanvasRect(const PageRect &imageRect) const;

private:
    bool m_valid = false;
    QSize m_image;
    double m_scale = 0;
    double m_dx = 0;
    double m_dy = 0;
};

} // namespace quendral
