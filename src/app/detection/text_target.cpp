/*
 * Decides whether OCR text names what a user typed, by cutting both sides into cleaned words and
 * comparing those. The target is cut once, at construction, into two parallel lists, cleaned and
 * as typed; the text is cut again at each query. The tests go from strict to loose: equal words,
 * then one word inside the other, then a target word anywhere in the lower-cased text. Two free
 * functions work on raw command text, one stripping politeness from its ends, the other looking
 * for a letter or digit.
 */
#include "detection/text_target.h"

#include "detection/ecma_text.h"
#include "detection/ocr_word_clean.h"
#include "services/ecma_regex.h"

#include <QSet>

#include <algorithm>

namespace quendral {

namespace {

// Looked up with words that are already cleaned, so an entry has to be spelt in cleaned form,
// lower case included, or it would not be found.
const QSet<QString> &fillerWords()
{
    static const QSet<QString> words{
        QStringLiteral("and"),         QStringLiteral("or"),       QStringLiteral("the"),       QStringLiteral("a"),
        QStringLiteral("an"),          QStringLiteral("of"),       QStringLiteral("in"),        QStringLiteral("on"),
        QStringLiteral("at"),          QStringLiteral("to"),       QStringLiteral("for"),       QStringLiteral("by"),
        QStringLiteral("is"),          QStringLiteral("it"),       QStringLiteral("my"),        QStringLiteral("all"),
        QStringLiteral("no"),          QStringLiteral("not"),      QStringLiteral("but"),       QStringLiteral("with"),
        QStringLiteral("from"),        QStringLiteral("this"),     QStringLiteral("that"),      QStringLiteral("are"),
        QStringLiteral("was"),         QStringLiteral("were"),     QStringLiteral("be"),        QStringLiteral("his"),
        QStringLiteral("her"),         QStringLiteral("its"),      QStringLiteral("our"),       QStringLiteral("your"),
        QStringLiteral("their"),       QStringLiteral("document"), QStringLiteral("documents"), QStringLiteral("page"),
        QStringLiteral("pages"),       QStringLiteral("file"),     QStringLiteral("files"),     QStringLiteral("report"),
        QStringLiteral("form"),        QStringLiteral("pdf"),      QStringLiteral("image"),     QStringLiteral("scan"),
        QStringLiteral("data"),        QStringLiteral("info"),     QStringLiteral("pii"),       QStringLiteral("information"),
        QStringLiteral("everything"),  QStringLiteral("sensitive"), QStringLiteral("personal"), QStringLiteral("private"),
        QStringLiteral("here"),        QStringLiteral("entire"),   QStringLiteral("whole"),     QStringLiteral("full"),
    };
    return words;
}

template <typename Matches> bool anyWordOf(const QString &text, Matches matches)
{
    const QStringList pieces = ecmaSplitOnWhiteSpace(text);
    return std::any_of(pieces.cbegin(), pieces.cend(), [&matches](const QString &piece) {
        const QString cleaned = _cleanOcrWord(piece);
        return !cleaned.isEmpty() && matches(cleaned);
    });
}

} // namespace

// "the Smith file" keeps only "smith" and so follows the rules for a one-word target. A target
// made of filler words alone ends up empty and matches nothing.
TextTarget::TextTarget(const QString &target)
{
    for (const QString &piece : ecmaSplitOnWhiteSpace(target)) {
        const QString cleaned = _cleanOcrWord(piece);
        if (!cleaned.isEmpty() && !fillerWords().contains(cleaned)) {
            m_words.append(cleaned);
            m_typed.append(piece);
        }
    }
}

bool TextTarget::counts(qsizetype i) const
{
    return i >= 0 && i < m_words.size() && (m_words.size() == 1 || m_words[i].size() >= 3);
}

// A lone target matches at any length: "Al" finds "al". In "Al Smith" the short word drops out and
// only "smith" can match.
bool TextTarget::matchesExactly(const QString &cleanedWord) const
{
    if (m_words.size() == 1)
        return cleanedWord == m_words.front();
    return cleanedWord.size() >= 3 && m_words.contains(cleanedWord);
}

// A lone target needs four letters: "smith" takes "smithson" and "smi", while "kim" takes nothing.
// Among several words three are enough, so "David Kim" also takes "kimberly".
bool TextTarget::matchesLoosely(const QString &cleanedWord) const
{
    if (cleanedWord.size() < 3)
        return false;
    if (m_words.size() == 1) {
        const QString &target = m_words.front();
        return target.size() >= 4 && (cleanedWord.contains(target) || target.contains(cleanedWord));
    }
    return std::any_of(m_words.cbegin(), m_words.cend(), [&cleanedWord](const QString &target) {
        return target.size() >= 3 && (target.contains(cleanedWord) || cleanedWord.contains(target));
    });
}

bool TextTarget::matchesTextExactly(const QString &text) const
{
    return anyWordOf(text, [this](const QString &cleaned) { return matchesExactly(cleaned); });
}

bool TextTarget::matchesTextLoosely(const QString &text) const
{
    return anyWordOf(text, [this](const QString &cleaned) { return matchesLoosely(cleaned); });
}

// The text is only lower-cased, neither split nor cleaned, so "smith" is found inside
// "JohnSmith,DOB".
bool TextTarget::isCarriedBy(const QString &text) const
{
    const QString lower = text.toLower();
    return std::any_of(m_words.cbegin(), m_words.cend(),
                       [&lower](const QString &word) { return word.size() >= 3 && lower.contains(word); });
}

// Each pass takes at most one word off either end, and the loop stops when a pass takes none.
// "Please, kindly John Smith thanks please" needs two passes, and a third to see that nothing
// changed. The result is a view, so the string behind `text` must outlive it.
QStringView withoutPoliteness(QStringView text)
{
    // The word boundary keeps a name such as "Pleasence" whole.
    static const QRegularExpression leading =
        ecmaRegex(QStringLiteral("^(?:please|pls|plz|kindly)\\b[\\s,.!]*"), EcmaFlag::caseInsensitive);
    static const QRegularExpression trailing = ecmaRegex(
        QStringLiteral("[\\s,]+(?:please|pls|plz|thanks|thank\\s+you|thx)[.!?,;:]*\\s*$"), EcmaFlag::caseInsensitive);
    QStringView rest = ecmaTrimmed(text);
    for (;;) {
        const qsizetype before = rest.size();
        if (const QRegularExpressionMatch m = leading.match(rest); m.hasMatch())
            rest = ecmaTrimmed(rest.sliced(m.capturedEnd()));
        if (const QRegularExpressionMatch m = trailing.match(rest); m.hasMatch())
            rest = ecmaTrimmed(rest.first(m.capturedStart()));
        if (rest.size() == before)
            return rest;
    }
}

bool holdsRedactableText(QStringView text)
{
    // By code point: a letter beyond the first plane is a pair of surrogates.
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.cbegin(), points.cend(), [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); });
}

} // namespace quendral
