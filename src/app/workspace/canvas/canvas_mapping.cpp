/*
 * Fits a page image into a box at one scale and converts points and rectangles both ways. The
 * constructor works out scale and offsets once and the conversions only read them; the way to the
 * image clamps to its edges, the way back does not.
 */
#include "workspace/canvas/canvas_mapping.h"

#include <algorithm>

namespace quendral {

CanvasMapping::CanvasMapping(QSizeF box, QSize image, double top) : m_image(image)
{
    box.rheight() -= top;
    // The mapping stays invalid, so toImagePoint() does not divide by a zero scale.
    if (box.width() <= 0 || box.height() <= 0 || image.width() <= 0 || image.height() <= 0)
        return;
    m_valid = true;
    // Takes the smaller ratio, so the whole image fits: a box of 800 by 600 and an image of 1000
    // by 2000 give 0.8 and 0.3, so 0.3, and m_dx is (800 - 300) / 2 = 250.
    m_scale = std::clamp(box.width() / image.width(), 0.0, box.height() / image.height());
    m_dx = (box.width() - image.width() * m_scale) / 2;
    m_dy = top + (box.height() - image.height() * m_scale) / 2;
}

QRectF CanvasMapping::imageArea() const
{
    return QRectF(m_dx, m_dy, m_image.width() * m_scale, m_image.height() * m_scale);
}

std::optional<QPointF> CanvasMapping::toImagePoint(QPointF p) const
{
    if (!m_valid)
        return std::nullopt;
    return QPointF(std::clamp((p.x() - m_dx) / m_scale, 0.0, double(m_image.width())),
                   std::clamp((p.y() - m_dy) / m_scale, 0.0, double(m_image.height())));
}

std::optional<PageRect> CanvasMapping::toImageRect(const QRectF &r) const
{
    const std::optional<QPointF> topLeft = toImagePoint(r.topLeft());
    const std::optional<QPointF> bottomRight = toImagePoint(r.bottomRight());
    if (!topLeft || !bottomRight)
        return std::nullopt;
    const PageRect rect{std::min(topLeft->x(), bottomRight->x()), std::min(topLeft->y(), bottomRight->y()),
                        std::max(topLeft->x(), bottomRight->x()), std::max(topLeft->y(), bottomRight->y())};
    // A rectangle drawn wholly beside the image has been clamped to zero width or height and is
    // refused here too.
    if (rect.right - rect.left < kMinRectSide || rect.bottom - rect.top < kMinRectSide)
        return std::nullopt;
    return rect;
}

QRectF CanvasMapping::toCanvasRect(const PageRect &r) const
{
    return QRectF(QPointF(r.left * m_scale + m_dx, r.top * m_scale + m_dy),
                  QPointF(r.right * m_scale + m_dx, r.bottom * m_scale + m_dy));
}

} // namespace quendral
