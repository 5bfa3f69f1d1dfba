#pragma once

#include "detection/ordered_text_set.h"
#include "services/ocr/ocr_result.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendral {

// Words that never count as name words, and the company endings that keep a name readable.
const QSet<QString> &nameStopWords();
const QSet<QString> &businessSuffixes();

// Equal, or one edit apart with both at least 5 characters long.
bool _singleEditDistanceMatch(const QString &a, const QString &b);
// Whether a cleaned OCR word is a name word, a plural of one, or a hyphenated form of name
// words with at most one OCR error in a part.
bool _matchesConfirmedName(const QString &word, const QSet<QString> &nameWords);
// The word is in the set, or a word of the set is that word with 1 or 2 characters added.
bool _ocrFuzzyContains(const QSet<QString> &words, const QString &word);
// Whether an accent-free lower-case candidate holds every word of some exempt full name,
// allowing for OCR's trailing characters.
bool _isOcrFuzzyExempt(const QString &candidate, const QSet<QString> &exemptLowerNames);
// Whether a company ending follows word `index` within four words on the same row.
bool _isPartOfBusinessEntity(const QList<OcrElement> &words, int index);

// The word sets of the cross-page matching, built from the candidate names and the officers'.
struct NameWordSets {
    QSet<QString> nameWords;
    QSet<QString> officerOnlyWords;
    QSet<QString> collisionWords;
    QHash<QString, QSet<QString>> coWords;
    int adjacentWords = 0; // first names added because they stand next to a name word
};

NameWordSets buildNameWordSets(const QStringList &candidateNames, const QStringList &exemptNames,
                               const QSet<QString> &exemptWords, const QList<QList<OcrElement>> &pageWords);

// The same a page at a time: the adjacent first names are looked for on every page's words.
class NameWordSetsBuilder {
public:
    NameWordSetsBuilder(const QStringList &candidateNames, const QStringList &exemptNames,
                        const QSet<QString> &exemptWords);
    void addPage(const QList<OcrElement> &words);
    // The sets once every page is added; the builder is spent.
    NameWordSets finish();

private:
    QStringList m_exemptNames;
    QSet<QString> m_exemptWords;
    NameWordSets m_sets;
    QSet<QString> m_adjacent;
};

// The positions of the page's words that the name word rule blacks out, in page order.
QList<int> nameWordRuleIndexes(const QList<OcrElement> &words, const QSet<QString> &nameWords,
                               const QSet<QString> &collisionWords, const QHash<QString, QSet<QString>> &coWords,
                               const QSet<QString> &exemptLowerNames);

} // namespace quendral
