/*
 * Feeds hand-built lines of recognised words to buildOcrReply and checks the reply map it returns.
 * Each data row pairs its input with the expected full text, word spans and line boxes; the test
 * flattens the reply's nested maps into those same list shapes, so a mismatch shows as plain
 * numbers. No OCR engine runs.
 */
#include "tst_ocr_reply_builder.h"

#include "host/ocr_reply_builder.h"

#include <QTest>

using namespace quendral;

using Lines = QList<RecognisedLine>;
using Spans = QList<QList<int>>;    // per word: lineIndex, charStart, charEnd
using Boxes = QList<QList<double>>; // per line: x, y, width, height

Q_DECLARE_METATYPE(Lines)

namespace {
// The default unit box at the origin lets rows about text leave geometry out: their line box is 0,
// 0, 1, 1.
RecognisedWord at(const QString &text, float x = 0, float y = 0, float width = 1, float height = 1)
{
    return {text, x, y, width, height};
}
} // namespace

void OcrReplyBuilderTest::buildsSpansTextAndBoxes_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("fullText");
    QTest::addColumn<Spans>("spans");
    QTest::addColumn<Boxes>("boxes");

    QTest::newRow("repeated word is searched from the previous end")
        << Lines{{"a b a", {at("a", 0), at("b", 2), at("a", 4)}}} << "a b a"
        << Spans{{0, 0, 1}, {0, 2, 3}, {0, 4, 5}} << Boxes{{0, 0, 5, 1}};
    // "ab" ends at 2 and "zz" is not found, so its span is 2 to 2 + 2 = 4, though those characters
    // are " c".
    QTest::newRow("word not in its line starts at the previous end")
        << Lines{{"ab cd", {at("ab"), at("zz")}}} << "ab cd" << Spans{{0, 0, 2}, {0, 2, 4}} << Boxes{{0, 0, 1, 1}};
    QTest::newRow("empty first line adds no leading line feed")
        << Lines{{"", {}}, {"B", {at("B")}}} << "B" << Spans{{1, 0, 1}} << Boxes{{0, 0, 0, 0}, {0, 0, 1, 1}};
    // Spans count from the start of their own line, not of the full text: "B" is at 0 here, not at
    // 2.
    QTest::newRow("lines are joined by one line feed")
        << Lines{{"A", {at("A")}}, {"B", {at("B")}}} << "A\nB" << Spans{{0, 0, 1}, {1, 0, 1}}
        << Boxes{{0, 0, 1, 1}, {0, 0, 1, 1}};
    QTest::newRow("line without words has a zero box, next line keeps counting")
        << Lines{{"X", {}}, {"C", {at("C", 3, 4, 5, 6)}}} << "X\nC" << Spans{{1, 0, 1}}
        << Boxes{{0, 0, 0, 0}, {3, 4, 5, 6}};
    QTest::newRow("non-BMP character counts two units")
        << Lines{{u"\U0001F600 b"_qs, {at(u"\U0001F600"_qs), at("b")}}} << u"\U0001F600 b"_qs
        << Spans{{0, 0, 2}, {0, 3, 4}} << Boxes{{0, 0, 1, 1}};
    // Right edge max(40, 60) and bottom max(25, 28), less the corner 10, 18, give 50 by 10.
    QTest::newRow("line box is the union of its word boxes")
        << Lines{{"ab cd", {at("ab", 10, 20, 30, 5), at("cd", 50, 18, 10, 10)}}} << "ab cd"
        << Spans{{0, 0, 2}, {0, 3, 5}} << Boxes{{10, 18, 50, 10}};
    // 2^24 + 1 is not a float: a union summed in doubles would be 1 wide.
    QTest::newRow("far edges are summed in single precision")
        << Lines{{"w", {at("w", 16777216.0f, 0, 1, 1)}}} << "w" << Spans{{0, 0, 1}} << Boxes{{16777216.0, 0, 0, 1}};
}

void OcrReplyBuilderTest::buildsSpansTextAndBoxes()
{
    QFETCH(Lines, lines);
    QFETCH(QString, fullText);
    QFETCH(Spans, spans);
    QFETCH(Boxes, boxes);

    const QVariantMap reply = buildOcrReply(lines);
    // A QVariantMap lists its keys sorted, so the expected names must stay in alphabetical order.
    QCOMPARE(reply.keys(), (QStringList{"fullText", "lines", "words"})); // never a textAngle
    QCOMPARE(reply.value("fullText").toString(), fullText);

    Spans gotSpans;
    for (const QVariant &w : reply.value("words").toList()) {
        const QVariantMap map = w.toMap();
        QCOMPARE(map.value("lineIndex").typeId(), QMetaType::Int);
        QCOMPARE(map.value("x").typeId(), QMetaType::Double);
        QVERIFY(!map.contains("angle"));
        gotSpans << QList<int>{map.value("lineIndex").toInt(), map.value("charStart").toInt(), map.value("charEnd").toInt()};
    }
    QCOMPARE(gotSpans, spans);

    Boxes gotBoxes;
    for (const QVariant &l : reply.value("lines").toList()) {
        const QVariantMap map = l.toMap();
        QCOMPARE(map.keys(), (QStringList{"height", "text", "width", "x", "y"}));
        gotBoxes << QList<double>{map.value("x").toDouble(), map.value("y").toDouble(), map.value("width").toDouble(),
                                  map.value("height").toDouble()};
    }
    QCOMPARE(gotBoxes, boxes);
}
