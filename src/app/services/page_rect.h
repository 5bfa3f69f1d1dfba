#pragma once

#include <QMetaType>
#include <QRectF>
#include <QString>

#include <functional>

namespace quendral {

// A rectangle in page-image pixels: left, top, right, bottom, y growing downwards. Two
// rectangles are equal only when all four edges are exactly equal; canvases, pending lists
// and export sets de-duplicate by this equality (QRectF compares fuzzily, so it is not used
// for identity).
struct PageRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static PageRect fromXywh(double x, double y, double width, double height)
    {
        return {x, y, x + width, y + height};
    }

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double centerX() const { return (left + right) / 2; }
    double centerY() const { return (top + bottom) / 2; }
    QRectF toQRectF() const { return QRectF(left, top, right - left, bottom - top); }

    friend bool operator==(const PageRect &, const PageRect &) = default;
};

inline size_t qHash(const PageRect &r, size_t seed = 0)
{
    return qHashMulti(seed, r.left, r.top, r.right, r.bottom);
}

} // namespace quendral

template <> struct std::hash<quendral::PageRect> {
    size_t operator()(const quendral::PageRect &r) const noexcept { return quendral::qHash(r); }
};

Q_DECLARE_METATYPE(quendral::PageRect)
