/*
 * Checks that the text helpers and ecmaRegex agree on what white space is, first by comparing them
 * over single UTF-16 units, then through rows that trim and split sample texts.
 */
#include "tst_ecma_text.h"

#include "services/ecma_regex.h"
#include "services/ecma_text.h"

#include <QTest>

using namespace quendral;

void EcmaTextTest::whiteSpaceIsTheRegexFactorysClass()
{
    const QRegularExpression space = ecmaRegex(QStringLiteral("^\\s$"));
    QVERIFY(space.isValid());
    // The loop stops before the surrogates, 0xD800 to 0xDFFF, because one of them alone is not
    // valid UTF-16 for the regex to match.
    for (char16_t u = 0; u < 0xD800; ++u)
        QVERIFY2(isEcmaWhiteSpace(QChar(u)) == space.match(QString(QChar(u))).hasMatch(), qPrintable(QString::number(u, 16)));
    // After 0xFFFF the 16-bit counter wraps to 0 and ends the loop; a test for u <= 0xFFFF would
    // never end.
    for (char16_t u = 0xE000; u != 0; ++u)
        QVERIFY2(isEcmaWhiteSpace(QChar(u)) == space.match(QString(QChar(u))).hasMatch(), qPrintable(QString::number(u, 16)));
}

void EcmaTextTest::trimAndSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QStringList>("split");

    QTest::newRow("runs of spaces are one separator") << "a  b\tc" << "a  b\tc" << QStringList{"a", "b", "c"};
    // Trimming drops the outer white space, but splitting keeps an empty word at each end, so two
    // words give four parts.
    QTest::newRow("no-break space separates and trims")
        << QString::fromUtf8("\u00A0black\u00A0out ") << "black\u00A0out" << QStringList{"", "black", "out", ""};
    QTest::newRow("BOM is white space, NEL is not")
        << QChar(0xFEFF) + QString::fromUtf8("a\u0085") << QString::fromUtf8("a\u0085") << QStringList{"", "a\u0085"};
    QTest::newRow("the empty text gives one empty word") << "" << "" << QStringList{""};
}

void EcmaTextTest::trimAndSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(QStringList, split);
    QCOMPARE(ecmaTrim(text), trimmed);
    QCOMPARE(ecmaSplitWhitespace(text), split);
}
