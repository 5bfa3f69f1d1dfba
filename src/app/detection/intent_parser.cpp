/*
 * Turns a chat command into an intent by cutting the message down from both ends. Courtesy, verb
 * and fillers come off the front, then a page and a phrase such as "in this document" off the end;
 * what is left is tried as a category, a labelled field and last as exact text. Each step works on
 * what the one before it left, so their order is part of the grammar. The patterns and word tables
 * live in one constant object built on first use, and a message that fits no step gives no intent.
 */
#include "intent_parser.h"

#include "detection/ecma_text.h"
#include "detection/text_target.h"
#include "services/ecma_regex.h"
#include "services/entity_kinds.h"

#include <QHash>
#include <QSet>

#include <utility>
#include <vector>

namespace quendral {

namespace {

// Patterns compile without regard to case, while the phrase tables and stop words are compared by
// plain equality and so need lower-case entries and lower-cased input.
struct IntentGrammar {
    static QRegularExpression make(const char16_t *pattern)
    {
        return ecmaRegex(QString::fromUtf16(pattern), EcmaFlag::caseInsensitive);
    }

    // A greeting, thanks or "please" before the verb, with the punctuation after it.
    QRegularExpression _courtesyPattern = make(
        uR"(^(?:hi|hello|hey|thanks|thank\s+you|thx|cheers|please|pls|plz|kindly|ok|okay)\b[\s,.!;:\-]*)");
    QRegularExpression _redactVerbs = make(uR"(^(?:redact|black\s*out|hide|mask|remove|censor|scrub|block)\b)");
    QRegularExpression _reviewVerbs = make(uR"(^(?:review|verify|check|confirm|inspect|validate|look\s+for)\b)");
    QRegularExpression _revealVerbs = make(uR"(^(?:unredact|reveal|show|unmask|restore|unblock|unhide)\b)");
    QRegularExpression _fillerPattern = make(
        uR"(^(?:the|all|every|any|each|just|only|mentions?\s+of|instances?\s+of|occurrences?\s+of|word|text|string|phrase|term|value|literal)\s+)");
    QRegularExpression _trailingContextPattern = make(
        uR"(\s+(?:in|on|from|across|throughout)\s+(?:this|the|my|our|that|entire|whole|full)\s+(?:document|page|pages|file|pdf|image|photo|scan|report|form)s?[.!?,;:]*\s*$)");
    // Wants white space before it, so a target that is only "page 3" is not cut away; "John on
    // page 3" and "John p.3" both leave "John".
    QRegularExpression pageSuffix = make(uR"(\s+(?:on\s+)?(?:page|p\.?)\s*(\d+)[.!?,;:]*\s*$)");
    QRegularExpression collisionSuffix = make(uR"(\s+as\s+(?:suspect|civilian|arrestee)s?[.!]*\s*$)");

    // Phrase -> type word, in lower case.
    const std::vector<std::pair<QString, QString>> categoryPhrases = [] {
        std::vector<std::pair<QString, QString>> phrases;
        for (const EntityKind &kind : entityKinds()) {
            for (const QString &word : kind.parserWords)
                phrases.emplace_back(word, kind.type);
        }
        // Added after the words of the kinds: the lookup returns the first exact match, so a kind
        // that claims one of these phrases keeps it.
        for (const char *w : {"pii", "personal information", "personally identifiable information",
                              "sensitive information", "sensitive data", "private information", "everything"})
            phrases.emplace_back(QString::fromLatin1(w), entity_type::piiAll);
        return phrases;
    }();

    // Labelled-field phrase -> the label word that becomes the target: the second word of a
    // phrase of three or more words, else the first.
    const QHash<QString, QString> labelPhrases = [] {
        QHash<QString, QString> phrases;
        // Enters the phrase and its plural with the same target: "policy number" and "policy
        // numbers" both give "policy". A phrase added twice keeps the later target.
        const auto add = [&phrases](const QString &singular) {
            const QStringList words = singular.split(u' ');
            const QString target = words.size() >= 3 ? words.at(1) : words.at(0);
            phrases.insert(singular, target);
            phrases.insert(singular + u's', target);
        };
        for (const EntityKind &kind : entityKinds()) {
            for (const QString &phrase : kind.labelPhrases)
                add(phrase);
        }
        // Fields that are no kind of their own: their black-outs count as unclassified.
        for (const char *base : {"policy number", "group number", "reference number", "case number", "member id",
                                 "patient id", "claim number", "invoice number", "order number", "dl number",
                                 "id number", "badge number", "employee id"})
            add(QString::fromLatin1(base));
        return phrases;
    }();

    // Words that show an unquoted text is more than a literal to look for. "hide all but John"
    // loses "all" as a filler, and the "but" left in front makes the parser give up instead of
    // searching for "but John".
    const QSet<QString> exactTextStopWords{
        QStringLiteral("but"),     QStringLiteral("except"),    QStringLiteral("leave"),   QStringLiteral("visible"),
        QStringLiteral("only"),    QStringLiteral("unless"),    QStringLiteral("without"), QStringLiteral("excluding"),
        QStringLiteral("besides"), QStringLiteral("however"),   QStringLiteral("though"),  QStringLiteral("although"),
        QStringLiteral("while"),   QStringLiteral("whereas"),   QStringLiteral("instead"), QStringLiteral("rather"),
        QStringLiteral("ignore"),  QStringLiteral("skip"),      QStringLiteral("keep"),    QStringLiteral("not"),
        QStringLiteral("staff"),   QStringLiteral("all"),
    };
};

const IntentGrammar &grammar()
{
    static const IntentGrammar instance;
    return instance;
}

// Expects lower-case text. An exact phrase wins at once; otherwise the longest phrase that starts
// the text counts, and only with a blank right after it, so "personal information fields" is found
// through "personal information" while a longer word that merely begins with a phrase is not.
std::optional<QString> categoryOf(const QString &lowered)
{
    const IntentGrammar &g = grammar();
    const std::pair<QString, QString> *longestPrefix = nullptr;
    for (const auto &entry : g.categoryPhrases) {
        if (lowered == entry.first)
            return entry.second;
        if (lowered.size() > entry.first.size() && lowered.startsWith(entry.first)
            && lowered.at(entry.first.size()) == u' '
            && (!longestPrefix || entry.first.size() > longestPrefix->first.size()))
            longestPrefix = &entry;
    }
    if (longestPrefix)
        return longestPrefix->second;
    return std::nullopt;
}

// The first words of the text with the white space after each. A filler spans at most two
// words and the white space that follows them, so matching it on this window finds what it
// would find on the whole text, while each match, which checks its whole subject, stays short.
QStringView leadingWords(QStringView text, int words)
{
    qsizetype end = 0;
    for (int w = 0; w < words; ++w) {
        while (end < text.size() && !isEcmaWhiteSpace(text.at(end).unicode()))
            ++end;
        while (end < text.size() && isEcmaWhiteSpace(text.at(end).unicode()))
            ++end;
    }
    return text.first(end);
}

// The size check keeps a single quote mark from being both ends of a pair. Two marks with nothing
// between them do count, and the caller rejects the empty text that remains.
bool isQuotedPair(QStringView text)
{
    if (text.size() < 2)
        return false;
    const QChar first = text.front();
    return (first == u'"' || first == u'\'') && text.back() == first;
}

// The message from its verb on: "thanks, reveal David Kim" is the command "reveal David Kim".
QStringView withoutCourtesy(QStringView text)
{
    const IntentGrammar &g = grammar();
    // Courtesies can follow one another: "hi, please hide John" loses "hi, " in the first round
    // and "please " in the second. Each further round has consumed some text, so the loop ends.
    for (;;) {
        const QRegularExpressionMatch courtesy = g._courtesyPattern.match(leadingWords(text, 2));
        if (!courtesy.hasMatch() || courtesy.capturedEnd() == 0)
            return text;
        text = ecmaTrimmed(text.sliced(courtesy.capturedEnd()));
        // "Thank you - hide John": punctuation standing as a word of its own after it.
        while (!text.isEmpty() && QStringView(u",.!;:-").contains(text.front()))
            text = ecmaTrimmed(text.sliced(1));
    }
}

} // namespace

std::optional<RedactionIntent> parseRedactionIntent(const QString &message)
{
    const IntentGrammar &g = grammar();
    // A view into the message: characters are copied only for lookups and for the intent itself.
    const QStringView text = withoutCourtesy(ecmaTrimmed(QStringView(message)));
    if (text.isEmpty())
        return std::nullopt;

    // The verb lists share no word and each is anchored at the start and closed by a word
    // boundary, so "unhide" is not taken for "hide" and the order of the tries does not change the
    // result.
    RedactionAction action = RedactionAction::redact;
    QRegularExpressionMatch verb = g._redactVerbs.match(text);
    if (!verb.hasMatch()) {
        action = RedactionAction::review;
        verb = g._reviewVerbs.match(text);
    }
    if (!verb.hasMatch()) {
        action = RedactionAction::reveal;
        verb = g._revealVerbs.match(text);
    }
    if (!verb.hasMatch())
        return std::nullopt;
    // "please" and "thanks" are no part of what to black out.
    QStringView rest = withoutPoliteness(text.sliced(verb.capturedEnd()));
    if (rest.isEmpty())
        return std::nullopt;

    // Fillers stack: "all mentions of John" loses "all ", then "mentions of ". A filler must have
    // white space after it, so a target that is just the word "text" survives.
    while (!rest.isEmpty()) {
        const QRegularExpressionMatch filler = g._fillerPattern.match(leadingWords(rest, 2));
        if (!filler.hasMatch())
            break;
        rest = withoutPoliteness(rest.sliced(filler.capturedEnd()));
    }
    if (rest.isEmpty())
        return std::nullopt;

    // The page comes off before the document phrase because both patterns are tied to the end of
    // the text: "John in this document on page 2" must lose its page before "in this document"
    // stands last.
    std::optional<qint64> page;
    const QRegularExpressionMatch pageMatch = g.pageSuffix.match(rest);
    if (pageMatch.hasMatch()) {
        bool ok = false;
        const qint64 number = pageMatch.capturedView(1).toLongLong(&ok);
        if (ok)
            page = number;
        rest = withoutPoliteness(rest.first(pageMatch.capturedStart()));
    }

    const QRegularExpressionMatch context = g._trailingContextPattern.match(rest);
    if (context.hasMatch())
        rest = ecmaTrimmed(rest.first(context.capturedStart()));
    if (rest.isEmpty())
        return std::nullopt;

    // Only the lookups use the lower-case copy; the intent keeps the spelling of the message.
    const QString lowered = rest.toString().toLower();
    if (std::optional<QString> type = categoryOf(lowered))
        return RedactionIntent(action, rest.toString(), std::move(type));

    // The whole remainder must be the phrase: "policy number" is a label here, "policy number 12"
    // goes on to the exact-text rules.
    if (const auto label = g.labelPhrases.constFind(lowered); label != g.labelPhrases.cend())
        return RedactionIntent(action, label.value(), std::nullopt, true);

    // Quotes come off only after the category and label lookups, which therefore miss: a quoted
    // "everything" is the literal word, not all personal data.
    const bool quoted = isQuotedPair(rest);
    if (quoted)
        rest = rest.sliced(1, rest.size() - 2);
    if (rest.isEmpty())
        return std::nullopt;

    // "hide John Doe as suspect" gives the name "John Doe" with the collision type. The suffix has
    // this meaning for redaction alone; with no name before it the text falls through to the rules
    // below.
    if (action == RedactionAction::redact) {
        const QRegularExpressionMatch collision = g.collisionSuffix.match(rest);
        if (collision.hasMatch()) {
            const QStringView name = ecmaTrimmed(rest.first(collision.capturedStart()));
            if (!name.isEmpty())
                return RedactionIntent(action, name.toString(), entity_type::collisionResolve, false, page);
        }
    }

    // Quotes vouch for a literal of any length. Without them, more than 40 UTF-16 units, more than
    // three words or a stop word means a sentence, not a text to find: "John Q Public Jr" has four
    // words and gives no intent.
    if (!quoted) {
        if (rest.size() > 40)
            return std::nullopt;
        const QStringList words = ecmaSplitOnWhiteSpace(rest);
        if (words.size() > 3)
            return std::nullopt;
        for (const QString &word : words) {
            if (g.exactTextStopWords.contains(word.toLower()))
                return std::nullopt;
        }
    }
    return RedactionIntent(action, rest.toString(), std::nullopt, false, page);
}

// The list is written out by hand, so a pattern added to the grammar must be added here too.
QList<QRegularExpression> intentGrammarPatterns()
{
    const IntentGrammar &g = grammar();
    return {g._courtesyPattern, g._redactVerbs,    g._reviewVerbs,    g._revealVerbs,    g._fillerPattern,
            g._trailingContextPattern, g.pageSuffix, g.collisionSuffix};
}

} // namespace quendral
