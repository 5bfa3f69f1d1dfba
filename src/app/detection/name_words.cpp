/*
 * Brings names and OCR words into one comparable form and uses it to tell an officer's mention
 * from a civilian's. Names are split into cleaned lower-case words, while a page is cleaned word
 * for word so that positions still point into the page. On that list one search marks the full
 * exempt names, and another judges a single shared word by its neighbours. The underscored forms
 * clean the page themselves; the others take a list already cleaned.
 */
#include "detection/name_words.h"

#include "detection/ocr_page.h"
#include "detection/ocr_word_clean.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quendral {

// Both sides of a name comparison must go through this, or "José" and "jose" would differ.
QString lowerNameForm(const QString &name)
{
    return _stripAccents(name).toLower();
}

// Splits before cleaning, so a double surname gives two words. The length is measured after
// cleaning: "José M. Garcia-Lopez" with 3 gives "jose", "garcia" and "lopez". Repeated words are
// kept.
QStringList nameWordsOf(const QString &name, int minLength)
{
    QStringList words;
    for (const QString &piece : splitOnSpaceAndHyphen(lowerNameForm(name))) {
        const QString word = _cleanOcrWord(piece);
        if (!word.isEmpty() && word.size() >= minLength)
            words.append(word);
    }
    return words;
}

// A word that cleans to nothing keeps its place as an empty entry; dropping it would shift every
// later index.
QStringList cleanedWords(const QList<OcrElement> &words)
{
    QStringList cleaned;
    cleaned.reserve(words.size());
    for (const OcrElement &w : words)
        cleaned.append(_cleanOcrWord(w.text));
    return cleaned;
}

const QSet<QString> &officerTitleWords()
{
    static const QSet<QString> words{
        u"deputy"_s,  u"sergeant"_s,   u"detective"_s, u"corporal"_s,  u"officer"_s,  u"captain"_s,
        u"lieutenant"_s, u"chief"_s,   u"commander"_s, u"inspector"_s, u"trooper"_s,  u"marshal"_s,
    };
    return words;
}

QSet<int> _findRosterProtectedIndices(const QList<OcrElement> &words, const QSet<QString> &exemptLowerNames)
{
    if (exemptLowerNames.isEmpty())
        return {};
    return rosterProtectedIndices(cleanedWords(words), exemptLowerNames);
}

// Tries each run of two and of three words against the exempt names. A longer name is not found
// whole.
QSet<int> rosterProtectedIndices(const QStringList &cleaned, const QSet<QString> &exemptLowerNames)
{
    QSet<int> protectedIndexes;
    if (exemptLowerNames.isEmpty())
        return protectedIndexes;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        for (qsizetype m : {2, 3}) {
            if (i + m > cleaned.size())
                break;
            // Empty entries are left out of the joined text but protected with the rest: "mark",
            // "", "daley" matches "mark daley" and marks all three positions.
            QStringList parts;
            for (qsizetype j = i; j < i + m; ++j) {
                if (!cleaned[j].isEmpty())
                    parts.append(cleaned[j]);
            }
            if (exemptLowerNames.contains(parts.join(u' '))) {
                for (qsizetype j = i; j < i + m; ++j)
                    protectedIndexes.insert(int(j));
            }
        }
    }
    return protectedIndexes;
}

bool _hasOfficerContext(const QList<OcrElement> &words, int k, const QSet<QString> &coWordsOfWord,
                        const QSet<QString> &nameWords)
{
    return hasOfficerContext(words, cleanedWords(words), k, coWordsOfWord, nameWords);
}

bool hasOfficerContext(const QList<OcrElement> &words, const QStringList &cleaned, int k,
                       const QSet<QString> &coWordsOfWord, const QSet<QString> &nameWords)
{
    const qsizetype n = std::min(words.size(), cleaned.size());
    const auto exists = [n](qsizetype i) { return i >= 0 && i < n; };
    const auto cleanAt = [&cleaned](qsizetype i) { return cleaned.at(i); };

    // A civilian's name word right next to it makes it the civilian's name.
    for (qsizetype i : {qsizetype(k) - 1, qsizetype(k) + 1}) {
        if (!exists(i))
            continue;
        const QString c = cleanAt(i);
        if (c.size() >= 3 && nameWords.contains(c))
            return false;
        const QString &text = words.at(i).text;
        // A double surname is one word on the page but separate name words in the set, so its
        // pieces are looked up too.
        if (text.contains(u'-')) {
            for (const QString &piece : splitOnSpaceAndHyphen(lowerNameForm(text))) {
                if (piece.size() >= 3 && nameWords.contains(piece))
                    return false;
            }
        }
    }
    // A title counts only this close, up to three words before or two after: in "Detective R. J.
    // Smith" it stands at k - 3.
    for (qsizetype i : {qsizetype(k) - 1, qsizetype(k) - 2, qsizetype(k) - 3, qsizetype(k) + 1, qsizetype(k) + 2}) {
        if (!exists(i))
            continue;
        const QString c = cleanAt(i);
        if (c.isEmpty())
            continue;
        if (coWordsOfWord.contains(c) || officerTitleWords().contains(c))
            return true;
    }
    // Further out, up to 15 words either way, only the officer's own other names count, since a
    // title there may belong to someone else.
    for (qsizetype i = qsizetype(k) - 15; i <= qsizetype(k) + 15; ++i) {
        if (!exists(i) || (i >= qsizetype(k) - 3 && i <= qsizetype(k) + 2))
            continue;
        const QString c = cleanAt(i);
        if (!c.isEmpty() && coWordsOfWord.contains(c))
            return true;
    }
    // With no sign of the officer the word is treated as the civilian's, and nameWordRuleIndexes
    // takes it.
    return false;
}

} // namespace quendral
