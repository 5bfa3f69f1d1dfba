#pragma once

#include "services/page_rect.h"
#include "services/redaction.h"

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

    // The page drawn on opaque white, as RGB888, with the active black-outs burnt in; a
    // positive angle turns clockwise on the image. Throws ExportException for an active
    // black-out whose position or angle is not a finite number (numbered from 1 in the list).
    // Taking the page by value lets an opaque page that is not shared become the result.
    static QImage composite(QImage page, const QList<Redaction> &redactions);

    // Blackens one black-out on an RGB888 image.
    static void burnIn(QImage &image, const PageRect &rect, double angle);
};

} // namespace quendral
