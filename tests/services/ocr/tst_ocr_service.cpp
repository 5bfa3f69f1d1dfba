/*
 * Tests OcrService at two levels. mergeStamps is called directly with made-up elements, to show
 * how line indexes shift when stamp lines are put after the page's own. extractText runs whole
 * against FakeOcrHost: the first call carries the page and later ones the stamp crops, so the call
 * index tells the answer function which one it is serving.
 */
#include "tst_ocr_service.h"

#include "await.h"
#include "fake_ocr_host.h"
#include "ocr_test_util.h"
#include "services/ocr/ocr_service.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quendral;

namespace {

// Each line i has one word, with lineIndex i and span 0 to 4, the length of "line". The angle is
// set so that a merge that lost it would show.
OcrResult pageOfLines(int count)
{
    OcrResult page;
    page.fullText = "page text";
    page.textAngle = 1.5;
    for (int i = 0; i < count; ++i) {
        page.lines.append(element(QString("line %1").arg(i), {0, double(i), 10, double(i) + 1}));
        page.words.append(element("line", {0, double(i), 4, double(i) + 1}, i, 0, 4));
    }
    return page;
}

// One blue 200 x 60 block on white, enough coloured ink for exactly one stamp crop.
QString writeStampedPage(const QString &path)
{
    QImage page(700, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(100, 100, 200, 60), QColor(30, 60, 200));
    // Ends painting before the image is saved.
    painter.end();
    page.save(path, "PNG");
    return path;
}

} // namespace

void OcrServiceTest::mergesStampElementsAfterThePage()
{
    const OcrResult page = pageOfLines(5);
    StampElements stamps;
    stamps.lines = {element("S1", {1, 1, 2, 2}), element("S2", {3, 3, 4, 4})};
    stamps.words = {element("a", {1, 1, 2, 2}, 0, 0, 1), element("b", {1, 1, 2, 2}, 0, 2, 3),
                    element("c", {3, 3, 4, 4}, 1, 0, 1)};
    // Only the third word is turned, so an angle lost or given to another word shows up.
    stamps.words[2].angle = 0.25;

    const OcrResult merged = OcrService::mergeStamps(page, stamps);
    QCOMPARE(merged.fullText, page.fullText);
    QCOMPARE(merged.textAngle, page.textAngle);
    QCOMPARE(merged.lines.size(), 7);
    QCOMPARE(merged.lines[5].text, QString("S1"));
    QCOMPARE(merged.lines[6].text, QString("S2"));
    QCOMPARE(merged.words.size(), 8);
    QCOMPARE(describe(merged.words[5]), describe(element("a", {1, 1, 2, 2}, 5, 0, 1)));
    QCOMPARE(describe(merged.words[6]), describe(element("b", {1, 1, 2, 2}, 5, 2, 3)));
    QCOMPARE(merged.words[7].lineIndex, std::optional<int>(6));
    QCOMPARE(merged.words[7].angle, 0.25);
    // The page's own words keep their place and their indexes.
    QCOMPARE(describe(merged.words.mid(0, 5)), describe(pageOfLines(5).words));
}

// Without a stamp word the stamp lines are dropped too: the merged page equals the page in every
// described field.
void OcrServiceTest::stampLinesWithoutWordsLeaveThePageAlone()
{
    const OcrResult page = pageOfLines(2);
    StampElements stamps;
    stamps.lines = {element("lonely", {1, 1, 2, 2})};
    QCOMPARE(describe(OcrService::mergeStamps(page, stamps)), describe(page));
}

void OcrServiceTest::appendsStampWordsOfThePage()
{
    const QString path = writeStampedPage(m_dir.filePath("stamped.png"));
    FakeOcrHost host;
    host.answer = [&](int call, const QString &imagePath, const MethodResult &result) {
        if (call == 0) {
            QCOMPARE(imagePath, path);
            result.success(QVariantMap{{"fullText", "Hello"},
                                       {"lines", QVariantList{box("Hello", 5, 5, 50, 10)}},
                                       {"words", QVariantList{word("Hello", 5, 5, 50, 10, 0, 0, 5)}}});
        } else {
            QVERIFY(QFileInfo(imagePath).fileName().startsWith("quendral_stamp_"));
            result.success(QVariantMap{{"lines", QVariantList{box("PAID", 80, 80, 200, 60)}},
                                       {"words", QVariantList{word("PAID", 80, 80, 200, 60, 0, 0, 4)}}});
        }
    };
    // The service is a temporary, but it lives to the end of the full expression and so outlasts
    // the await.
    const OcrResult result = test::await(OcrService(host.app).extractText(path));
    QCOMPARE(host.calls.size(), 2);
    // The stamp adds a line and a word, yet fullText stays the page's own.
    QCOMPARE(result.fullText, QString("Hello"));
    QCOMPARE(result.lines.size(), 2);
    QCOMPARE(result.words.size(), 2);
    // Crop origin (60, 60): the crop box (80, 80, 280, 140) lands at (100, 100, 200, 130).
    QCOMPARE(describe(result.words[1]), describe(element("PAID", {100, 100, 200, 130}, 1, 0, 4)));
}

void OcrServiceTest::failingChannelSkipsTheStampPass()
{
    const QString path = writeStampedPage(m_dir.filePath("failing.png"));
    FakeOcrHost host;
    host.answer = [](int, const QString &, const MethodResult &result) { result.error("OCR_ERROR", "cannot read"); };
    // The host's error comes back out of await as an exception with its code and message intact.
    try {
        test::await(OcrService(host.app).extractText(path));
        QFAIL("the failure did not reach the caller");
    } catch (const MethodChannelError &e) {
        QCOMPARE(e.code(), QString("OCR_ERROR"));
        QCOMPARE(e.message(), QString("cannot read"));
    }
    // One call means the page alone was sent: after a failed page no crop follows, though this
    // page has a stamp to find.
    QCOMPARE(host.calls.size(), 1);
}
