#pragma once

#include "services/ocr/ocr_result.h"

#include <QImage>
#include <QList>
#include <QString>

namespace quendral {

// How much of a page's writing its recognised words account for: the cheap test of whether OCR
// read the page at all. Ink is every pixel far from the page's own background (its most
// common shade and opacity, so white ink on a transparent ground counts too); of it only what
// looks like writing counts (see writingInk): rules, pictures, charts and drawings hold text
// only where OCR reads it. Writing inside the box of a word read with some confidence, grown a
// little for the glyphs' edges, was read; the rest was not (handwritten values beside printed
// labels, which OCR leaves out or misreads as words it is unsure of, text too faint to read).
struct PageReading {
    int words = 0;
    qint64 samplePixels = 0; // of the reduced image measured
    qint64 readInk = 0;      // pixels of writing inside the words' boxes
    qint64 unreadInk = 0;    // pixels of writing outside every word

    // Writing worth a few words lies outside every word (below that, stray marks).
    bool hasUnreadInk() const;
    // The page holds writing worth a few words, read or not.
    bool holdsWriting() const;
    // OCR found no words on a page that holds writing, or the words cover less than half of it.
    bool foundNoWords() const { return words == 0 && hasUnreadInk(); }
    bool foundFewWords() const { return words > 0 && hasUnreadInk() && unreadInk > readInk; }
    // The words cover most of the page's writing but not all of it.
    bool leftWritingUnread() const { return words > 0 && hasUnreadInk() && !foundFewWords(); }
};

// words in the pixels of page. Measured at about 150 dpi for a 300-dpi Letter page: blocks of
// pixels averaged, so the thinnest stroke still counts.
PageReading measurePageReading(const QImage &page, const QList<OcrElement> &words);
// Measures `decoded`, the page's pixels as its recogniser decoded them, or when that is null
// decodes the page image (EXIF orientation applied); an image the page image reader refuses
// measures as empty. Blocking: run it in a worker.
PageReading measurePageReading(const QString &imagePath, const QList<OcrElement> &words, const QImage &decoded = {});

} // namespace quendral
