/*
 * Exports a small form lying at each quarter turn and counts the ink of its sensitive values that
 * can still be seen. The form is drawn through a turned painter, whose transform also gives the
 * page rectangle of each word to check. The page before and the page after are then compared pixel
 * by pixel inside those rectangles, so both images have to share size, resolution and origin. A
 * PDF page and a JPEG scan reach that common grid in different ways.
 */
#include "tst_export_turned_pages.h"

#include "export_fixture.h"
#include "real_export_rig.h"

#include <QPainter>
#include <QPdfWriter>

using namespace extest;

namespace {

// `value` has to stand word for word inside `line`, because its position is looked up there.
struct Value {
    QString line;
    QString value;
};

const QList<Value> kValues{
    {QStringLiteral("Patient: Maria Lopez"), QStringLiteral("Maria Lopez")},
    {QStringLiteral("Email: maria.lopez@example.com"), QStringLiteral("maria.lopez@example.com")},
    {QStringLiteral("SSN: 123-45-6789"), QStringLiteral("123-45-6789")},
    {QStringLiteral("Phone: (312) 555-0148"), QStringLiteral("(312) 555-0148")},
};

// Draws the form upright at the painter's origin; gives each value's rectangle (word by word) as
// the painter's transform puts it.
QList<QRectF> drawForm(QPainter &painter, const QFontMetricsF &metrics)
{
    QList<QRectF> boxes;
    painter.drawText(QPointF(0, 0), QStringLiteral("Clinic intake form"));
    double y = 130;
    for (const Value &v : kValues) {
        painter.drawText(QPointF(0, y), v.line);
        qsizetype at = v.line.indexOf(v.value);
        for (const QString &word : v.value.split(QLatin1Char(' '))) {
            // The search goes on from the end of the word before: in "Patient: Maria Lopez" Maria
            // is found at 9, so Lopez is looked for from 14 and found at 15.
            at = v.line.indexOf(word, at);
            // drawText() puts the baseline at y, so the box starts one ascent higher. The metrics
            // have to belong to the device painted on, or the boxes drift away from the words.
            const QRectF box(metrics.horizontalAdvance(v.line.left(at)), y - metrics.ascent(), metrics.horizontalAdvance(word),
                             metrics.height());
            boxes.append(painter.transform().mapRect(box));
            at += word.size();
        }
        y += 130;
    }
    return boxes;
}

QFont formFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels gives the same 50 device pixels on both inputs: 12 points at the PDF's 300
    // dpi, 18 points at the scan's 200 dpi.
    font.setPixelSize(50);
    return font;
}

// Turns the painter about `centre` by `angle`, then moves the origin to the form's first line.
void turnAbout(QPainter &painter, QPointF centre, int angle)
{
    // The last shift acts first on what is drawn. Without a turn, the PDF form's origin lands at
    // 1275 - 700 = 575 and 1650 - 300 = 1350.
    painter.translate(centre);
    painter.rotate(angle);
    painter.translate(-700, -300);
}

// The pixels of the source's ink inside the boxes that are not black in the export.
int survivors(const QImage &source, const QImage &out, const QList<QRectF> &boxes, QStringList &missing)
{
    int count = 0;
    for (const QRectF &box : boxes) {
        const QRect area = box.toAlignedRect().adjusted(-4, -4, 4, 4) & source.rect();
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(source.pixel(x, y)) < 120) {
                    ++ink;
                    // A glyph's edge pixel of grey 80 in both images is counted; one that went
                    // from 80 to 0 is not.
                    if (qGray(out.pixel(x, y)) >= 50)
                        ++count;
                }
        // A box that missed its text would have no survivors and pass, so too little ink is
        // reported as an error of its own.
        if (ink < 100)
            missing << QStringLiteral("no ink drawn at %1,%2").arg(area.x()).arg(area.y());
    }
    return count;
}

} // namespace

void ExportTurnedPagesTest::initTestCase()
{
    // A failure here makes Qt Test skip the other tests of the class.
    QVERIFY2(englishTesseractInstalled(), "the English Tesseract data is not installed");
}

void ExportTurnedPagesTest::valuesOnTurnedPagesBlackedOut_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<int>("angle");
    for (const int angle : {0, 90, 180, 270}) {
        QTest::addRow("JPEG without EXIF turned %d degrees", angle) << false << angle;
        QTest::addRow("PDF page with its content turned %d degrees", angle) << true << angle;
    }
}

void ExportTurnedPagesTest::valuesOnTurnedPagesBlackedOut()
{
    QFETCH(bool, pdf);
    QFETCH(int, angle);
    RealRig rig;
    const QFont font = formFont();
    QString input;
    QImage source;
    QList<QRectF> boxes;
    if (pdf) {
        input = rig.dir.filePath(QStringLiteral("form.pdf"));
        QPdfWriter writer(input);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter painter(&writer);
        painter.setFont(font);
        // The middle of a Letter page at 300 dpi, which is 2550 by 3300 pixels.
        turnAbout(painter, QPointF(1275, 1650), angle);
        boxes = drawForm(painter, QFontMetricsF(font, &writer));
        // Ending the painter completes the PDF, which has to happen before Poppler loads it.
        painter.end();
        std::unique_ptr<Poppler::Document> original = Poppler::Document::load(input);
        QVERIFY(original);
        source = render(*original, 0, 300);
    } else {
        // A scan at 200 dpi, stored as it lay on the glass; Qt writes no orientation tag.
        const QSize size = angle % 180 == 0 ? QSize(1700, 2200) : QSize(2200, 1700);
        source = QImage(size, QImage::Format_RGB32);
        source.fill(Qt::white);
        QPainter painter(&source);
        painter.setFont(font);
        painter.setPen(Qt::black);
        turnAbout(painter, QPointF(size.width() / 2.0, size.height() / 2.0), angle);
        boxes = drawForm(painter, QFontMetricsF(font));
        painter.end();
        input = rig.dir.filePath(QStringLiteral("scan.jpg"));
        QVERIFY(source.save(input, "JPEG", 92));
        // Read back from the file, so that the ink is judged with the losses JPEG brought in.
        source = QImage(input).convertToFormat(QImage::Format_RGB32);
    }

    const QString pdfPath = rig.run(input);
    QVERIFY2(!pdfPath.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    std::unique_ptr<Poppler::Document> exported = Poppler::Document::load(pdfPath);
    QVERIFY(exported);
    QImage out;
    if (pdf) {
        out = render(*exported, 0, 300);
    } else {
        // The image is fitted to the Letter page and centred: render it one pixel to a pixel.
        const QSizeF page = exported->page(0)->pageSizeF();
        // Points per image pixel. For 1700 by 2200 pixels on a page of 612 by 792 points both
        // ratios are 0.36, so the page is rendered at 72 / 0.36 = 200 dpi and the offsets are 0.
        const double scale = std::min(page.width() / source.width(), page.height() / source.height());
        const QImage whole = render(*exported, 0, 72 / scale);
        const QPointF offset((page.width() - source.width() * scale) / 2 / scale,
                             (page.height() - source.height() * scale) / 2 / scale);
        out = whole.copy(QRect(offset.toPoint(), source.size()));
    }
    QCOMPARE(out.size(), source.size());
    QStringList missing;
    const int left = survivors(source, out, boxes, missing);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(';'))));
    QVERIFY2(left == 0, qPrintable(QStringLiteral("%1 ink pixels of the values readable in the export").arg(left)));
}
