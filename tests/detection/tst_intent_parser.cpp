/*
 * Feeds chat messages to parseRedactionIntent and compares the answers as text, so that one table
 * row fixes action, target, type, label flag and page together. The expected side is built by
 * intent and exact, the actual side by parsed, and both go through RedactionIntent::toString,
 * whose format has a test of its own. Many rows pin down which rule wins or which step comes
 * first, so a reordered parser fails here even if each rule still works. The last table holds very
 * long or odd input, for which the parse has to end with a defined answer.
 */
#include "tst_intent_parser.h"

#include "detection/intent_parser.h"

#include <QTest>

#include <limits>

using namespace quendral;

namespace {

// A missing intent becomes the word none, which cannot be confused with an intent because the text
// form begins with its type name.
QString parsed(const QString &message)
{
    const std::optional<RedactionIntent> intent = parseRedactionIntent(message);
    return intent ? intent->toString() : QStringLiteral("none");
}

// The text form of the expected intent, so a table row states every field at once.
QString intent(const char *action, const QString &target, const char *type = nullptr, bool label = false,
               std::optional<qint64> page = std::nullopt)
{
    // Redact is the default, so the two comparisons below need to name only the other actions.
    RedactionAction a = RedactionAction::redact;
    if (qstrcmp(action, "reveal") == 0)
        a = RedactionAction::reveal;
    else if (qstrcmp(action, "review") == 0)
        a = RedactionAction::review;
    return RedactionIntent(a, target, type ? std::optional<QString>(QString::fromLatin1(type)) : std::nullopt, label,
                           page)
        .toString();
}

// Exact text has neither a type nor the label flag, so only the page can vary.
QString exact(const char *action, const QString &target, std::optional<qint64> page = std::nullopt)
{
    return intent(action, target, nullptr, false, page);
}

const QString none = QStringLiteral("none");

} // namespace

void IntentParserTest::grammarPatternsAreValid()
{
    const QList<QRegularExpression> patterns = intentGrammarPatterns();
    QCOMPARE(patterns.size(), 8);
    // An invalid QRegularExpression raises no error and simply matches nothing, so a broken
    // pattern would otherwise show only as commands that are not understood.
    for (const QRegularExpression &re : patterns)
        QVERIFY2(re.isValid(), qPrintable(re.errorString() + QStringLiteral(" in ") + re.pattern()));
}

// The text form is checked against literal strings because the other tests compare two results of
// toString: a field left out of it would be missing on both sides and hide a wrong value.
void IntentParserTest::textForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("every field given")
        << RedactionIntent(RedactionAction::reveal, QStringLiteral("John"), QStringLiteral("Name"), true, 2).toString()
        << u"RedactionIntent(RedactionAction.reveal, \"John\", type=Name, label=true, page=2)"_qs;
    // Quotes inside the target are not escaped, so they stand directly beside the enclosing ones.
    QTest::newRow("absent type and page are null")
        << RedactionIntent(RedactionAction::review, QStringLiteral("a \"b\"")).toString()
        << u"RedactionIntent(RedactionAction.review, \"a \"b\"\", type=null, label=false, page=null)"_qs;
}

void IntentParserTest::textForm()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void IntentParserTest::parses_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // Categories
    QTest::newRow("redact all PII") << u"Redact all PII"_qs << intent("redact", "PII", "PII_ALL");
    QTest::newRow("everything is PII_ALL") << u"hide everything"_qs << intent("redact", "everything", "PII_ALL");
    QTest::newRow("two-word PII phrase") << u"remove sensitive data"_qs << intent("redact", "sensitive data", "PII_ALL");
    // The category test has to come before the stop words, which would reject this text because of
    // "but". The whole remainder stays in the target.
    QTest::newRow("category prefix wins over stop words")
        << u"Redact all names but John"_qs << intent("redact", "names but John", "Name");
    QTest::newRow("longest category prefix followed by a space")
        << u"hide ssns of the tenants"_qs << intent("redact", "ssns of the tenants", "SSN");
    // The phrase ssn is followed by a digit and not by a space, so the message falls through to
    // exact text.
    QTest::newRow("category needs a space after the phrase") << u"hide ssn123"_qs << exact("redact", "ssn123");
    // Page 2 is cut from the target but not kept, while exact text such as John keeps its page.
    QTest::newRow("category drops the page") << u"Hide SSNs on page 2"_qs << intent("redact", "SSNs", "SSN");
    QTest::newRow("member IDs is a category before a label")
        << u"Redact member IDs"_qs << intent("redact", "member IDs", "InsuranceID");
    QTest::newRow("reveal a category") << u"show phone numbers"_qs << intent("reveal", "phone numbers", "Phone");

    // Labelled fields
    QTest::newRow("label word of a two-word phrase") << u"Redact policy numbers"_qs << intent("redact", "policy", nullptr, true);
    // Only the word just before "numbers" becomes the label, so "driver's" is dropped.
    QTest::newRow("label word of a three-word phrase")
        << u"black out driver's license numbers"_qs << intent("redact", "license", nullptr, true);
    // The label comes out in lower case, while categories and exact text keep the case of the
    // message.
    QTest::newRow("review a label") << u"check DL number"_qs << intent("review", "dl", nullptr, true);

    // Verbs
    QTest::newRow("unredact is reveal") << u"Unredact John"_qs << exact("reveal", "John");
    QTest::newRow("verb must end at a word boundary") << u"showing John"_qs << none;
    QTest::newRow("look for with two blanks") << u"Look  for Jane"_qs << exact("review", "Jane");
    QTest::newRow("look for with a no-break space") << u"look\u00A0for Jane"_qs << exact("review", "Jane");
    QTest::newRow("black out with a no-break space") << u"black\u00A0out John"_qs << exact("redact", "John");
    QTest::newRow("blackout written as one word") << u"blackout John"_qs << exact("redact", "John");
    QTest::newRow("verbs in capitals") << u"REDACT JOHN"_qs << exact("redact", "JOHN");
    QTest::newRow("no verb") << u"John, please redact"_qs << none;
    QTest::newRow("verb alone") << u"hide"_qs << none;
    QTest::newRow("empty message") << QString() << none;

    // Politeness is no part of the text
    QTest::newRow("please after the text") << u"Redact John Smith please"_qs << exact("redact", "John Smith");
    // The closing thanks must go first, because a page suffix counts only at the end of the text.
    QTest::newRow("thanks after a page") << u"Hide John on page 2, thanks!"_qs << exact("redact", "John", 2);
    // Here "please" reaches the end only after the page has been cut, so courtesies have to be
    // removed after that step too.
    QTest::newRow("please before a page") << u"Hide John please on page 2"_qs << exact("redact", "John", 2);
    QTest::newRow("please before a category") << u"redact please the SSNs"_qs << intent("redact", "SSNs", "SSN");
    QTest::newRow("please alone") << u"Redact please"_qs << none;
    QTest::newRow("please after symbols leaves the symbols") << u"Redact 😀🔒 please"_qs << exact("redact", u"😀🔒"_qs);
    QTest::newRow("quoted please is text") << u"Redact \"please\""_qs << exact("redact", "please");
    QTest::newRow("a word that begins with please") << u"Redact Pleasance"_qs << exact("redact", "Pleasance");
    QTest::newRow("thanks before the verb") << u"thanks, Reveal David Kim"_qs << exact("reveal", "David Kim");
    QTest::newRow("hi before the verb") << u"hi, redact all emails"_qs << intent("redact", "emails", "Email");
    QTest::newRow("please before the verb") << u"please redact John"_qs << exact("redact", "John");
    // Several courtesies and the punctuation between them are removed before the verb is looked
    // for.
    QTest::newRow("greeting and thanks together")
        << u"Hello! Thank you - hide John on page 2"_qs << exact("redact", "John", 2);
    QTest::newRow("courtesy without a verb") << u"thanks, that is all"_qs << none;
    QTest::newRow("courtesy alone") << u"Hi!"_qs << none;
    QTest::newRow("a verb that begins like a greeting") << u"hide Hill"_qs << exact("redact", "Hill");
    // Hiroshi is not cut down to a greeting, so the message does not start with a verb.
    QTest::newRow("a name that begins like a greeting") << u"Hiroshi, redact John"_qs << none;

    // Fillers
    QTest::newRow("fillers removed repeatedly")
        << u"Redact all the instances of the word Smith"_qs << exact("redact", "Smith");
    QTest::newRow("filler word removed from a name") << u"Redact Value Jones"_qs << exact("redact", "Jones");
    // With no blank behind it "all" is not removed as a filler, and it is not accepted as exact
    // text either.
    QTest::newRow("all without a following blank is no filler") << u"Redact all"_qs << none;

    // Pages
    QTest::newRow("page suffix") << u"Hide John on page 2"_qs << exact("redact", "John", 2);
    QTest::newRow("page suffix without on") << u"Hide John page 2"_qs << exact("redact", "John", 2);
    QTest::newRow("p.2") << u"Hide John p.2"_qs << exact("redact", "John", 2);
    QTest::newRow("p2") << u"Hide John P2"_qs << exact("redact", "John", 2);
    QTest::newRow("punctuation after the page") << u"hide John on page 12?!"_qs << exact("redact", "John", 12);
    QTest::newRow("page 0 is not range-checked") << u"Hide John on page 0"_qs << exact("redact", "John", 0);
    // The number does not fit into 64 bits. The suffix is still cut from the text, but the intent
    // has no page.
    QTest::newRow("20-digit page gives no page")
        << u"Hide John on page 99999999999999999999"_qs << exact("redact", "John");
    QTest::newRow("largest 64-bit page") << u"Hide John on page 9223372036854775807"_qs
                                         << exact("redact", "John", std::numeric_limits<qint64>::max());
    // After the verb nothing stands before "page", so the suffix rule does not apply and the words
    // are the target.
    QTest::newRow("suffix needs white space before it") << u"Redact page 3"_qs << exact("redact", "page 3");
    QTest::newRow("quoted text on a page") << u"Redact 'Smith' on page 3"_qs << exact("redact", "Smith", 3);

    // Trailing context
    QTest::newRow("this page is context, not a page") << u"Hide John on this page"_qs << exact("redact", "John");
    // The page is cut first, which brings the context to the end, where it can be cut as well.
    QTest::newRow("page suffix before the context is kept")
        << u"hide John in this document on page 2"_qs << exact("redact", "John", 2);
    // No page is found at the end, and without the context "John on page 2" is left: four words,
    // one over the limit.
    QTest::newRow("page suffix not at the end") << u"hide John on page 2 in this document"_qs << none;
    // The two words "the whole" are more than the context rule allows, so all five words stay and
    // exceed the limit.
    QTest::newRow("context takes one word before the noun") << u"hide John across the whole file"_qs << none;
    // The context is cut only if text stands before it; alone, its three words are within the
    // limit and become the target.
    QTest::newRow("context alone") << u"hide in this document"_qs << exact("redact", "in this document");

    // Exact text
    QTest::newRow("exact text") << u"Redact John Smith"_qs << exact("redact", "John Smith");
    QTest::newRow("stop words reject unquoted text") << u"Redact John but not Mary"_qs << none;
    QTest::newRow("four words are too many") << u"Redact John Adam Smith Jr"_qs << none;
    QTest::newRow("quoted text skips the limits")
        << u"Redact \"John Adam Smith Jr\""_qs << exact("redact", "John Adam Smith Jr");
    QTest::newRow("quotes keep inner white space") << u"hide ' J '"_qs << exact("redact", " J ");
    QTest::newRow("empty quotes") << u"Redact ''"_qs << none;
    // A single mark cannot be both the opening and the closing quote, so it is taken as text.
    QTest::newRow("lone double quote") << u"Redact \""_qs << exact("redact", "\"");
    QTest::newRow("lone apostrophe") << u"Redact '"_qs << exact("redact", "'");
    QTest::newRow("mismatched quotes are text") << u"hide \"John'"_qs << exact("redact", "\"John'");
    // The longest unquoted text that is accepted; the next row has one character more.
    QTest::newRow("40 characters") << u"hide "_qs + QString(40, u'x') << exact("redact", QString(40, u'x'));
    QTest::newRow("41 characters") << u"hide "_qs + QString(41, u'x') << none;
    QTest::newRow("no-break spaces count as word breaks") << u"hide a\u00A0b\u00A0c\u00A0d"_qs << none;
    QTest::newRow("byte order mark trimmed") << u"\uFEFFhide John\uFEFF"_qs << exact("redact", "John");
    // QString::trimmed would remove U+0085 and leave the byte order mark of the row above, so the
    // parser needs its own idea of white space.
    QTest::newRow("next line U+0085 not trimmed") << u"hide John\u0085"_qs << exact("redact", u"John\u0085"_qs);
    QTest::newRow("review exact text") << u"check John Smith"_qs << exact("review", "John Smith");

    // Collisions
    QTest::newRow("collision name") << u"Redact John as suspect"_qs << intent("redact", "John", "COLLISION_RESOLVE");
    // The full stop after the role is dropped, and the page is kept, unlike with a category.
    QTest::newRow("collision keeps the page")
        << u"Redact John Smith as civilians. on page 4"_qs << intent("redact", "John Smith", "COLLISION_RESOLVE", false, 4);
    QTest::newRow("collision only for redact") << u"reveal John as suspect"_qs << exact("reveal", "John as suspect");
    QTest::newRow("collision suffix needs a name") << u"Redact as suspect"_qs << exact("redact", "as suspect");
    // With the quotes gone, only a blank stands before "as", which is no name, so the quoted text
    // is kept with its leading blank.
    QTest::newRow("quoted collision with an empty name")
        << u"Redact \" as arrestee\""_qs << exact("redact", " as arrestee");
}

void IntentParserTest::parses()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(parsed(message), expected);
}

// The sizes are large enough to expose a step that recurses, backtracks or rescans the text for
// each item it removes.
void IntentParserTest::anyTextParses_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("25,000 fillers end")
        << u"hide "_qs + QString(u"the "_qs).repeated(25000) + u"John"_qs << exact("redact", "John");
    QTest::newRow("25,000 greetings end")
        << QString(u"hi, "_qs).repeated(25000) + u"hide John"_qs << exact("redact", "John");
    // The blank at the very end is trimmed, so the last "the" has none behind it and is left as
    // text after 24,999 fillers are gone.
    QTest::newRow("nothing but fillers") << u"hide "_qs + QString(u"the "_qs).repeated(25000) << exact("redact", "the");
    QTest::newRow("100 kB of white space inside")
        << u"hide a"_qs + QString(100000, u' ') + u"p2"_qs << exact("redact", "a", 2);
    // The two letters and the blanks between them make 100,002 characters, far over the limit of
    // 40.
    QTest::newRow("100 kB of no-break space inside")
        << u"hide a"_qs + QString(100000, u'\u00A0') + u"b"_qs << none;
    QTest::newRow("100 kB of words") << u"hide "_qs + QString(u"a "_qs).repeated(50000) + u"on page 2"_qs << none;
    QTest::newRow("100 kB of page digits")
        << u"hide John on page "_qs + QString(100000, u'9') << exact("redact", "John");
    // The outer pair is taken as quotes, which leaves 100,000 - 2 = 99,998 marks, and quoted text
    // has no length limit.
    QTest::newRow("100 kB of quote marks")
        << u"hide "_qs + QString(100000, u'"') << exact("redact", QString(99998, u'"'));
    // QRegularExpression matches nothing in invalid UTF-16; the parse still ends without an intent.
    QTest::newRow("lone surrogate") << u"hide John"_qs + QChar(0xD800) << none;
    // The literal carries its length, so the zero character in the middle does not end the
    // message, and none of the three is trimmed as white space.
    QTest::newRow("control characters") << u"hide \u0001\u0000\u001B"_qs << exact("redact", u"\u0001\u0000\u001B"_qs);
}

void IntentParserTest::anyTextParses()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(parsed(message), expected);
}
