/*
 * Copies a page's OCR words and lines, settles their cross-references once, and answers layout
 * questions from the result. The constructor clears the line indexes and spans that do not hold
 * and fills the per-line word lists that the column functions read. Both column functions part a
 * line by one shared gap test, one giving character offsets and the other word positions. The free
 * functions are stateless helpers for boxes, text and regular expressions.
 */
#include "ocr_page.h"

#include "detection/ecma_text.h"
#include "detection/matching_patterns.h"

#include <algorithm>

namespace quendral {

OcrPage::OcrPage(const QList<OcrElement> &words, const QList<OcrElement> &lines) : m_words(words), m_lines(lines)
{
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        OcrElement &word = m_words[i];
        if (word.lineIndex && !hasLine(*word.lineIndex))
            word.lineIndex.reset();
        // A word without a line gets the length -1, so even a span of 0 to 0 fails the test below.
        // A word that keeps its span therefore has a valid line too.
        const qsizetype lineLength = word.lineIndex ? m_lines.at(*word.lineIndex).text.size() : -1;
        const bool spanFits = word.charStart && word.charEnd && *word.charStart >= 0 && *word.charStart <= *word.charEnd
                              && *word.charEnd <= lineLength;
        if (!spanFits) {
            word.charStart.reset();
            word.charEnd.reset();
        }
        // Words are visited in page order, so each line's list is increasing; the column functions
        // compare neighbours and rely on that.
        if (word.lineIndex)
            m_wordsByLine[*word.lineIndex].append(int(i));
    }
}

QString OcrPage::context(int line) const
{
    // `line` itself must exist, as it is read unchecked below. A missing neighbour gives an empty
    // text but its blank stays, so the first line's context begins with a blank.
    const QString previous = hasLine(line - 1) ? m_lines.at(line - 1).text : QString();
    const QString next = hasLine(line + 1) ? m_lines.at(line + 1).text : QString();
    return previous + u' ' + m_lines.at(line).text + u' ' + next;
}

namespace {
// Two words further apart than this many word heights stand in two columns of a form.
constexpr double kColumnGap = 2.0;

bool standsInNextColumn(const OcrElement &previous, const OcrElement &word)
{
    // The taller word sets the scale: with heights 10 and 12 the gap must exceed 24. Two words of
    // height 0 stay in one column.
    const double height = std::max(previous.rect.height(), word.rect.height());
    return height > 0 && word.rect.left - previous.rect.right > kColumnGap * height;
}
} // namespace

QList<qsizetype> OcrPage::columnStarts(int line) const
{
    QList<qsizetype> starts;
    const QList<int> words = wordsOfLine(line);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const OcrElement &previous = m_words.at(words.at(i - 1));
        const OcrElement &word = m_words.at(words.at(i));
        // The offsets must rise strictly from above 0, so a word whose span starts at or before
        // the last one opens no column. A word without a span is passed over both as the word and
        // as its right neighbour's predecessor.
        if (!hasSpan(previous) || !hasSpan(word) || *word.charStart <= (starts.isEmpty() ? 0 : starts.back()))
            continue;
        if (standsInNextColumn(previous, word))
            starts.append(*word.charStart);
    }
    return starts;
}

QList<QList<int>> OcrPage::columnsOfLine(int line) const
{
    QList<QList<int>> columns;
    for (int w : wordsOfLine(line)) {
        // Needs no spans, so a line can part here at a word that columnStarts has to skip.
        if (columns.isEmpty() || standsInNextColumn(m_words.at(columns.back().back()), m_words.at(w)))
            columns.append(QList<int>{});
        columns.back().append(w);
    }
    return columns;
}

PageRect boxOfWords(const OcrPage &ocr, const QList<int> &words)
{
    // The union starts from a real box, since starting from an empty one would pull the result
    // towards 0,0. `words` must not be empty.
    PageRect box = ocr.words().at(words.front()).rect;
    for (int w : words) {
        const PageRect &r = ocr.words().at(w).rect;
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    }
    return box;
}

QString textOfWords(const OcrPage &ocr, const QList<int> &words)
{
    QStringList texts;
    for (int w : words)
        texts.append(ecmaTrimmed(ocr.words().at(w).text));
    return texts.join(u' ');
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

bool containsAsciiDigit(QStringView text)
{
    for (QChar c : text) {
        if (isAsciiDigit(c))
            return true;
    }
    return false;
}

int countAsciiDigits(QStringView text)
{
    int digits = 0;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            ++digits;
    }
    return digits;
}

QStringView ecmaTrimmedStart(QStringView text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isEcmaWhiteSpace(text.at(begin).unicode()))
        ++begin;
    // The result is a view into the caller's text and must not outlive it.
    return text.sliced(begin);
}

QStringView ecmaTrimmedEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isEcmaWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.first(end);
}

void forEachHit(const QRegularExpression &pattern, const QString &text,
                const std::function<void(const QRegularExpressionMatch &)> &onHit)
{
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext())
        onHit(it.next());
}

bool hasHit(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

int countHits(const QRegularExpression &pattern, const QString &text)
{
    int hits = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++hits;
    }
    return hits;
}

QStringList splitOnSpaceAndHyphen(const QString &text)
{
    // Empty pieces are kept: a text that starts with a separator, such as "-Smith", gives an empty
    // first piece.
    return text.split(matchingPatterns().spaceOrHyphenRun);
}

} // namespace quendral
