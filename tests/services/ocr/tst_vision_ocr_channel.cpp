/*
 * Tests how the OCR channel asks its host for text and turns the reply into an OcrResult. The two
 * table tests hand replies straight to parseReply: one compares the result with an expected one,
 * the other wants an OcrReplyError. The remaining tests go through extractText with a FakeOcrHost,
 * whose `answer` function is set before the call and plays the host's part with a success, a null,
 * an error or an unhandled method.
 */
#include "tst_vision_ocr_channel.h"

#include "await.h"
#include "fake_ocr_host.h"
#include "ocr_test_util.h"
#include "services/ocr/ocr_exception.h"
#include "services/ocr/vision_ocr_channel.h"

#include <QLoggingCategory>
#include <QTest>

using namespace quendral;

void VisionOcrChannelTest::readsTheReply_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<OcrResult>("expected");

    QTest::newRow("empty map gives empty result without angle") << QVariant(QVariantMap{}) << OcrResult{};
    QTest::newRow("null fullText and words read as empty")
        << QVariant(QVariantMap{{"fullText", QVariant()}, {"words", QVariant()}, {"lines", QVariant()}}) << OcrResult{};

    // The reply gives x, y, width and height, the result holds left, top, right and bottom: 12, 3,
    // 2, 5 becomes 12, 3, 14, 8, from 12 + 2 and 3 + 5.
    OcrResult integers;
    integers.fullText = "x";
    integers.lines = {element("x", {12, 3, 14, 8})};
    integers.words = {element("x", {12, 3, 14, 8}, 0, 0, 1)};
    // Set outright, because an angle of 0 that was sent must stay distinct from no angle, which
    // the first row expects.
    integers.textAngle = 0.0;
    QTest::newRow("integer numbers are reals, integer textAngle 0 is present")
        << QVariant(QVariantMap{{"fullText", "x"},
                                {"textAngle", 0},
                                {"lines", QVariantList{box("x", 12, 3, 2, 5)}},
                                {"words", QVariantList{word("x", 12, 3, 2, 5, 0, 0, 1)}}})
        << integers;

    OcrResult absent;
    QVariantMap lineWithIndexes = box("ab", 1.5, 2, 3, 4);
    // Indexes belong to words. A line that carries them is still accepted, and the expected line
    // is built without them.
    lineWithIndexes.insert({{"lineIndex", 0}, {"charStart", 0}, {"charEnd", 2}});
    absent.lines = {element("ab", {1.5, 2, 4.5, 6})};
    absent.words = {element("ab", {1.5, 2, 4.5, 6})};
    QTest::newRow("word without indexes keeps them absent, line drops its indexes")
        << QVariant(QVariantMap{{"lines", QVariantList{lineWithIndexes}}, {"words", QVariantList{box("ab", 1.5, 2, 3, 4)}}})
        << absent;

    OcrResult angles;
    QVariantMap turned = box("b", 0, 0, 1, 1);
    // The angle goes into the word alone; the line sends none and must come out with 0 rather than
    // fail.
    turned.insert("angle", 0.5);
    angles.lines = {element("a", {0, 0, 1, 1})};
    angles.words = {element("b", {0, 0, 1, 1})};
    angles.words[0].angle = 0.5;
    QTest::newRow("missing angle gives 0, angle 0.5 is kept")
        << QVariant(QVariantMap{{"lines", QVariantList{box("a", 0, 0, 1, 1)}}, {"words", QVariantList{turned}}})
        << angles;

    // The line "abc" has 3 characters, so spans are held within 0 to 3: 2 to 9 becomes 2 to 3, 7
    // to 8 becomes the empty span 3 to 3, and -2 to 1 becomes 0 to 1.
    OcrResult clamped;
    clamped.lines = {element("abc", {0, 0, 1, 1})};
    clamped.words = {element("c", {0, 0, 1, 1}, 0, 2, 3), element("d", {0, 0, 1, 1}, 0, 3, 3),
                     element("e", {0, 0, 1, 1}, 0, 0, 1)};
    QTest::newRow("span past its line is clamped to the line")
        << QVariant(QVariantMap{{"lines", QVariantList{box("abc", 0, 0, 1, 1)}},
                                {"words", QVariantList{word("c", 0, 0, 1, 1, 0, 2, 9), word("d", 0, 0, 1, 1, 0, 7, 8),
                                                       word("e", 0, 0, 1, 1, 0, -2, 1)}}})
        << clamped;

    // A confidence out of range is limited, not refused: 7 comes out as 1.0, while 0.25 passes
    // unchanged.
    OcrResult sure;
    QVariantMap unsure = box("b", 0, 0, 1, 1);
    unsure.insert("confidence", 0.25);
    QVariantMap over = box("c", 0, 0, 1, 1);
    over.insert("confidence", 7);
    sure.words = {element("b", {0, 0, 1, 1}), element("c", {0, 0, 1, 1})};
    sure.words[0].confidence = 0.25;
    sure.words[1].confidence = 1.0;
    QTest::newRow("a word's confidence is kept, within 0 to 1") << QVariant(QVariantMap{{"words", QVariantList{unsure, over}}})
                                                                << sure;

    // The two orientation rows allow nothing but the flag to differ from a default result, even
    // when an orientation of 180 is sent.
    OcrResult unknownWay;
    unknownWay.orientationKnown = false;
    QTest::newRow("orientationKnown false is carried")
        << QVariant(QVariantMap{{"orientation", 0}, {"orientationKnown", false}}) << unknownWay;
    QTest::newRow("orientationKnown true is carried")
        << QVariant(QVariantMap{{"orientation", 180}, {"orientationKnown", true}}) << OcrResult{};
}

void VisionOcrChannelTest::readsTheReply()
{
    QFETCH(QVariant, reply);
    QFETCH(OcrResult, expected);
    // Both sides go through describe, so a field that describe leaves out would not be compared.
    QCOMPARE(describe(VisionOcrChannel::parseReply(reply)), describe(expected));
}

void VisionOcrChannelTest::rejectsAReplyOfTheWrongShape_data()
{
    QTest::addColumn<QVariant>("reply");

    // Each broken word starts as a well-formed one and has a single thing spoiled, so that the
    // error can come only from that.
    QVariantMap noHeight = word("a", 0, 0, 1, 1);
    noHeight.remove("height");
    QVariantMap nullText = word("a", 0, 0, 1, 1);
    nullText.insert("text", QVariant());
    // With one line, 0 is the only index that names a line; the rows below try 1 and -1. A span
    // out of range is clamped, but a wrong index is an error, as there is no line to clamp to.
    const QVariantList oneLine{box("a", 0, 0, 1, 1)};

    QTest::newRow("word without height") << QVariant(QVariantMap{{"words", QVariantList{noHeight}}});
    QTest::newRow("word with null text") << QVariant(QVariantMap{{"words", QVariantList{nullText}}});
    QTest::newRow("lineIndex names no line")
        << QVariant(QVariantMap{{"lines", oneLine}, {"words", QVariantList{word("a", 0, 0, 1, 1, 1, 0, 1)}}});
    QTest::newRow("negative lineIndex")
        << QVariant(QVariantMap{{"lines", oneLine}, {"words", QVariantList{word("a", 0, 0, 1, 1, -1, 0, 1)}}});
    // 0.0 equals a valid index in value, so the row fails only by its type. Coordinates are looser
    // and take integers as well as reals.
    QVariantMap realIndex = word("a", 0, 0, 1, 1);
    realIndex.insert("lineIndex", 0.0);
    QTest::newRow("lineIndex that is a real") << QVariant(QVariantMap{{"lines", oneLine}, {"words", QVariantList{realIndex}}});
    // QVariant could convert the text "1" to a number, so parseReply has to look at the type and
    // not just try the conversion. The same goes for 3 as fullText and 0 as orientationKnown.
    QTest::newRow("x given as text") << QVariant(QVariantMap{{"lines", QVariantList{QVariantMap{
                                            {"text", "a"}, {"x", "1"}, {"y", 0}, {"width", 1}, {"height", 1}}}}});
    QTest::newRow("element that is not a map") << QVariant(QVariantMap{{"lines", QVariantList{QString("a")}}});
    QTest::newRow("words that are not a list") << QVariant(QVariantMap{{"words", QVariantMap{}}});
    QTest::newRow("fullText that is not a text") << QVariant(QVariantMap{{"fullText", 3}});
    QVariantMap textConfidence = word("a", 0, 0, 1, 1);
    textConfidence.insert("confidence", "high");
    QTest::newRow("confidence that is no number") << QVariant(QVariantMap{{"words", QVariantList{textConfidence}}});
    QTest::newRow("orientationKnown that is a number") << QVariant(QVariantMap{{"orientationKnown", 0}});
    // An empty list is refused although an empty map is a valid, empty result.
    QTest::newRow("reply that is not a map") << QVariant(QVariantList{});
}

void VisionOcrChannelTest::rejectsAReplyOfTheWrongShape()
{
    QFETCH(QVariant, reply);
    // Another type of exception fails the row as well, so shape errors must keep surfacing as
    // OcrReplyError.
    QVERIFY_THROWS_EXCEPTION(OcrReplyError, VisionOcrChannel::parseReply(reply));
}

void VisionOcrChannelTest::sendsThePathAndLogsCounts()
{
    FakeOcrHost host;
    host.answer = [](int, const QString &, const MethodResult &result) {
        result.success(QVariantMap{{"textAngle", 0},
                                   {"lines", QVariantList{box("a", 0, 0, 1, 1)}},
                                   {"words", QVariantList{word("a", 0, 0, 1, 1, 0, 0, 1)}}});
    };
    // Held by pointer so that it can be ended by reset right after the extraction, before the
    // checks.
    auto log = std::make_unique<OcrDebugLog>();
    // Has to be registered before the message is logged, and the test fails if the message never
    // comes. The counts match the one line and one word answered above, and the integer angle 0 is
    // printed as 0.0.
    QTest::ignoreMessage(QtDebugMsg, "Vision OCR: 1 lines, 1 words, textAngle=0.0°.");
    // The temporary channel lives until the end of the full expression, so it outlasts the wait.
    const OcrResult result = test::await(VisionOcrChannel(host.app).extractText("/tmp/a b/page.png"));
    log.reset();

    QCOMPARE(host.calls.size(), 1);
    QCOMPARE(host.calls[0].method, QString("extractText"));
    // The path has to arrive with its space unescaped, and as the only argument.
    QCOMPARE(host.calls[0].arguments, QVariant(QVariantMap{{"imagePath", "/tmp/a b/page.png"}}));
    QCOMPARE(result.words.size(), 1);
}

void VisionOcrChannelTest::nullReplyRaisesOcrException()
{
    FakeOcrHost host;
    // A success that carries no value. It differs from an empty map, which parses to an empty
    // result.
    host.answer = [](int, const QString &, const MethodResult &result) { result.success(QVariant()); };
    try {
        test::await(VisionOcrChannel(host.app).extractText("page.png"));
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        QFAIL("a null reply was taken as a result");
    } catch (const OcrException &e) {
        // message() and what() have to agree, so that a handler knowing only std::exception sees
        // the same text.
        QCOMPARE(e.message(), QString("Vision OCR returned null"));
        QCOMPARE(QString(e.what()), QString("Vision OCR returned null"));
    }
}

void VisionOcrChannelTest::hostErrorsReachTheCallerWithCodeAndMessage()
{
    FakeOcrHost host;
    host.answer = [](int, const QString &, const MethodResult &result) {
        result.error("OCR_ENGINE_UNAVAILABLE", "No OCR language pack is available on this system.");
    };
    try {
        test::await(VisionOcrChannel(host.app).extractText("page.png"));
        QFAIL("an error reply was taken as a result");
    } catch (const MethodChannelError &e) {
        const QString text = QString::fromUtf8(e.what());
        // Code and message must both be in the text, but the wording around them is left free.
        QVERIFY2(text.contains("OCR_ENGINE_UNAVAILABLE") && text.contains("No OCR language pack"), qPrintable(text));
    }

    // The same host now answers differently. A method it does not handle must arrive as the same
    // exception type, told apart by isNotImplemented().
    host.answer = [](int, const QString &, const MethodResult &result) { result.notImplemented(); };
    try {
        test::await(VisionOcrChannel(host.app).extractText("page.png"));
        QFAIL("an unhandled method was taken as a result");
    } catch (const MethodChannelError &e) {
        QVERIFY(e.isNotImplemented());
    }
}
