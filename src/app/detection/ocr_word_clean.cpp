/*
 * Brings names and OCR words into one comparable form. _cleanOcrWord cuts boundary quotes, folds
 * accents through _stripAccents and a fixed table, lower-cases, and then applies the shared
 * removal patterns. Both functions return new texts and leave their input alone.
 */
#include "detection/ocr_word_clean.h"

#include "detection/ecma_text.h"
#include "detection/matching_patterns.h"
#include "detection/ocr_page.h"

#include <QHash>

namespace quendral {

namespace {

// Built once, on the first call. The values are strings because some letters become two, and the
// keys are single UTF-16 units, which suffices for the letters listed.
const QHash<char16_t, QString> &accentTable()
{
    static const QHash<char16_t, QString> table = [] {
        QHash<char16_t, QString> t;
        const auto add = [&t](QStringView characters, const char *replacement) {
            for (QChar c : characters)
                t.insert(c.unicode(), QString::fromLatin1(replacement));
        };
        add(u"àáâãäå", "a");
        add(u"ÀÁÂÃÄÅ", "A");
        add(u"èéêë", "e");
        add(u"ÈÉÊË", "E");
        add(u"ìíîï", "i");
        add(u"ÌÍÎÏ", "I");
        add(u"òóôõöø", "o");
        add(u"ÒÓÔÕÖØ", "O");
        add(u"ùúûü", "u");
        add(u"ÙÚÛÜ", "U");
        add(u"ýÿ", "y");
        add(u"Ý", "Y");
        add(u"ñ", "n");
        add(u"Ñ", "N");
        add(u"ð", "d");
        add(u"Ð", "D");
        add(u"ç", "c");
        add(u"Ç", "C");
        add(u"þ", "th");
        add(u"Þ", "Th");
        add(u"æ", "ae");
        add(u"Æ", "Ae");
        add(u"ß", "ss");
        return t;
    }();
    return table;
}

bool isBoundaryQuote(QChar c)
{
    return hasHit(matchingPatterns()._boundaryQuotes, QString(c));
}

QString stripChar(QString text, QChar c)
{
    qsizetype begin = 0;
    while (begin < text.size() && text.at(begin) == c)
        ++begin;
    qsizetype end = text.size();
    // Stopping at `begin` keeps the length from going negative: a text made up of `c` alone gives
    // an empty text.
    while (end > begin && text.at(end - 1) == c)
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString _stripAccents(const QString &text)
{
    const QHash<char16_t, QString> &table = accentTable();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Case is kept by separate entries for capitals, so "Þ" gives "Th" here and "th" only
        // after the caller lower-cases it.
        const auto it = table.constFind(c.unicode());
        if (it == table.cend())
            out += c;
        else
            out += *it;
    }
    return out;
}

QString _cleanOcrWord(const QString &text)
{
    const MatchingPatterns &p = matchingPatterns();
    qsizetype begin = 0;
    // The quotes go first, so that a closing quote does not stand between a possessive ending and
    // the end of the word.
    while (begin < text.size() && isBoundaryQuote(text.at(begin)))
        ++begin;
    qsizetype end = text.size();
    while (end > begin && isBoundaryQuote(text.at(end - 1)))
        --end;
    QString word = _stripAccents(text.sliced(begin, end - begin)).toLower();
    word.remove(p.possessive);
    word.remove(p._wordCleanRegex);
    word.remove(p._nonLetterRegex);
    // Hyphens are cut last, because the removals above can bring one to the edge: "(-Núñez-)" is
    // "-nunez-" by now and leaves as "nunez". A word with no letters, such as "2024", comes out
    // empty.
    return ecmaTrimmed(stripChar(word, u'-'));
}

} // namespace quendral
