#pragma once

#include "services/ocr/ocr_result.h"

#include <QImage>
#include <QList>
#include <QString>

namespace quendral {

// How much of a page's ink its recognised words account for: the cheap test of whether OCR
// read the page at all. Ink is every pixel far from the page's own background (its most
// common shade and opacity, so white ink on a transparent ground counts too); long thin
// runs of ink (table rules, underlines) are not text and are left out. Ink
// inside a word's box, grown a little for the glyphs' edges, was read; the rest was not.
struct PageReading {
    int words = 0;
    qint64 samplePixels = 0; // of the reduced image measured
    qint64 readInk = 0;
    qint64 unreadInk = 0;

    // Ink worth a few words lies outside every word (below that, specks and stray marks).
    bool hasUnreadInk() const;
    // OCR found no words on a page that holds ink, or the words cover less than half of it.
    bool foundNoWords() const { return words == 0 && hasUnreadInk(); }
    bool foundFewWords() const { return words > 0 && hasUnreadInk() && unreadInk > readInk; }
};

// words in the pixels of page. Measured at about 150 dpi for a 300-dpi Letter page: blocks of
// pixels averaged, so the thinnest stroke still counts.
PageReading measurePageReading(const QImage &page, const QList<OcrElement> &words);
// Decodes the page image (EXIF orientation applied) and measures it; an image the page image
// reader refuses measures as empty. Blocking: run it in a worker.
PageReading measurePageReading(const QString &imagePath, const QList<OcrElement> &words);

} // namespace quendral
