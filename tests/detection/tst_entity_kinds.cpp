/*
 * Checks the table of entity kinds against itself and against the code that reads it. The first
 * two tests look at the rows alone: fields that must come together, words that must be unique,
 * patterns that must compile, and list places that must run without gaps. The other two send each
 * row's words through the chat parser, the model answer parser, the pattern lookup, the tally and
 * the CSV log, and expect the same kind back. They loop over the table itself, so a new row is
 * covered without a new test.
 */
#include "tst_entity_kinds.h"

#include "detection/copilot_bridge.h"
#include "detection/copilot_intent_service.h"
#include "detection/entity_patterns.h"
#include "detection/intent_parser.h"
#include "services/ecma_regex.h"
#include "services/entity_kinds.h"
#include "services/export/export_service.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace quendral;

namespace {

// A kind without a type word is named by its tally key, so a failure message can still point to
// the row.
QString nameOf(const EntityKind &kind)
{
    return kind.type.isEmpty() ? kind.tallyKey : kind.type;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: this way a
// failure ends the test method itself.
#define KIND_VERIFY(condition, kind, what) \
    QVERIFY2(condition, qPrintable(nameOf(kind) + QStringLiteral(": ") + QStringLiteral(what)))

// Compiles the source with the flags given for that field, and puts the regex error and the source
// in the message. A failure here returns to the caller's loop with the test already marked as
// failed.
void verifyPattern(const EntityKind &kind, const QString &source, EcmaFlags flags)
{
    const QRegularExpression re = ecmaRegex(source, flags);
    QVERIFY2(re.isValid(), qPrintable(nameOf(kind) + QStringLiteral(": ") + re.errorString() + QStringLiteral(" in ") + source));
}

// The command a parsed text stands for: the type word, or "label:" and the label word.
QString meaningOf(const std::optional<RedactionIntent> &intent)
{
    if (!intent)
        return QStringLiteral("(not understood)");
    if (intent->label())
        return QStringLiteral("label:") + intent->target();
    return intent->type().value_or(QStringLiteral("(exact text)"));
}

// Must build its text just as the overload for a parsed command does, since the tests compare the
// two. A kind with both a type word and a label word counts as its type.
QString meaningOf(const EntityKind &kind)
{
    return kind.type.isEmpty() ? QStringLiteral("label:") + kind.labelWord : kind.type;
}

} // namespace

// The sets collect the words seen so far, so the second row with the same word fails. Tally keys
// are left out of this, since several kinds may count under one key.
void EntityKindsTest::everyKindIsComplete()
{
    QSet<QString> types;
    QSet<QString> labelWords;
    for (const EntityKind &kind : entityKinds()) {
        KIND_VERIFY(!kind.type.isEmpty() || !kind.labelWord.isEmpty(), kind, "neither a type word nor a label word");
        KIND_VERIFY(!kind.tallyKey.isEmpty(), kind, "no tally key");
        if (!kind.type.isEmpty()) {
            KIND_VERIFY(!types.contains(kind.type), kind, "type word twice");
            types.insert(kind.type);
            KIND_VERIFY(!kind.pattern.isEmpty(), kind, "a type word without a pattern");
            KIND_VERIFY(!kind.parserWords.isEmpty(), kind, "a type word no chat phrase names");
        } else {
            // A kind known only by its label has nothing to match by pattern, so a pattern, parser
            // word or step on it would have no type to belong to.
            KIND_VERIFY(kind.pattern.isEmpty() && kind.parserWords.isEmpty() && kind.places.step == 0, kind,
                        "typed parts without a type word");
            KIND_VERIFY(!kind.labelPhrases.isEmpty(), kind, "a labelled field no chat phrase asks for");
        }
        if (!kind.labelWord.isEmpty()) {
            KIND_VERIFY(!labelWords.contains(kind.labelWord), kind, "label word twice");
            labelWords.insert(kind.labelWord);
        }
        // For a kind with a type word the label is optional, but phrases that ask for a label need
        // the word to search for.
        KIND_VERIFY(kind.labelPhrases.isEmpty() || !kind.labelWord.isEmpty(), kind, "label phrases without a label word");
        // Both empty or both set passes; one without the other fails.
        KIND_VERIFY(kind.helperType.isEmpty() == kind.helperPattern.isEmpty(), kind, "a helper pattern half given");

        if (!kind.pattern.isEmpty())
            verifyPattern(kind, kind.pattern, kind.patternFlags);
        if (!kind.helperPattern.isEmpty())
            verifyPattern(kind, kind.helperPattern, {});
        if (!kind.rejection.isEmpty())
            verifyPattern(kind, kind.rejection, EcmaFlag::caseInsensitive);
        if (!kind.chatWords.isEmpty())
            verifyPattern(kind, kind.chatWords, EcmaFlag::caseInsensitive);

        // Each text is shown exactly where the kind has a place in its list.
        const EntityKindPlaces &at = kind.places;
        // Place 0 means the kind is not in that list. Step 3 without a progress name fails, and so
        // does a progress name with step 0.
        KIND_VERIFY((at.step > 0) == !kind.progressName.isEmpty(), kind, "progress name and step disagree");
        // This holds one way only: a kind may have a label word and still take no label step.
        KIND_VERIFY(at.labelStep == 0 || !kind.labelWord.isEmpty(), kind, "a label step without a label word");
        KIND_VERIFY((at.summary > 0) == !kind.summaryName.isEmpty(), kind, "summary name and place disagree");
        KIND_VERIFY((at.csv > 0) == !kind.csvLabel.isEmpty(), kind, "CSV label and place disagree");
        KIND_VERIFY((at.suggestion > 0) == !kind.suggestion.isEmpty(), kind, "suggestion and place disagree");
        KIND_VERIFY((at.chat > 0) == !kind.chatWords.isEmpty(), kind, "chat words and place disagree");
    }
}

// Each list must come back in order with places 1, 2, 3 and so on. Places 1, 2, 2 fail at the
// third entry, where 3 is expected; places 1, 3 fail at the second.
void EntityKindsTest::everyListHasOnePlacePerKind()
{
    // Pointers to members let one loop read a different place field of the same struct on each
    // turn.
    for (int EntityKindPlaces::*place : {&EntityKindPlaces::summary, &EntityKindPlaces::csv,
                                          &EntityKindPlaces::suggestion, &EntityKindPlaces::chat}) {
        const QList<const EntityKind *> listed = entityKindsBy(place);
        for (qsizetype i = 0; i < listed.size(); ++i)
            KIND_VERIFY(listed[i]->places.*place == i + 1, *listed[i], "a list place given twice or skipped");
    }
    // "Redact all PII" runs the typed commands first, then the label searches, numbered on.
    const QList<const EntityKind *> typed = entityKindsBy(&EntityKindPlaces::step);
    const QList<const EntityKind *> labelled = entityKindsBy(&EntityKindPlaces::labelStep);
    for (qsizetype i = 0; i < typed.size(); ++i)
        KIND_VERIFY(typed[i]->places.step == i + 1, *typed[i], "a step given twice or skipped");
    // The label steps continue the typed numbering: after ten typed steps the first label step
    // would have to be 11.
    for (qsizetype i = 0; i < labelled.size(); ++i)
        KIND_VERIFY(labelled[i]->places.labelStep == typed.size() + i + 1, *labelled[i],
                    "a label step given twice, skipped or before a typed step");

    // A tally key is one line of each summary, whichever kinds count with it.
    QSet<QString> keys;
    for (const EntityKind &kind : entityKinds())
        keys.insert(kind.tallyKey);
    // The const view keeps the loop from detaching the shared set.
    for (const QString &key : std::as_const(keys)) {
        // Counts the listed kinds that carry this key. Several kinds may share a key, but exactly
        // one of them may hold its place in the list, or the line would appear twice or not at
        // all.
        const auto carries = [&key](int EntityKindPlaces::*place) {
            const QList<const EntityKind *> listed = entityKindsBy(place);
            return std::count_if(listed.cbegin(), listed.cend(), [&key](const EntityKind *k) { return k->tallyKey == key; });
        };
        QVERIFY2(carries(&EntityKindPlaces::summary) == 1, qPrintable(key + QStringLiteral(": not one summary name")));
        QVERIFY2(carries(&EntityKindPlaces::csv) == 1, qPrintable(key + QStringLiteral(": not one CSV label")));
    }
}

// Follows the words a user or the model may give back to the kind they belong to. The comparison
// covers what is redacted, not whether the action was redact or reveal.
void EntityKindsTest::everyKindIsReachable()
{
    for (const EntityKind &kind : entityKinds()) {
        for (const QString &word : kind.parserWords) {
            QCOMPARE(meaningOf(parseRedactionIntent(QStringLiteral("Redact ") + word)), kind.type);
            // The second phrasing changes the verb, adds "all" and puts the word in capitals, so
            // the parser must not depend on one spelling.
            QCOMPARE(meaningOf(parseRedactionIntent(QStringLiteral("reveal all ") + word.toUpper())), kind.type);
        }
        for (const QString &phrase : kind.labelPhrases) {
            const QString field = QStringLiteral("label:") + kind.labelWord;
            QCOMPARE(meaningOf(parseRedactionIntent(QStringLiteral("Redact ") + phrase)), field);
            // The plural with an added s must lead to the same field as the singular.
            QCOMPARE(meaningOf(parseRedactionIntent(QStringLiteral("Redact all ") + phrase + u's')), field);
        }
        if (!kind.suggestion.isEmpty())
            QCOMPARE(meaningOf(parseRedactionIntent(kind.suggestion)), meaningOf(kind));
        // A kind may have no category for the model; the others must survive the trip through the
        // JSON answer.
        if (!kind.modelCategory.isEmpty()) {
            const QString answer = QStringLiteral(R"({"action":"redact","type":"pattern","category":"%1"})")
                                       .arg(kind.modelCategory);
            QCOMPARE(meaningOf(CopilotIntentService::_parseLlmJson(answer)), meaningOf(kind));
        }
        if (!kind.type.isEmpty()) {
            QList<QRegularExpression> patterns = entityPatternsForType(kind.type);
            // The kind's own pattern comes first and a helper pattern, where there is one, second.
            QCOMPARE(patterns.size(), kind.helperPattern.isEmpty() ? 1 : 2);
            // Both sides are taken from the regex factory's output, not from the raw source in the
            // table.
            QCOMPARE(patterns.first().pattern(), ecmaRegex(kind.pattern, kind.patternFlags).pattern());
        }
    }
}

void EntityKindsTest::everyKindIsCountedAndLogged()
{
    for (const EntityKind &kind : entityKinds()) {
        if (!kind.type.isEmpty()) {
            // A typed command carries its type word as both target and type.
            const RedactionIntent typed(RedactionAction::redact, kind.type, kind.type);
            QCOMPARE(CopilotBridge::_tallyCategory(typed), kind.tallyKey);
        }
        if (!kind.labelWord.isEmpty()) {
            // A field command has the label word as its target, no type, and the label flag set.
            const RedactionIntent field(RedactionAction::redact, kind.labelWord, std::nullopt, true);
            QCOMPARE(CopilotBridge::_tallyCategory(field), kind.tallyKey);
        }

        const QList<const EntityKind *> logged = entityKindsBy(&EntityKindPlaces::csv);
        // Looked up by tally key and not by the kind itself, because a kind that shares a key may
        // leave the CSV label to another one.
        const auto labelled = std::find_if(logged.cbegin(), logged.cend(),
                                           [&kind](const EntityKind *k) { return k->tallyKey == kind.tallyKey; });
        // Must come before the checks below, which dereference the iterator.
        QVERIFY(labelled != logged.cend());
        Redaction blackout;
        blackout.rect = PageRect{10, 10, 20, 20};
        blackout.category = kind.tallyKey;
        const RedactionLogPage page{1, 100, 100, {blackout}};
        const QString log = ExportService::generateRedactionLogCsv(QStringLiteral("now"), QStringLiteral("a.pdf"), {page});
        // One blackout must show up twice: in the summary as a count of 1 and as a row of its own.
        // The line breaks in the searched text tie each match to the start of a line.
        QVERIFY2(log.contains(QStringLiteral("\n# ") + (*labelled)->csvLabel + QStringLiteral(": 1\n")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("\n1,") + (*labelled)->csvLabel + QStringLiteral(",")), qPrintable(log));
    }
}
