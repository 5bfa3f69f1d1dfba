#pragma once

#include "services/ocr/ocr_result.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace quendral {

// One page's OCR words and lines as the detection passes read them. The OCR's indexes are
// checked once here: a line index that names no line is dropped, and so is a character span
// that does not lie within its line's text, so no pass indexes past a list or a text.
class OcrPage {
public:
    OcrPage(const QList<OcrElement> &words, const QList<OcrElement> &lines);

    const QList<OcrElement> &words() const { return m_words; }
    const QList<OcrElement> &lines() const { return m_lines; }
    // Positions in words() of the words of line `line`, in word order.
    QList<int> wordsOfLine(int line) const { return m_wordsByLine.value(line); }
    bool hasLine(int line) const { return line >= 0 && line < m_lines.size(); }

    // The previous line's text, a blank, the line's text, a blank and the next line's text.
    QString context(int line) const;
    // Where the words of a line part into the columns of a form: the span start of every word
    // that stands more than two word heights right of the word before it, in increasing order.
    QList<qsizetype> columnStarts(int line) const;
    // The line's words (positions in words()) parted into those columns by the same gap, each
    // column's words in word order.
    QList<QList<int>> columnsOfLine(int line) const;

private:
    QList<OcrElement> m_words;
    QList<OcrElement> m_lines;
    QHash<int, QList<int>> m_wordsByLine;
};

// The box around some of a page's words (positions in ocr.words(), at least one), and their
// texts trimmed and joined by blanks.
PageRect boxOfWords(const OcrPage &ocr, const QList<int> &words);
QString textOfWords(const OcrPage &ocr, const QList<int> &words);

// A word's span when it has a valid one.
inline bool hasSpan(const OcrElement &word)
{
    return word.charStart.has_value() && word.charEnd.has_value();
}

bool containsAsciiDigit(QStringView text);
int countAsciiDigits(QStringView text);
bool isAsciiDigit(QChar c);
QStringView ecmaTrimmedStart(QStringView text);
QStringView ecmaTrimmedEnd(QStringView text);

// Calls `onHit` for every non-overlapping hit, left to right.
void forEachHit(const QRegularExpression &pattern, const QString &text,
                const std::function<void(const QRegularExpressionMatch &)> &onHit);
bool hasHit(const QRegularExpression &pattern, const QString &text);
int countHits(const QRegularExpression &pattern, const QString &text);

// String.prototype.split(/[\s-]+/) of the text.
QStringList splitOnSpaceAndHyphen(const QString &text);

} // namespace quendral
