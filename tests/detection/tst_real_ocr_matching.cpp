/*
 * Paints a small form into an image, reads it back with Tesseract and checks which recognised
 * words three redaction passes cover. The painter records where each line went, so expected areas
 * come from font metrics and not from the recogniser. The passes share one bridge and one record
 * of matches, and each is judged only by the rectangles it added.
 */
#include "tst_real_ocr_matching.h"

#include "detection/redaction_intent.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/ocr_reply_builder.h"
#include "matching_fixture.h"
#include "services/ocr/vision_ocr_channel.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quendral;

namespace {

// The box spans the advance width and full font height, so it is slightly looser than the ink
// itself.
struct PaintedLine {
    QString text;
    QRectF box;
};

// A 300 dpi form in DejaVu Sans at 12 pt, single-spaced: an address's lines must follow each
// other closely to be read as one block.
QList<PaintedLine> paintForm(QImage &image, const QStringList &lines)
{
    // Nine lines give a height of 780; the last starts at 80 + 8 * 70 = 640, which leaves room
    // below it.
    image = QImage(1700, 150 + 70 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    // 12 pt at 300 dpi is 12 / 72 * 300 = 50 pixels.
    font.setPixelSize(50);
    const QFontMetrics metrics(font);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    QList<PaintedLine> painted;
    int top = 80;
    for (const QString &line : lines) {
        // drawText takes the baseline, so the ascent is added to make top the upper edge of the
        // recorded box.
        painter.drawText(120, top + metrics.ascent(), line);
        painted.append({line, QRectF(120, top, metrics.horizontalAdvance(line), metrics.height())});
        top += 70;
    }
    return painted;
}

// The box of part of a painted line.
QRectF partBox(const PaintedLine &line, const QString &part)
{
    // Must match the font in paintForm, or the measured offsets drift away from the painted text.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(50);
    const QFontMetrics metrics(font);
    // Finds the first occurrence, so the part should be unique within its line.
    const qsizetype at = line.text.indexOf(part);
    Q_ASSERT(at >= 0);
    return QRectF(line.box.left() + metrics.horizontalAdvance(line.text.left(at)), line.box.top(),
                  metrics.horizontalAdvance(part), line.box.height());
}

bool overlapsAny(const QRectF &box, const QList<QRectF> &values)
{
    return std::any_of(values.cbegin(), values.cend(), [&box](const QRectF &v) { return v.intersects(box); });
}

// Every recognised word over a value is covered, and nothing else is.
void verifyCovered(const OcrResult &ocr, const QList<PageRect> &covered, const QList<QRectF> &values,
                   const char *search)
{
    // Without this check a pass that placed nothing would slip through the loop below.
    QVERIFY2(!covered.isEmpty(), search);
    for (const PageRect &r : covered)
        QVERIFY2(overlapsAny(r.toQRectF(), values), qPrintable(QStringLiteral("%1: a cover off the values").arg(search)));
    for (const OcrElement &word : ocr.words) {
        // Touching a value is enough to require a cover, and that cover must equal the word's own
        // rectangle; a larger merged one does not count.
        if (overlapsAny(word.rect.toQRectF(), values))
            QVERIFY2(covered.contains(word.rect),
                     qPrintable(QStringLiteral("%1: a word over a value is not covered").arg(search)));
    }
}

} // namespace

void RealOcrMatchingTest::initTestCase()
{
    useTestPreferences();
    setStyle(RedactionStyle::precision);
}

void RealOcrMatchingTest::formValuesAreCovered()
{
    QImage image;
    // The checks below pick lines by index, so inserting or reordering lines here means updating
    // them.
    const QList<PaintedLine> form = paintForm(image, {
                                                         QStringLiteral("Applicant Record"),
                                                         QStringLiteral("Name: Maria Lopez"),
                                                         QStringLiteral("SSN: 123-45- 6789"),
                                                         QStringLiteral("Account No. 88422190"),
                                                         QStringLiteral("Mailing Address:"),
                                                         QStringLiteral("c/o Jane Roe"),
                                                         QStringLiteral("PO Box 77"),
                                                         QStringLiteral("Springfield, IL 62704"),
                                                         QStringLiteral("Riverside County"),
                                                     });

    TesseractOcrEngine engine;
    if (!engine.init({QStringLiteral("eng")}))
        QFAIL("the English Tesseract data is not installed");
    const OcrResult ocr = VisionOcrChannel::parseReply(buildOcrReply(engine.recognise(image)));

    CopilotBridge bridge(nullptr);
    bridge.setPages({test::pageOf(ocr)});
    MatchedTexts matched;
    // What each pass placed on top of the ones before.
    qsizetype seen = 0;
    // Relies on new rectangles being appended: skipping the first seen entries leaves just those
    // of the latest pass. Call it once after each pass.
    const auto placedNow = [&bridge, &seen] {
        const QList<PageRect> all = rectsOf(bridge.store().detected(0));
        const QList<PageRect> added = all.mid(seen);
        seen = all.size();
        return added;
    };

    const RedactionIntent ssn(RedactionAction::redact, entity_type::ssn, entity_type::ssn);
    bridge._createAdHocRects(ssn, _entityPatterns().value(entity_type::ssn), matched);
    verifyCovered(ocr, placedNow(), {partBox(form[2], QStringLiteral("123-45- 6789"))}, "SSN");

    const RedactionIntent account(RedactionAction::redact, QStringLiteral("account"), std::nullopt, true);
    bridge._createLabelAdHocRects(account, matched);
    verifyCovered(ocr, placedNow(), {partBox(form[3], QStringLiteral("88422190"))},
                  "account");

    const RedactionIntent address(RedactionAction::redact, QStringLiteral("address"), std::nullopt, true);
    bridge._createLabelAdHocRects(address, matched);
    verifyCovered(ocr, placedNow(), {form[5].box, form[6].box, form[7].box}, "address");
}
