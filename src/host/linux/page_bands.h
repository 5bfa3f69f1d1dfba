#pragma once

#include <QImage>
#include <QList>
#include <QPoint>

#include <atomic>

namespace quendral {

// A page's pixels cut into bands of whole text lines, so that several recognisers can read one
// page side by side. The cuts run along the rows of paper between lines (a speck of dust may lie
// on one), slanted as the page's lines are, and every pixel of the page lies in exactly one band.
//
// Only a page of lines that run across it is cut, and only between two such lines. Read whole
// are: pages with too few lines, or no rows of paper between them; pages with columns side by
// side, forms, tables and cards (three lines one after another with a gap wider than the line is
// tall, or columns of paper down through most lines), whose lines the recogniser finds from the
// whole page; text set sideways;
// pictures and headings taller than 250 rows; and lines shorter than 12 rows (small text on a
// screen).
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
    // none when the page is read whole (see above). `pixels`: 8-bit grey or RGB, dark ink on
    // light paper.
    static QList<Band> cut(const QImage &pixels, int parts, int minimumLines = 3);

    // Off for measuring the program as it ran before forms were read whole; on by default.
    static std::atomic<bool> readFormsWhole;
};

} // namespace quendral
