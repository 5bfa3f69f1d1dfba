#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quendral {

// A plain text the user named ("Redact David Kim", "Reveal David Kim", "Check David Kim") as
// the words it is matched by. Redact, reveal and the review all match through this, so a word
// one of them takes is a word the others take: each word is cleaned as OCR words are (the
// punctuation OCR leaves around a word, accents, case and a possessive dropped), and filler
// words ("the", "of", …) are left out.
class TextTarget {
public:
    explicit TextTarget(const QString &target);

    bool isEmpty() const { return m_words.isEmpty(); }
    // Cleaned, in the order typed.
    const QStringList &words() const { return m_words; }
    // The same words as the user typed them, for replies.
    const QStringList &typedWords() const { return m_typed; }

    // Whether word i takes part in matching: every word of a one-word target; of a longer
    // one, the words of three letters or more (an initial alone would match every "J").
    bool counts(qsizetype i) const;
    // A cleaned OCR word is the target (one word) or one of its counted words.
    bool matchesExactly(const QString &cleanedWord) const;
    // The fallback where nothing matches exactly: a cleaned word of three letters or more
    // that holds a target word or lies in one ("Smithson" for "Smith").
    bool matchesLoosely(const QString &cleanedWord) const;
    // A text of one or more OCR words (a word's or a line's label) some word of which
    // matches, exactly or loosely.
    bool matchesTextExactly(const QString &text) const;
    bool matchesTextLoosely(const QString &text) const;

    // The last resort, for a line OCR split otherwise: the text holds a target word of three
    // letters or more anywhere.
    bool isCarriedBy(const QString &text) const;

private:
    QStringList m_words;
    QStringList m_typed;
};

// The command's text without the words of politeness at either end ("please", "thanks"):
// "John Smith please" names John Smith. A text in quotes keeps them.
QStringView withoutPoliteness(QStringView text);

// Whether a text holds anything a black-out could cover: a letter or a digit. Symbols and
// emoji alone ("😀🔒", "***") are no text to redact.
bool holdsRedactableText(QStringView text);

} // namespace quendral
