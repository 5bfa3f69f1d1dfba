#pragma once

#include "detection/context_filters.h"
#include "detection/ocr_page.h"

#include <QList>
#include <QRegularExpression>

namespace quendral {

// The words of the city, state and ZIP lines that finish the streets the pattern takes
// ("123 Main St" over "Oakland CA 94610"): the rest of the street's own column after it, or the
// words of the column just under it, when they are one to three capitalised words, a state and a
// ZIP and nothing else. Positions in ocr.words(), each once, in the order found. A city line
// without a street above it is left to the patterns.
QList<int> cityLineWordsAfterStreets(const OcrPage &ocr, const QRegularExpression &street, const ContextFilter &filter);

// Whether a text is a city, a state and a ZIP alone, the comma after the city optional.
bool isCityStateZipLine(const QString &text);

} // namespace quendral
