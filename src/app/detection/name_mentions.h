#pragma once

#include "services/ocr/ocr_result.h"
#include "services/page_rect.h"

#include <QList>
#include <QSet>

namespace quendral {

// How many mentions of people a page's name black-outs make, so a reply counts people and not
// their words: words blacked out one after the other on one line ("Richard M. Daley") are one
// mention; a black-out that covers no word of the page counts on its own.
int nameMentionCount(const QList<OcrElement> &words, const QSet<PageRect> &nameRects);

} // namespace quendral
