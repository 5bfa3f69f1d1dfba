/*
 * Runs whole exports, from an input file written on the spot to the exported PDF read back through
 * Poppler, and checks the result pixel by pixel. Where an export is expected to hide a value, font
 * metrics give the value's place, inkBox narrows it to the dark pixels of an unredacted picture,
 * and blackShare measures the same rectangle in the export, so both pictures must have the same
 * size. The other tests script the answers to the dialogs, which must be set before the export
 * starts, and check what was asked and whether anything was written.
 */
#include "tst_export_end_to_end.h"

#include "export_fixture.h"
#include "real_export_rig.h"
#include "black_share.h"
#include "fixture_pdf.h"
#include "written_pages.h"
#include "workspace/export/export_texts.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

using namespace extest;
using quendral::test::blackShare;

namespace {

// A line of type and the value in it that must be black in the export. The value has to occur in
// the line word for word, since its boxes are found by searching for it there.
struct Pii {
    int page; // 0-based
    QString line;
    QString value;
    bool isName;
    QList<QRectF> boxes; // each word's, in 300 dpi page pixels, from the font's metrics; filled as drawn
};

const QString kFont = QStringLiteral("DejaVu Sans");
// Set in pixels, not points, so that the type, its metrics and the boxes share the unit of the 300
// dpi page.
constexpr int kPixelSize = 50;
constexpr int kLeft = 200;

// The ink of `value` inside the box its metrics give, in a render of the input: the input's
// word box at 300 dpi.
QRect inkBox(const QImage &page, const QRectF &box)
{
    // Glyphs may reach a little past their metrics, hence the six pixels on each side; the cut to
    // the page keeps pixel() within range.
    const QRect area = box.toAlignedRect().adjusted(-6, -6, 6, 6).intersected(page.rect());
    // Starts null, and uniting with a null rectangle gives the other one, so the first dark pixel
    // sets it. An area without a pixel darker than 140 returns it still null, with width 0.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(page.pixel(x, y)) < 140)
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

// One row of the redaction log. Its page counts from 1, unlike Pii::page, and percent holds left,
// top, width and height as percentages of the page.
struct CsvRow {
    int page = 0;
    QString category;
    QString source;
    QRectF percent;
};

// Passes over everything above the heading that starts with page,category. A row that does not
// split into exactly seven fields is dropped, so a comma inside a field would make the row count
// per page come out short.
QList<CsvRow> readLog(const QString &path)
{
    QList<CsvRow> rows;
    const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool body = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("page,category"))) {
            body = true;
            continue;
        }
        if (!body)
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() != 7)
            continue;
        rows.append({f[0].toInt(), f[1], f[2], QRectF(f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble())});
    }
    return rows;
}

} // namespace

// Qt Test calls this once before the tests, and a failure here keeps them from running: without
// the language data, recognition could not find the values.
void ExportEndToEndTest::initTestCase()
{
    QVERIFY2(englishTesseractInstalled(), "the English Tesseract data is not installed");
}

// Typed values on three pages and one box drawn by hand, checked in the export's pixels, in its
// lack of a text layer, and in the log, whose boxes must lie on black.
void ExportEndToEndTest::letterPdfWithPii()
{
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("statement.pdf"));
    QList<Pii> pii{
        {0, QStringLiteral("Contact: john.smith@example.com"), QStringLiteral("john.smith@example.com"), false, {}},
        {0, QStringLiteral("SSN: 123-45-6789"), QStringLiteral("123-45-6789"), false, {}},
        {1, QStringLiteral("Phone: (312) 555-0148"), QStringLiteral("(312) 555-0148"), false, {}},
        {1, QStringLiteral("Email: jane.doe@example.org"), QStringLiteral("jane.doe@example.org"), false, {}},
        {2, QStringLiteral("Patient: Maria Lopez"), QStringLiteral("Maria Lopez"), true, {}},
        {2, QStringLiteral("SSN: 987-65-4321"), QStringLiteral("987-65-4321"), false, {}},
    };
    const QStringList filler{QStringLiteral("Quarterly account statement"), QStringLiteral("Internal reference only"),
                             QStringLiteral("Thank you for your business")};
    QRectF drawnLine;
    {
        // Writer and painter live in this block so that both are destroyed, the painter first, and
        // the PDF is complete before Poppler loads it.
        QPdfWriter writer(input);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // Painting starts at the inner corner of the margins; with none, painter coordinates are
        // page pixels and can be compared with a 300 dpi render as they are.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter painter(&writer);
        QFont font(kFont);
        font.setPixelSize(kPixelSize);
        painter.setFont(font);
        // Measured for the writer, not the screen, so that widths come out in the units the text
        // is drawn in.
        const QFontMetricsF metrics(font, &writer);
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(kLeft, 300), filler[page]);
            if (page == 1)
                drawnLine = QRectF(kLeft, 300 - metrics.ascent(), metrics.horizontalAdvance(filler[page]), metrics.height());
            int y = 450;
            // Taken by reference, as the boxes appended here are read from the list after the
            // export.
            for (Pii &p : pii) {
                if (p.page != page)
                    continue;
                painter.drawText(QPointF(kLeft, y), p.line);
                // Black-outs cover words, not the spaces between them.
                qsizetype at = p.line.indexOf(p.value);
                // The search begins at the value, so a word in the label cannot match, and moves
                // past each word found. In "Phone: (312) 555-0148" the value starts at 7: "(312)"
                // is found at 7, the search goes on from 12, and "555-0148" is found at 13.
                for (const QString &word : p.value.split(QLatin1Char(' '))) {
                    at = p.line.indexOf(word, at);
                    p.boxes.append(QRectF(kLeft + metrics.horizontalAdvance(p.line.left(at)), y - metrics.ascent(),
                                          metrics.horizontalAdvance(word), metrics.height()));
                    at += word.size();
                }
                y += 150;
            }
        }
    }
    std::unique_ptr<Poppler::Document> original = Poppler::Document::load(input);
    QVERIFY(original);

    const QRect drawn = drawnLine.toAlignedRect().adjusted(-8, -8, 8, 8);
    // The second argument draws a box by hand over the filler line of page 2, index 1, which holds
    // nothing private and so would not be black by detection.
    const QString pdfPath = rig.run(input, [&] {
        rig.workspace->canvasAt(1)->addDrawnRect(PageRect::fromXywh(drawn.x(), drawn.y(), drawn.width(), drawn.height()));
    });
    QVERIFY2(!pdfPath.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    QCOMPARE(rig.workspace->imagePaths().size(), 3);

    std::unique_ptr<Poppler::Document> exported = Poppler::Document::load(pdfPath);
    QVERIFY(exported);
    QCOMPARE(exported->numPages(), 3);
    QList<QImage> pages;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<Poppler::Page> page = exported->page(i);
        // The export must hold its pages as pictures: a text layer would still give away the words
        // under the bars.
        QVERIFY(page->text(QRectF()).trimmed().isEmpty());
        pages.append(render(*exported, i, 300));
        // 8.5 by 11 inches at 300 dpi. Equal sizes let a rectangle found in the input's render be
        // used on the export unchanged.
        QCOMPARE(pages.last().size(), QSize(2550, 3300));
    }

    // The input's pages at 300 dpi, each rendered once.
    QList<QImage> sources;
    for (int i = 0; i < 3; ++i)
        sources.append(render(*original, i, 300));
    for (const Pii &p : std::as_const(pii)) {
        const QImage &source = sources[p.page];
        // The least covered word decides, so a bar over the first name cannot make up for a
        // surname left showing.
        double share = 1;
        for (const QRectF &box : p.boxes) {
            const QRect ink = inkBox(source, box);
            // Guards the measurement itself: a box that missed its word would have little or no
            // ink, and its share would prove nothing.
            QVERIFY2(ink.width() > 20, qPrintable(p.value));
            share = std::min(share, blackShare(pages[p.page], ink));
        }
        QVERIFY2(share >= 0.98, qPrintable(QStringLiteral("%1 on page %2: %3 black").arg(p.value).arg(p.page + 1).arg(share)));
    }
    QVERIFY(blackShare(pages[1], drawn) >= 0.99);
    // The filler of pages 1 and 3 is left as it was.
    QVERIFY(blackShare(pages[0], inkBox(sources[0], QRectF(kLeft, 240, 600, 80))) < 0.6);

    const QList<CsvRow> rows = readLog(export_text::redactionLogPath(pdfPath));
    for (int page = 0; page < 3; ++page) {
        // The log must have one row for each black-out the store holds on the page; the log counts
        // pages from 1, the store from 0.
        const qsizetype onPage = std::count_if(rows.cbegin(), rows.cend(), [page](const CsvRow &r) { return r.page == page + 1; });
        const qsizetype expected = rig.workspace->bridge().store().blackouts(page).size();
        QCOMPARE(onPage, expected);
    }
    int manual = 0;
    for (const CsvRow &row : rows) {
        // One percent of the 2550 by 3300 page is 25.5 pixels across and 33 down, so a row at
        // 10.0, 10.0 starts at pixel 255, 330.
        const QRectF box(row.percent.x() * 25.5, row.percent.y() * 33.0, row.percent.width() * 25.5,
                         row.percent.height() * 33.0);
        // One decimal of a percent is 2.6 pixels across and 3.3 down.
        const QRect inner = box.toAlignedRect().adjusted(4, 4, -4, -4);
        // A box no more than eight pixels wide or high has nothing left after the trim and cannot
        // be measured.
        if (inner.isEmpty())
            continue;
        QVERIFY2(blackShare(pages[row.page - 1], inner) >= 0.99, qPrintable(row.category));
        if (row.source == QLatin1String("Manual box")) {
            ++manual;
            QCOMPARE(row.category, QStringLiteral("Manual"));
            QCOMPARE(row.page, 2);
        }
    }
    // The box drawn by hand must be logged once: neither missing nor split over several rows.
    QCOMPARE(manual, 1);
}

namespace {

// JPEG bytes with an EXIF block whose only entry is the orientation.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The lengths here and below are given outright because the literals contain zero bytes, at
    // which a QByteArray built from the bare literal would end.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0*", 4);
    const auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto be16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    // MM above announces big-endian numbers, which be16 and be32 write. The directory starts at
    // offset 8, counted from MM, right after this header, and has one entry.
    exif += be32(8) + be16(1);
    // Tag 0x0112 is the orientation, type 3 a 16-bit number, count 1. The value field is four
    // bytes wide, so the two-byte value comes first and two zero bytes fill it up.
    exif += be16(0x0112) + be16(3) + be32(1) + be16(orientation) + be16(0);
    exif += be32(0);
    // The length counts its own two bytes but not the marker: the block is 32 bytes long, so 34 is
    // written.
    QByteArray segment = QByteArray("\xFF\xE1", 2) + be16(quint16(exif.size() + 2)) + exif;
    // The segment goes right behind the two-byte start marker, where readers look for EXIF data.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

// A photo stored on its side must be read, redacted and exported upright, with the bar on the
// value as the viewer sees it.
void ExportEndToEndTest::orientationSixJpeg()
{
    RealRig rig;
    // Upright, the page reads normally; it is stored turned a quarter to the left, and the
    // orientation tag says to turn it back.
    QImage upright(1275, 1650, QImage::Format_RGB32);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x) {
            // Paper grain from 232 to 255, well above the 140 below which inkBox counts a pixel as
            // ink.
            const int v = 232 + int(QRandomGenerator::global()->bounded(24));
            upright.setPixel(x, y, qRgb(v, v, v));
        }
    const QString line = QStringLiteral("SSN: 123-45-6789");
    const QString value = QStringLiteral("123-45-6789");
    QRectF box;
    {
        QPainter painter(&upright);
        QFont font(kFont);
        font.setPixelSize(44);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(font);
        painter.drawText(QPointF(150, 400), QStringLiteral("Benefits enrolment form"));
        painter.drawText(QPointF(150, 520), line);
        box = QRectF(150 + metrics.horizontalAdvance(QStringLiteral("SSN: ")), 520 - metrics.ascent(),
                     metrics.horizontalAdvance(value), metrics.height());
    }
    // Turned to 1650 by 1275; orientation 6 tells a reader to turn it a quarter clockwise, which
    // undoes this.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(stored.save(&buffer, "JPG", 92));
    }
    const QString input = rig.dir.filePath(QStringLiteral("form.jpg"));
    writeText(input, withOrientation(jpeg, 6));
    {
        // Checks the fixture first: if the tag were not understood, the size would come back as
        // 1650 by 1275 and the test would not be about orientation at all.
        QImageReader reader(input);
        reader.setAutoTransform(true);
        QCOMPARE(reader.read().size(), upright.size());
    }

    const QString pdfPath = rig.run(input);
    QVERIFY2(!pdfPath.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    std::unique_ptr<Poppler::Document> exported = Poppler::Document::load(pdfPath);
    QVERIFY(exported);
    std::unique_ptr<Poppler::Page> page = exported->page(0);
    // The resolution at which one rendered pixel is one pixel of the photo, whatever size the
    // exported page has. For a page 612 points wide it would be 72 * 1275 / 612 = 150.
    const double dpi = 72.0 * upright.width() / page->pageSizeF().width();
    const QImage out = render(*exported, 0, dpi);
    QCOMPARE(out.size(), upright.size());
    // Measured on the upright picture before JPEG compression, so its artefacts cannot widen the
    // ink.
    const QRect ink = inkBox(upright, box);
    QVERIFY(ink.width() > 20);
    QVERIFY2(blackShare(out, ink) >= 0.98, qPrintable(QString::number(blackShare(out, ink))));
    // The workspace must record the turned size, as boxes measured in the stored one would land
    // elsewhere on the page.
    QCOMPARE(rig.workspace->pages().value(0).pixelSize, upright.size());
}

void ExportEndToEndTest::bilevelScanOfFewKilobytesIsRedacted_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pixelSize"); // of the type: 10 pt at the scan's resolution
    // 10 pt is 10 / 72 inch: 41.7 pixels at 300 dpi, rounded to 42, and 27.8 at 200 dpi, rounded
    // to 28.
    QTest::newRow("300 dpi letter page") << QSize(2550, 3300) << 42;
    QTest::newRow("200 dpi letter page") << QSize(1700, 2200) << 28;
}

// A sharp page in a very small file must go through recognition and redaction like any other; file
// size says nothing about what is on it.
void ExportEndToEndTest::bilevelScanOfFewKilobytesIsRedacted()
{
    QFETCH(QSize, size);
    QFETCH(int, pixelSize);
    // Black type on white, one bit a pixel, as a document scanner writes it.
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    const QString value = QStringLiteral("123-45-6789");
    QRectF box;
    {
        QPainter painter(&drawn);
        QFont font(kFont);
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(font);
        const double left = size.width() / 10.0;
        const double line = pixelSize * 2.0;
        painter.drawText(QPointF(left, size.height() / 10.0), QStringLiteral("Benefits enrolment form"));
        const double y = size.height() / 10.0 + line;
        painter.drawText(QPointF(left, y), QStringLiteral("SSN: ") + value);
        box = QRectF(left + metrics.horizontalAdvance(QStringLiteral("SSN: ")), y - metrics.ascent(),
                     metrics.horizontalAdvance(value), metrics.height());
        painter.drawText(QPointF(left, y + line), QStringLiteral("Please return this form by the end of the month"));
    }
    // Threshold dithering turns each pixel plainly black or white; a diffusing dither would
    // scatter dots around the antialiased edges of the glyphs.
    const QImage scan = drawn.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("scan.png"));
    QVERIFY(scan.save(input));
    // Keeps the fixture true to its purpose: a larger file would no longer test the small-file
    // case.
    QVERIFY2(QFileInfo(input).size() < 50'000, qPrintable(QString::number(QFileInfo(input).size())));

    const QString pdfPath = rig.run(input);
    QVERIFY2(!pdfPath.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    std::unique_ptr<Poppler::Document> exported = Poppler::Document::load(pdfPath);
    QVERIFY(exported);
    std::unique_ptr<Poppler::Page> page = exported->page(0);
    const QImage out = render(*exported, 0, 72.0 * size.width() / page->pageSizeF().width());
    QCOMPARE(out.size(), size);
    const QRect ink = inkBox(drawn, box);
    QVERIFY(ink.width() > 20);
    QVERIFY2(blackShare(out, ink) >= 0.98, qPrintable(QString::number(blackShare(out, ink))));
}

void ExportEndToEndTest::pageWithWritingOcrMissedIsNamedBeforeExport_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<QString>("doubt"); // the line that names the page; empty: nothing asked
    QTest::newRow("form with values written by hand: named")
        << test::handwrittenForm()
        << QStringLiteral("OCR could not read what looks like writing on page 1, such as values filled in by hand.");

    // A photographed card as OCR sees it: shapes and shades, no line of type.
    QImage card(1700, 1100, QImage::Format_RGB32);
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x) {
            // From 230 to 254, so the background is uneven as in a photo and not one flat colour.
            const int v = 230 + int(QRandomGenerator::global()->bounded(25)); // paper grain
            card.setPixel(x, y, qRgb(v, v, v));
        }
    {
        QPainter painter(&card);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 6; ++i) {
            painter.setBrush(QColor(40 + 30 * i, 60, 90));
            painter.drawEllipse(QPointF(250 + 230 * i, 350 + 60 * (i % 3)), 90, 140);
        }
        painter.setBrush(QColor(20, 20, 20));
        // Angles are in sixteenths of a degree: the slice starts at 30 degrees and spans 120.
        painter.drawPie(QRectF(600, 650, 400, 300), 30 * 16, 120 * 16);
    }
    QTest::newRow("picture without writing: not asked") << card << QString();
}

// Writing OCR left unread is named before anything is written; a picture alone is no doubt.
void ExportEndToEndTest::pageWithWritingOcrMissedIsNamedBeforeExport()
{
    QFETCH(QImage, page);
    QFETCH(QString, doubt);
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("page.png"));
    QVERIFY(page.save(input));
    // Declines the first question, so a page in doubt must end the run without an export.
    rig.dialogs->answers = {false};
    rig.run(input);
    const QString text = pageDoubtsText(rig.workspace->pageDoubts());
    if (doubt.isEmpty()) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
        // Other questions may come up for a picture; none of them may be the one about unread
        // pages.
        for (const ExportQuestion &question : std::as_const(rig.dialogs->asked))
            QVERIFY2(question.title != QLatin1String("Pages Not Fully Read"), qPrintable(question.body));
        return;
    }
    QVERIFY2(text.startsWith(doubt), qPrintable(text));
    // The refusal must end the export at once: a second question would mean it had gone on.
    QCOMPARE(rig.dialogs->asked.size(), 1);
    QCOMPARE(rig.dialogs->asked.first().title, QStringLiteral("Pages Not Fully Read"));
    QCOMPARE(rig.dialogs->asked.first().body, text);
    QVERIFY(!rig.workspace->lastExportPath());
}

// Two degrees of damage with different outcomes: a page that yields nothing counts as failed,
// while one that drew something before its error is kept and doubted.
void ExportEndToEndTest::damagedPdfPageIsNoSilentBlankPage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("question");
    QTest::newRow("content that cannot be decoded: a page that failed, no export")
        << QByteArray("this is not flate data at all") << QByteArray("FlateDecode")
        << QStringLiteral("Page 1 could not be drawn: the PDF reports errors in its content.")
        << QStringLiteral("Document Incomplete");
    // The first line fills a black rectangle and is valid; the unknown operators after it raise
    // the error, so the page has something to show.
    QTest::newRow("content broken after a drawing: kept, told, and named before export")
        << QByteArray("0 0 0 rg 72 600 200 50 re f\nzz qq\n") << QByteArray()
        << QStringLiteral("Page 1 has errors in the PDF and may not show everything it holds.")
        << QStringLiteral("Pages Not Fully Read");
}

// The user hears of the damage twice, in a snack and in a question before export, and declining
// the question leaves no export path.
void ExportEndToEndTest::damagedPdfPageIsNoSilentBlankPage()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, filter);
    QFETCH(QString, snack);
    QFETCH(QString, question);
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("damaged.pdf"));
    writeText(input, quendral::test::handWrittenPdf(content, filter));
    rig.dialogs->answers = {false};
    rig.run(input);
    QVERIFY2(rig.ports.snacks.contains(snack), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    QVERIFY(!rig.dialogs->asked.isEmpty());
    QCOMPARE(rig.dialogs->asked.first().title, question);
    if (question == QLatin1String("Pages Not Fully Read"))
        QVERIFY(rig.dialogs->asked.first().body.contains(snack));
    QVERIFY(!rig.workspace->lastExportPath());
}

void ExportEndToEndTest::pageThatCannotBeLoadedIsLeftOutOfTheExport()
{
    // Page 1 holds an address; page 2's content cannot be decoded, so it draws nothing.
    const QByteArray text = "BT /F1 28 Tf 72 680 Td (Contact: ann.lee@example.com) Tj ET";
    const QByteArray font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("two.pdf"));
    // Each page is given as content, filter and resources; the first has an empty filter because
    // its text is stored uncompressed.
    writeText(input, quendral::test::handWrittenPdf(
                         {{text, {}, font}, {QByteArray("this is not flate data at all"), QByteArray("FlateDecode")}}));
    const QString reason = QStringLiteral("Page 2 could not be drawn: the PDF reports errors in its content.");
    const QString leftOut = reason + QStringLiteral("\n\nIt will not be in the exported PDF, which holds at most 1 of "
                                                    "the document's 2 pages.");
    // Asked before anything is written, the page named with its reason; Cancel writes nothing.
    rig.dialogs->answers = {false};
    QCOMPARE(rig.run(input), QString());
    QCOMPARE(rig.dialogs->asked.size(), 1);
    QCOMPARE(rig.dialogs->asked.first().title, QStringLiteral("Page Left Out"));
    QCOMPARE(rig.dialogs->asked.first().body, leftOut);
    // The question comes before the export sheet, so after Cancel no sheet has been shown.
    QCOMPARE(rig.dialogs->sheets, 0);
    QCOMPARE(QDir(rig.dir.filePath(QStringLiteral("Documents"))).entryList(QDir::Files), QStringList());

    // Forgets the refused attempt, so that the first title checked below belongs to the second
    // one.
    rig.dialogs->asked.clear();
    rig.dialogs->answers = {true, true, true};
    // Starts the export again on the document already open, which shows that a refusal leaves the
    // workspace able to export.
    test::await(rig.flow->_exportRedactedPdf());
    const QString pdf = rig.workspace->lastExportPath().value_or(QString());

    // The reason is named once, and the export goes on without the page.
    QVERIFY2(rig.ports.snacks.contains(reason), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    QStringList asked;
    for (const ExportQuestion &question : std::as_const(rig.dialogs->asked))
        asked.append(question.title);
    // value(0) gives an empty string if nothing was asked, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(asked.value(0), QStringLiteral("Page Left Out"));
    QVERIFY2(!asked.contains(QStringLiteral("Document Incomplete")), qPrintable(asked.join(QLatin1Char('|'))));
    QCOMPARE(rig.dialogs->sheets, 1);
    // Indexes count from 0, so 1 is page 2, which the sheet must be told it cannot offer.
    QCOMPARE(rig.dialogs->unavailable, QList<int>{1});
    QVERIFY(!pdf.isEmpty());
    std::unique_ptr<Poppler::Document> written = Poppler::Document::load(pdf);
    QVERIFY(written);
    QCOMPARE(written->numPages(), 1);
    QCOMPARE(rig.dialogs->handOvers.size(), 1);
    QVERIFY2(rig.dialogs->handOvers.first().notices.contains(QStringLiteral("Not in this export: ") + reason),
             qPrintable(rig.dialogs->handOvers.first().notices.join(QLatin1Char('|'))));

    // The library says what its redacted PDF holds, and nothing counts the missing page exported.
    const LibraryService::Entry entry = rig.library->documents().first();
    // The document keeps its two pages while the redacted count is 1. The page left out must not
    // count as work still to export either, since no export could hold it.
    QCOMPARE(entry->pageCount, 2);
    QCOMPARE(entry->redactedPageCount, std::optional<int>(1));
    QVERIFY(!rig.workspace->hasUnexportedWork());
}
