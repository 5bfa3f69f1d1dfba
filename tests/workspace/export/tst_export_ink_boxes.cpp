#include "tst_export_ink_boxes.h"

#include "export_fixture.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "real_export_rig.h"

#include <QPainter>
#include <QPdfWriter>

using namespace extest;

namespace {

// DejaVu Serif's "7" reaches well past the box Tesseract gives "4417"; the sizes around 10 pt
// are where that shows.
const QString kLine = QStringLiteral("Your account ending 4417 will be charged");
const QString kBefore = QStringLiteral("Your account ending");
const QString kUpToWill = QStringLiteral("Your account ending 4417 ");
constexpr int kLeft = 1100;
const QList<int> kPixelSizes{38, 42, 46, 50};

bool inked(QRgb pixel)
{
    return qGray(pixel) < 140;
}

// The ink between the end of "ending" and the start of "will" on a row, on the input's render.
QRect valueInk(const QImage &page, const QRectF &between)
{
    const QRect area = between.toAlignedRect().intersected(page.rect());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (inked(page.pixel(x, y)))
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

} // namespace

void ExportInkBoxesTest::initTestCase()
{
    TesseractOcrEngine probe;
    if (!probe.init({QStringLiteral("eng")}))
        QFAIL("the English Tesseract data is not installed");
}

// A labelled account number is blacked out to the last pixel of its ink, not to the narrower
// box Tesseract reports.
void ExportInkBoxesTest::accountValueBlackedOutToItsInk()
{
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("card.pdf"));
    QList<QRectF> between; // per line: from the end of "ending" to the start of "will", in 300 dpi pixels
    {
        QPdfWriter writer(input);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter painter(&writer);
        int y = 400;
        for (int size : kPixelSizes) {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPixelSize(size);
            painter.setFont(font);
            const QFontMetricsF metrics(font, &writer);
            painter.drawText(QPointF(kLeft, y), kLine);
            // A few pixels in from either side, so the neighbours' ink stays out.
            const double from = kLeft + metrics.horizontalAdvance(kBefore) + 3;
            const double to = kLeft + metrics.horizontalAdvance(kUpToWill) - 3;
            between.append(QRectF(from, y - metrics.ascent(), to - from, metrics.height()));
            y += 200;
        }
    }
    std::unique_ptr<Poppler::Document> original = Poppler::Document::load(input);
    QVERIFY(original);
    const QImage source = render(*original, 0, 300);

    const QString pdfPath = rig.run(input, {}, QStringLiteral("Redact account numbers"));
    QVERIFY2(!pdfPath.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    std::unique_ptr<Poppler::Document> exported = Poppler::Document::load(pdfPath);
    QVERIFY(exported);
    const QImage out = render(*exported, 0, 300);
    QCOMPARE(out.size(), source.size());

    for (qsizetype l = 0; l < between.size(); ++l) {
        const QRect ink = valueInk(source, between[l]);
        QVERIFY2(ink.width() > 40, qPrintable(QStringLiteral("no ink for 4417 at %1 px").arg(kPixelSizes[l])));
        // A pixel of the value's ink that is not blacked out is one that can still be read.
        int survivors = 0;
        int rightmost = -1;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                if (inked(source.pixel(x, y)) && qGray(out.pixel(x, y)) >= 50) {
                    ++survivors;
                    rightmost = std::max(rightmost, x);
                }
        QVERIFY2(survivors == 0, qPrintable(QStringLiteral("%1 px line: %2 ink pixels of 4417 (x %3 to %4) survive, "
                                                           "the rightmost at x = %5")
                                                .arg(kPixelSizes[l])
                                                .arg(survivors)
                                                .arg(ink.left())
                                                .arg(ink.right())
                                                .arg(rightmost)));
    }
}
