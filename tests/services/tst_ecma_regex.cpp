/*
 * Checks that ecmaRegex gives a QRegularExpression that matches the way an ECMAScript pattern
 * would, although Qt's engine is PCRE with other defaults. Each table row gives a pattern, flags,
 * a subject and the first match expected, and one test body runs them all. A separate test covers
 * a pattern that cannot be compiled.
 */
#include "tst_ecma_regex.h"

#include "services/ecma_regex.h"

#include <QTest>

using namespace quendral;

// Lets the flags travel in a QVariant, which the data column and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(quendral::EcmaFlags)

void EcmaRegexTest::matchesAsEcmaScriptDoes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<EcmaFlags>("flags");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected"); // the first match, or a null string for none

    const EcmaFlags none;
    const EcmaFlags i = EcmaFlag::caseInsensitive;
    const EcmaFlags m = EcmaFlag::multiline;
    // In the raw string the escape stays a backslash, a u and four digits, which PCRE does not
    // accept by default, so ecmaRegex has to translate it.
    QTest::newRow("\\u escape becomes a code point") << R"(\u2018\w+\u2019)" << none << u"say ‘hi’"_qs << u"‘hi’"_qs;
    QTest::newRow("\\s covers no-break space") << R"(a\sb)" << none << u"a\u00A0b"_qs << u"a\u00A0b"_qs;
    QTest::newRow("\\s inside a class covers line separator") << R"([\s,]+)" << none << u"x,\u2028 y"_qs << u",\u2028 "_qs;
    QTest::newRow("\\S excludes ideographic space") << R"(\S+)" << none << u"\u3000ab"_qs << u"ab"_qs;
    // The accented letter is no ASCII word character, so there is a boundary right after the f and
    // "caf" matches.
    QTest::newRow("\\b stays ASCII before a letter with accent") << R"(caf\b)" << none << u"café"_qs << u"caf"_qs;
    QTest::newRow("\\w stays ASCII") << R"(^\w+$)" << none << u"é"_qs << QString();
    QTest::newRow("\\d stays ASCII") << R"(\d+)" << none << u"٣12"_qs << u"12"_qs;
    // By default PCRE lets $ match before a final newline as well; here that must give no match.
    QTest::newRow("$ is the end, not before a final newline") << R"(abc$)" << none << u"abc\n"_qs << QString();
    QTest::newRow("$ with multiline stops at a line separator") << R"(c$)" << m << u"abc\u2028x"_qs << u"c"_qs;
    QTest::newRow("^ with multiline starts after a carriage return") << R"(^x)" << m << u"a\rx"_qs << u"x"_qs;
    QTest::newRow("^ without multiline is the start only") << R"(^x)" << none << u"a\nx"_qs << QString();
    QTest::newRow("dot does not cross a line separator") << R"(a.b)" << none << u"a\u2028b"_qs << QString();
    QTest::newRow("[^] matches a newline") << R"(a[^]b)" << none << u"a\nb"_qs << u"a\nb"_qs;
    // An empty class can match no character, so the branch starting with a fails at index 0 and
    // the b at index 1 is found.
    QTest::newRow("[] matches nothing") << R"(a[]|b)" << none << u"ab"_qs << u"b"_qs;
    // PCRE can read "[:" inside a class as the start of a POSIX class name, so the inner bracket
    // must be taken literally.
    QTest::newRow("literal [ inside a class") << R"([[:]+)" << none << u"x[:[y"_qs << u"[:["_qs;
    QTest::newRow("case-insensitive folds accented letters") << R"(zoë)" << i << u"ZOË"_qs << u"ZOË"_qs;
    QTest::newRow("look-behind") << R"((?<=\$)\d+)" << none << u"cost $250"_qs << u"250"_qs;
    // 123 is refused because A stands before it, and starting at 2 leaves only two digits, so the
    // first match is 456.
    QTest::newRow("negative look-behind") << R"((?<![A-Z])\d{3})" << none << u"A123 456"_qs << u"456"_qs;
    QTest::newRow("Unicode letter class") << R"(\p{L}+)" << none << u"123Łódź"_qs << u"Łódź"_qs;
    QTest::newRow("escaped slash") << R"(\d+\/\d+)" << none << u"on 12/31"_qs << u"12/31"_qs;
}

void EcmaRegexTest::matchesAsEcmaScriptDoes()
{
    QFETCH(QString, pattern);
    QFETCH(EcmaFlags, flags);
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    const QRegularExpression re = ecmaRegex(pattern, flags);
    // Validity comes first, since an invalid expression never matches and would pass the rows that
    // expect no match. The message shows the translated pattern.
    QVERIFY2(re.isValid(), qPrintable(re.errorString() + QStringLiteral(" in ") + re.pattern()));
    const QRegularExpressionMatch match = re.match(subject);
    // Null means no match is expected, whereas an empty but non-null text would mean a match of
    // length zero.
    if (expected.isNull())
        QVERIFY2(!match.hasMatch(), qPrintable(QStringLiteral("matched '%1'").arg(match.captured())));
    else
        QCOMPARE(match.captured(), expected);
}

void EcmaRegexTest::invalidPatternIsReported()
{
    // The expected message has to be announced before the call that logs it, and the test fails if
    // it never comes.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("RegexFactory: invalid pattern.*")));
    const QRegularExpression re = ecmaRegex(QStringLiteral("(unclosed"));
    QVERIFY(!re.isValid());
}
