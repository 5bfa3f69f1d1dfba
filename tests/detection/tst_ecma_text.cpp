/*
 * Checks the text helpers that must treat white space as ECMAScript does. One test compares the
 * white space check with the regex factory's \s, character by character; the others run tables of
 * trimming and splitting cases, where each _data slot fills the rows that Qt Test feeds to the
 * slot of the same name.
 */
#include "tst_ecma_text.h"

#include "detection/ecma_text.h"
#include "services/ecma_regex.h"

#include <QTest>

using namespace quendral;

void EcmaTextTest::whiteSpaceIsTheRegexFactorysClass()
{
    // Trimming and word limits must see the same white space as the patterns on the same text.
    const QRegularExpression space = ecmaRegex(QStringLiteral("^\\s$"));
    QVERIFY(space.isValid());
    // The counter is wider than the character type on purpose: a char16_t would wrap from 0xFFFF
    // to 0 and the loop would not end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Half of a surrogate pair is no valid UTF-16 text on its own, so it cannot serve as a
        // subject for the pattern.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text{QChar(char16_t(c))};
        QVERIFY2(isEcmaWhiteSpace(char16_t(c)) == space.match(text).hasMatch(),
                 qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
}

void EcmaTextTest::trimsAsEcmaScriptDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("next line U+0085 is no white space") << u"\u0085a\u0085"_qs << u"\u0085a\u0085"_qs;
    QTest::newRow("byte order mark is white space") << u"\uFEFFa b\uFEFF"_qs << u"a b"_qs;
    QTest::newRow("no-break and ideographic spaces") << u"\u00A0\u3000a\u202F"_qs << u"a"_qs;
    QTest::newRow("line and paragraph separators") << u"\u2028a\u2029"_qs << u"a"_qs;
    // Trimming from both ends must stop when nothing is left.
    QTest::newRow("only white space") << u" \t\n"_qs << QString();
    QTest::newRow("inner white space kept") << u"  a \u00A0 b  "_qs << u"a \u00A0 b"_qs;
}

void EcmaTextTest::trimsAsEcmaScriptDoes()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(ecmaTrimmed(text), trimmed);
    // The view overload is checked on the same row, so the two cannot drift apart.
    QCOMPARE(ecmaTrimmed(QStringView(text)).toString(), trimmed);
}

void EcmaTextTest::splitsAsEcmaScriptDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("runs of mixed white space split once") << u"a \u00A0\tb\u3000c"_qs << QStringList{"a", "b", "c"};
    // Splitting does not trim: the separator at the start leaves an empty part before it, so two
    // words give three parts.
    QTest::newRow("leading white space gives an empty first part") << u" a b"_qs << QStringList{"", "a", "b"};
    QTest::newRow("trailing white space gives an empty last part") << u"a\u2028"_qs << QStringList{"a", ""};
    QTest::newRow("empty text is one empty part") << QString() << QStringList{""};
    QTest::newRow("U+0085 does not split") << u"a\u0085b"_qs << QStringList{u"a\u0085b"_qs};
}

void EcmaTextTest::splitsAsEcmaScriptDoes()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(ecmaSplitOnWhiteSpace(text), parts);
}
