#pragma once

#include "services/page.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace quendral::test {

// A document's pages from what tests keep per page: texts, words, lines and image paths. A
// page past the end of one of them has none of that (an empty text, no words, no image).
inline QList<Page> pagesOf(const QStringList &texts, const QList<QList<OcrElement>> &words = {},
                           const QList<QList<OcrElement>> &lines = {}, const QStringList &imagePaths = {})
{
    const qsizetype count = std::max({texts.size(), words.size(), lines.size(), imagePaths.size()});
    QList<Page> pages;
    for (qsizetype i = 0; i < count; ++i) {
        Page page = Page::loaded(imagePaths.value(i));
        page.text = texts.value(i);
        page.words = words.value(i);
        page.lines = lines.value(i);
        pages.append(std::move(page));
    }
    return pages;
}

// One page read by OCR as `ocr` (text, words and lines), on the image at `imagePath` if given.
inline Page pageOf(const OcrResult &ocr, const QString &imagePath = {})
{
    Page page = Page::loaded(imagePath);
    page.text = ocr.fullText;
    page.words = ocr.words;
    page.lines = ocr.lines;
    return page;
}

} // namespace quendral::test
