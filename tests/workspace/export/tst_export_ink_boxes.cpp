#include "tst_export_ink_boxes.h"

#include "export_fixture.h"
#include "real_export_rig.h"
#include "../../../bench/unseen_pages.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

using namespace extest;

namespace {

const QString kBefore = QStringLiteral("account ending");
const QString kUpToWill = QStringLiteral("account ending 4417 ");
const QString kAfter = QStringLiteral("account ending 4417 will be charged");
// What comes before "account" on each line, so the value falls at different places of the row.
const QStringList kOpenings{QStringLiteral("Your "), QStringLiteral("We will remind you before your "),
                            QStringLiteral("Please note that your ")};
// Around 10 pt at 300 dpi, where DejaVu Serif's "7" reaches past the box Tesseract gives "4417".
const QList<int> kPixelSizes{36, 37, 38, 39, 40};

bool inked(QRgb pixel)
{
    return qGray(pixel) < 120;
}

QRect inkIn(const QImage &page, const QRect &region)
{
    const QRect area = region.intersected(page.rect());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (inked(page.pixel(x, y)))
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

struct ValueLine {
    int pixelSize;
    QRect between; // from the end of "ending" to the start of "will", in 300 dpi page pixels
};

// A Letter page of grey, grainy paper with the lines turned 2 degrees, as a scan comes out:
// the fitting's grain and slant case.
QList<ValueLine> writeStatement(const QString &path)
{
    QList<ValueLine> lines;
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    QImage paper(2550, 3300, QImage::Format_RGB32);
    QRandomGenerator grain(4417);
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) {
            const int v = 200 + int(grain.bounded(40));
            paper.setPixel(x, y, qRgb(v, v, v));
        }
    painter.drawImage(QPointF(0, 0), paper);
    painter.rotate(2);
    int y = 400;
    for (const QString &opening : kOpenings) {
        for (int size : kPixelSizes) {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPixelSize(size);
            painter.setFont(font);
            const QFontMetricsF metrics(font, &writer);
            // The value starts near x = 1696, where the fault was seen, a quarter pixel further
            // each line.
            const double left = 1696 - metrics.horizontalAdvance(opening + kBefore + u' ') + lines.size() * 0.25;
            painter.drawText(QPointF(left, y), opening + kAfter);
            // A few pixels in from either side, so the neighbours' ink stays out of it.
            const double from = left + metrics.horizontalAdvance(opening + kBefore) + 3;
            const double to = left + metrics.horizontalAdvance(opening + kUpToWill) - 3;
            const QRectF between(from, y - metrics.ascent(), to - from, metrics.height());
            lines.append({size, painter.transform().mapRect(between).toAlignedRect()});
            y += 180;
        }
    }
    return lines;
}

} // namespace

void ExportInkBoxesTest::initTestCase()
{
    QVERIFY2(englishTesseractInstalled(), "the English Tesseract data is not installed");
}

// A labelled account number is blacked out to the last pixel of its ink, not only as far as the
// box Tesseract reports for it.
void ExportInkBoxesTest::accountValueBlackedOutToItsInk()
{
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("statement.pdf"));
    const QList<ValueLine> lines = writeStatement(input);
    const auto [source, out] = rig.runAndRender(input, QStringLiteral("Redact account numbers"));
    QVERIFY2(!out.isNull(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    QCOMPARE(out.size(), source.size());

    QStringList leaks;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QRect ink = inkIn(source, lines[l].between);
        QVERIFY2(ink.width() > 70, qPrintable(QStringLiteral("line %1: no ink found for 4417").arg(l + 1)));
        // An ink pixel of the value that is not blacked out is one that can still be read.
        int survivors = 0;
        int rightmost = -1;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x)
                if (inked(source.pixel(x, y)) && qGray(out.pixel(x, y)) >= 50) {
                    ++survivors;
                    rightmost = std::max(rightmost, x);
                }
        if (survivors > 0)
            leaks << QStringLiteral("line %1 (%2 px): %3 ink pixels survive, inked x %4 to %5, the rightmost survivor at x %6")
                         .arg(l + 1)
                         .arg(lines[l].pixelSize)
                         .arg(survivors)
                         .arg(ink.left())
                         .arg(ink.right())
                         .arg(rightmost);
    }
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QStringLiteral("; "))));
}

void ExportInkBoxesTest::cardValuesBlackedOutWhole_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("mustFind");
    QTest::newRow("licence card, DejaVu Sans") << 0 << "dob";
    QTest::newRow("licence card, Liberation Sans") << 1 << "dob";
    QTest::newRow("insurance card") << 2 << "";
}

// A card's values on a coloured, patterned ground, 20 to 33 pixels high: of every value a bar
// touches, no glyph pixel stays readable in the export.
void ExportInkBoxesTest::cardValuesBlackedOutWhole()
{
    QFETCH(int, card);
    QFETCH(QString, mustFind);
    const QList<quendral::bench::Holder> &holders = quendral::bench::holders();
    const quendral::bench::UnseenPage page = card < 2 ? quendral::bench::licenceCard(holders[card], card)
                                                      : quendral::bench::insuranceCard(holders[3], 0);
    RealRig rig;
    const QString input = rig.dir.filePath(QStringLiteral("card.png"));
    QVERIFY(page.image.save(input));
    const QString pdf = rig.run(input);
    QVERIFY2(!pdf.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    // The export's own page image, pixel for pixel.
    const QString prefix = rig.dir.filePath(QStringLiteral("exported"));
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix});
    QVERIFY(images.waitForFinished(60000) && images.exitCode() == 0);
    const QImage out = QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(out.size(), page.image.size());
    const QPoint at(0, 0);

    // A bar is black; every colour of the card's ink has a channel far from it.
    const auto black = [&out](int x, int y) {
        const QRgb p = out.pixel(x, y);
        return std::max({qRed(p), qGreen(p), qBlue(p)}) < 30;
    };
    QList<int> glyphs(page.words.size(), 0);
    QList<int> blacked(page.words.size(), 0);
    for (int y = 0; y < page.wordMap.height(); ++y)
        for (int x = 0; x < page.wordMap.width(); ++x)
            if (const int word = quendral::bench::wordAt(page.wordMap, x, y); word >= 0) {
                ++glyphs[word];
                blacked[word] += black(at.x() + x, at.y() + y) ? 1 : 0;
            }
    // A word found is one a bar was placed for: most of it is black (a neighbour's bar may
    // touch a few of its pixels).
    QStringList partly;
    QStringList found;
    for (qsizetype k = 0; k < page.words.size(); ++k) {
        if (2 * blacked[k] <= glyphs[k])
            continue;
        const quendral::bench::PersonalItem &item = page.items[page.words[k].item];
        found << item.kind;
        if (blacked[k] < glyphs[k])
            partly << QStringLiteral("%1 \"%2\" (%3 of %4 glyph pixels readable)")
                          .arg(item.kind, page.words[k].text)
                          .arg(glyphs[k] - blacked[k])
                          .arg(glyphs[k]);
    }
    QVERIFY2(mustFind.isEmpty() || found.contains(mustFind), qPrintable(found.join(u',')));
    QVERIFY2(partly.isEmpty(), qPrintable(partly.join(QStringLiteral("; "))));
}
