#pragma once

#include "services/ocr/ocr_result.h"
#include "services/page_rect.h"

#include <QList>
#include <QSet>

namespace quendral {

// How many mentions a page's black-outs of one kind make, so a reply counts people and values,
// not the words the OCR split them into: words blacked out one after the other on one line
// ("Richard M. Daley", "(312) 555-0148") are one mention; a black-out that covers no word of the
// page counts on its own.
int mentionCount(const QList<OcrElement> &words, const QSet<PageRect> &rects);

} // namespace quendral
