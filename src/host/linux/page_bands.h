#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <functional>

namespace quendral {

// A page's pixels cut into bands of whole text lines, so that several recognisers can read one
// page side by side. The cuts run along the rows of paper between lines (a speck of dust may lie
// on one), slanted as the page's lines are, and every pixel of the page lies in exactly one band.
//
// A page whose lines all run across it is cut by its rows alone. A page with columns side by
// side, a form's labels and values far apart on a line, or a table's columns is cut only between
// the blocks of text the recogniser finds on the whole page, where every block before the cut
// in its reading order lies above it and every one after below: read band by band, its lines
// come in the order of the whole page. Read whole are: pages with too few lines, or no rows of
// paper between them; pages whose blocks lie side by side from top to bottom (two columns, a
// form whose labels and values the recogniser reads as columns, a table); text set sideways,
// pictures and headings taller than 250 rows; and lines shorter than `shortestLine`.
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

    // The recogniser's blocks of text on the whole page, in its reading order and in the page's
    // pixels; asked for only by a page that is not plain text across.
    using TextBlocks = std::function<QList<QRect>()>;

    // Lines of print at 300 dpi are at least 12 rows tall (4 points): text set sideways, read
    // across, gives shorter runs of ink between its letters. Text on a screen (7 points at 96 dpi),
    // which the recogniser reads enlarged band by band, is 7 rows tall; only the recogniser's
    // blocks then tell where it may be cut.
    static constexpr int printedShortestLine = 12;
    static constexpr int screenShortestLine = 7;

    // Up to `parts` bands of about equal ink, each holding at least `minimumLines` lines of text;
    // none when the page cannot be cut so. Without `blocks` only pages of lines across are cut.
    // `pixels`: 8-bit grey or RGB, dark ink on light paper.
    static QList<Band> cut(const QImage &pixels, int parts, int minimumLines = 3, const TextBlocks &blocks = {},
                           int shortestLine = printedShortestLine);

    // Off for measuring the program as it ran before pages that are not plain text across were
    // cut; on by default.
    static std::atomic<bool> cutBetweenBlocks;
};

} // namespace quendral
