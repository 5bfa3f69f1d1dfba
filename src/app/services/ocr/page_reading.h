#pragma once

#include "services/ocr/ocr_result.h"
#include "services/ocr/text_layer.h"

#include <QImage>
#include <QList>
#include <QString>

namespace quendral {

// How much of a page's writing its recognised words account for: the cheap test of whether OCR
// read the page at all. Ink is every pixel far from the page's own background (its most
// common shade and opacity, so white ink on a transparent ground counts too), or where much of
// the page stands out from that (a card photographed on a dark table), from each part's own. Of
// it only what looks like writing counts (see writingLines): rules, pictures, charts and drawings hold text
// only where OCR reads it. A word vouches for the ink inside its box, grown a little for the
// glyphs' edges, when it was read with some confidence and reads as a word or a value (see
// readsAsWordOrValue); a line of writing most of whose ink words vouch for was read whole. The
// rest was not read: handwritten values beside printed labels (OCR leaves them out or misreads
// them as words it is unsure of), text too faint or too small to read, a pattern read as words.
struct PageReading {
    int words = 0;
    qint64 samplePixels = 0; // of the reduced image measured
    qint64 readInk = 0;      // pixels of writing that words vouch for
    qint64 unreadInk = 0;    // pixels of writing that no word vouches for

    // Writing worth a few words lies outside every word (below that, stray marks).
    bool hasUnreadInk() const;
    // The page holds writing worth a few words, read or not.
    bool holdsWriting() const;
    // OCR found no words on a page that holds writing, or words that account for little of it
    // (the page as a whole was not read).
    bool foundNoWords() const { return words == 0 && hasUnreadInk(); }
    bool foundFewWords() const { return words > 0 && hasUnreadInk() && unreadInk > kFewWordsRatio * readInk; }
    // The words account for much of the page's writing, but writing that no word vouches for
    // remains: values filled in by hand beside the printed labels OCR read.
    bool leftWritingUnread() const { return words > 0 && hasUnreadInk() && !foundFewWords(); }

    // Unread writing this many times what was read: the page was not read, not just its values.
    static constexpr qint64 kFewWordsRatio = 3;
};

// words in the pixels of page. Measured at about 150 dpi for a 300-dpi Letter page: blocks of
// pixels averaged, so the thinnest stroke still counts. `textLayer`: the words a PDF page's own
// text layer holds, in the page's pixels (none for an image); a word read that it confirms (see
// textLayerConfirms) vouches for its ink, and what the layer holds but OCR did not read stays
// unread.
PageReading measurePageReading(const QImage &page, const QList<OcrElement> &words,
                               const QList<TextLayerWord> &textLayer = {});
// Measures `decoded`, the page's pixels as its recogniser decoded them, or when that is null
// decodes the page image (EXIF orientation applied); an image the page image reader refuses
// measures as empty. Blocking: run it in a worker.
PageReading measurePageReading(const QString &imagePath, const QList<OcrElement> &words, const QImage &decoded = {},
                               const QList<TextLayerWord> &textLayer = {});

} // namespace quendral
