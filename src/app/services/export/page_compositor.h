#pragma once

#include "services/page_rect.h"

#include <QImage>
#include <QList>

namespace quendral {

// Burns black-outs into a page image. Black-outs are filled without anti-aliasing and snapped
// outward to whole pixels: every pixel that the box, inflated by two pixels on each side and
// turned about its own centre, touches at all becomes black. The turned box is clipped by the
// image only afterwards, so a box at the edge keeps its centre and covers what it should.
class PageCompositor {
public:
    static constexpr double inflation = 2.0;

    // The page drawn on opaque white, as RGB888, with the black-outs burnt in; angles in
    // radians, a positive angle turning clockwise on the image, missing angles counting as 0.
    // Throws ExportException for a black-out whose position or angle is not a finite number.
    // Taking the page by value lets an opaque page that is not shared become the result.
    static QImage composite(QImage page, const QList<PageRect> &rects, const QList<double> &angles);

    // Blackens one black-out on an RGB888 image.
    static void burnIn(QImage &image, const PageRect &rect, double angle);
};

} // namespace quendral
