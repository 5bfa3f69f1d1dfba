#pragma once

#include "services/ocr/ocr_result.h"
#include "services/ocr/text_layer.h"

#include <QImage>
#include <QList>

namespace quendral {

// Whether OCR confirms the PDF page's own text layer over most of the page: of enough words
// read over layer words, nearly all are what the layer holds there. A scan's misread layer, or a
// layer of text the picture does not show, is confirmed by few of them.
bool ocrConfirmsTextLayer(const QList<OcrElement> &words, const QList<TextLayerWord> &layer);

// `ocr` with the layer's words where the layer is the page's true text (see
// ocrConfirmsTextLayer): a word read over layer words it does not match gives way to them, and
// layer words no word was read over are added, each boxed to the ink of `page` under it so a
// black-out covers the glyphs. Words over no layer word (a picture's text) stay as read. Where
// OCR does not confirm the layer `ocr` comes back as it is.
OcrResult withTextLayerWords(OcrResult ocr, const QList<TextLayerWord> &layer, const QImage &page);

} // namespace quendral
