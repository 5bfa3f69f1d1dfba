#pragma once

#include "ocr_page_builder.h"
#include "services/ocr/ocr_result.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Lines separated by "|", 30 pixels apart, one page.
inline OcrPageBuilder namePage(const QString &spec)
{
    OcrPageBuilder page;
    double y = 100;
    for (const QString &text : spec.split(u'|')) {
        page.line(text, y);
        y += 30;
    }
    return page;
}

// The lines of pages separated by "#".
inline QList<QList<quendral::OcrElement>> pageLinesOf(const QString &spec)
{
    QList<QList<quendral::OcrElement>> pages;
    for (const QString &page : spec.split(u'#'))
        pages.append(namePage(page).lines);
    return pages;
}

inline QList<quendral::OcrElement> wordsOf(const QString &spec)
{
    return namePage(spec).words;
}

inline QSet<QString> setOf(const QStringList &words)
{
    return QSet<QString>(words.cbegin(), words.cend());
}

// The texts of the words at the indexes, joined by blanks, for readable comparisons.
inline QString textsAt(const QList<quendral::OcrElement> &words, const QList<int> &indexes)
{
    QStringList texts;
    for (int i : indexes)
        texts.append(words.at(i).text);
    return texts.join(u' ');
}
