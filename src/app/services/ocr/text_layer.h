#pragma once

#include "services/ocr/ocr_result.h"
#include "services/page_rect.h"

#include <QList>
#include <QString>

namespace quendral {

// A word of a PDF's own text layer, boxed in the pixels of the page's image.
struct TextLayerWord {
    QString text;
    PageRect rect;
};

// Whether the text layer holds what OCR read as `word` at the word's place: one layer word of
// that text over it, the layer words whose middles lie in it run together ("Khand,Gomti" of
// "Khand," and "Gomti"), or the part of a longer layer word that stands where the word stands.
// Case, marks and the glyphs OCR takes for one another (O and 0, l, I and 1) do not count, and an
// accented letter may be read as one or two others; every other letter and digit does, so a
// layer of misread words (a scan's own OCR) confirms no word read otherwise. An empty layer
// confirms nothing.
bool textLayerConfirms(const OcrElement &word, const QList<TextLayerWord> &layer);

} // namespace quendral
