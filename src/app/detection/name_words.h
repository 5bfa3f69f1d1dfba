#pragma once

#include "services/ocr/ocr_result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendral {

// What both name passes stand on: the forms in which names and OCR words are compared, and the
// two word tests that keep an officer's name readable. The cross-page matching (name_matching)
// and the collision scan (name_collisions) each build on this and neither on the other.

// The words of a name as the name passes compare them with OCR words: accent-free, lower-case,
// split at runs of white space and hyphens, and each piece cleaned like an OCR word (so a
// curly apostrophe or a full stop in a name cannot keep it from matching what the page shows).
// Empty pieces are dropped; pieces shorter than `minLength` too.
QStringList nameWordsOf(const QString &name, int minLength = 1);
// The accent-free, lower-case form of a whole name.
QString lowerNameForm(const QString &name);
// The words' _cleanOcrWord texts, in order.
QStringList cleanedWords(const QList<OcrElement> &words);

// The rank titles that keep an officer's name readable next to it.
const QSet<QString> &officerTitleWords();

// Indexes of the words that spell an exempt full name in two or three consecutive words.
QSet<int> _findRosterProtectedIndices(const QList<OcrElement> &words, const QSet<QString> &exemptLowerNames);
// Whether word `k`, a word shared by a civilian's and an officer's name, stands as the officer's.
bool _hasOfficerContext(const QList<OcrElement> &words, int k, const QSet<QString> &coWordsOfWord,
                        const QSet<QString> &nameWords);
// The same, with the words' _cleanOcrWord texts made once by the caller.
QSet<int> rosterProtectedIndices(const QStringList &cleaned, const QSet<QString> &exemptLowerNames);
bool hasOfficerContext(const QList<OcrElement> &words, const QStringList &cleaned, int k,
                       const QSet<QString> &coWordsOfWord, const QSet<QString> &nameWords);

} // namespace quendral
