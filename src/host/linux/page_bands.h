#pragma once

#include <QImage>
#include <QList>
#include <QPoint>

namespace quendral {

// A page's pixels cut into bands of whole text lines, so that several recognisers can read one
// page side by side. The cuts run along the rows of paper between lines (a speck of dust may lie
// on one), slanted as the page's lines are, and every pixel of the page lies in exactly one band.
class PageBands {
public:
    struct Band {
        // The band's rows, with the paper's colour above and below its cuts (pixels of the rows
        // that belong to the bands next to it) and a margin of paper at its top and bottom, so that
        // the recogniser reads its first and last lines as it reads them on the whole page.
        QImage pixels;
        // Where the band's pixel (0, 0) lies on the page.
        QPoint offset;
    };

    // Up to `parts` bands of about equal ink, each holding at least `minimumLines` lines of text;
    // none when the page cannot be cut so (too few lines, no blank rows between them, text set
    // sideways). `pixels`: 8-bit grey or RGB, dark ink on light paper.
    static QList<Band> cut(const QImage &pixels, int parts, int minimumLines = 3);
};

} // namespace quendral
