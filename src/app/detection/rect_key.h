#pragma once

#include "services/page_rect.h"

#include <QHash>

#include <cmath>

namespace quendral {

// A rectangle on one page, compared exactly (PageRect's ==, so -0.0 equals 0.0). The engine's
// maps and sets of rectangles are keyed by it; it never leaves the engine.
struct RectKey {
    int page = 0;
    PageRect rect;

    friend bool operator==(const RectKey &, const RectKey &) = default;
};

inline size_t qHash(const RectKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.rect);
}

// NaN never equals itself and cannot be covered by a black-out, so such a rectangle is kept
// out of every store.
inline bool isFinite(const PageRect &r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

} // namespace quendral
