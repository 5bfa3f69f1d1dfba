#include "tst_export_ink_boxes.h"

#include "export_fixture.h"
#include "real_export_rig.h"
#include "../../../bench/noisy_scan.h"
#include "../../../bench/unseen_pages.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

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

// The export's own page image, pixel for pixel, or a null image.
QImage exportedPageImage(const QString &pdf, const QString &prefix)
{
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix});
    if (!images.waitForFinished(60000) || images.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
}

QString lettersAndDigits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

// What `tesseract` reads on an image: each word with its box.
QList<std::pair<QString, QRect>> tesseractWords(const QString &image)
{
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"), {image, QStringLiteral("-"), QStringLiteral("tsv")});
    QList<std::pair<QString, QRect>> words;
    if (!tesseract.waitForFinished(300000) || tesseract.exitCode() != 0)
        return words;
    for (const QString &row : QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n')) {
        const QStringList cells = row.split(u'\t');
        if (cells.size() < 12 || cells[0] != QStringLiteral("5") || cells[11].trimmed().isEmpty())
            continue;
        words.append({cells[11].trimmed(), QRect(cells[6].toInt(), cells[7].toInt(), cells[8].toInt(), cells[9].toInt())});
    }
    return words;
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
    const QImage out = exportedPageImage(pdf, rig.dir.filePath(QStringLiteral("exported")));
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

// The e-mail addresses, phone numbers and names of the benchmark's dense page as it drew them:
// each with its rectangle on the upright page (see noisyScanImage).
QList<std::pair<QString, QRectF>> denseScanValues(int page)
{
    static const QRegularExpression values(QStringLiteral(R"(\S+@\S+|\(555\) \d{3}-\d{4}|[A-Z][a-z]+ [A-Z][a-z]+)"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    const QFontMetricsF metrics(font);
    QList<std::pair<QString, QRectF>> drawn;
    const QStringList lines = denseScanLines(page);
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const double baseline = 200 + double(line) * 62;
        for (const QRegularExpressionMatch &match : values.globalMatch(lines[line])) {
            const double x = 150 + metrics.horizontalAdvance(lines[line].left(match.capturedStart()));
            drawn.append({match.captured(), QRectF(x, baseline - metrics.ascent(), metrics.horizontalAdvance(match.captured()),
                                                   metrics.ascent() + metrics.descent())});
        }
    }
    return drawn;
}

void ExportInkBoxesTest::denseScanValuesUnreadableBesideTheirBars_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("values"); // a pattern of the values it blacks out
    QTest::newRow("all PII") << QStringLiteral("Redact all PII") << QString();
    // The word before an address stays: nothing else covers the address's first letters.
    QTest::newRow("e-mail addresses") << QStringLiteral("Redact all emails") << QStringLiteral("@");
}

// The benchmark's dense scanned page (48 lines of 10-point text, values close beside words): of
// every e-mail address, phone number and name blacked out, no ink stays outside the bars of the
// export, and OCR run again on the export reads no two letters or digits where one was drawn.
// An address's first letters once fell into the box of the word before it and stayed readable
// beside the bar.
void ExportInkBoxesTest::denseScanValuesUnreadableBesideTheirBars()
{
    QFETCH(QString, command);
    QFETCH(QString, values);
    RealRig rig;
    // The second page of the benchmark's two.
    constexpr int densePage = 1;
    const QString input = rig.dir.filePath(QStringLiteral("dense.jpg"));
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(noisyScanJpeg(densePage, true)) > 0);
    }
    const QString pdf = rig.run(input, {}, command);
    QVERIFY2(!pdf.isEmpty(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    const QString prefix = rig.dir.filePath(QStringLiteral("exported"));
    const QImage out = exportedPageImage(pdf, prefix);
    const QImage source = noisyScanImage(densePage, true);
    QCOMPARE(out.size(), source.size());

    // The page lies turned on the glass as noisyScanImage turned it.
    QTransform turn;
    turn.translate(1275, 1650);
    turn.rotate(((densePage * 37) % 9 - 4) * 0.12);
    turn.translate(-1275, -1650);
    const QTransform upright = turn.inverted();
    QList<std::pair<QString, QRectF>> drawn = denseScanValues(densePage);
    drawn.removeIf([&values](const std::pair<QString, QRectF> &value) { return !value.first.contains(QRegularExpression(values)); });
    QVERIFY(drawn.size() > 15);
    QStringList readable;
    for (const auto &[value, rect] : drawn) {
        // A pixel in from the sides: the neighbours' ink stays out.
        const QRectF inside = rect.adjusted(2, 0, -2, 0);
        const QRect area = turn.mapRect(inside).toAlignedRect() & out.rect();
        int survivors = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (inside.contains(upright.map(QPointF(x + 0.5, y + 0.5))) && qGray(source.pixel(x, y)) < 110
                    && qGray(out.pixel(x, y)) >= 60)
                    ++survivors;
        if (survivors > 0)
            readable << QStringLiteral("%1 ink pixels of \"%2\"").arg(survivors).arg(value);
    }
    QVERIFY2(readable.isEmpty(), qPrintable(readable.join(QStringLiteral(", ")) + QStringLiteral(" outside the bars")));

    // What OCR still reads where a value was drawn: two of its letters or digits in a row. (It
    // reads marks such as "ii" and "EE" off the bars' edges.)
    const QList<std::pair<QString, QRect>> read = tesseractWords(prefix + QStringLiteral("-000.png"));
    QVERIFY(read.size() > 100);
    const auto sharesTwoInARow = [](const QString &text, const QString &value) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (value.contains(text.mid(i, 2)))
                return true;
        return false;
    };
    QStringList leaks;
    for (const auto &[text, box] : read) {
        for (const auto &[value, rect] : drawn) {
            const QRect over = box & turn.mapRect(rect).toAlignedRect();
            if (!over.isEmpty() && 2 * over.width() * over.height() > box.width() * box.height()
                && sharesTwoInARow(lettersAndDigits(text), lettersAndDigits(value)))
                leaks << QStringLiteral("\"%1\" over \"%2\"").arg(text, value);
        }
    }
    QVERIFY2(leaks.isEmpty(), qPrintable(QStringLiteral("read again: ") + leaks.join(QStringLiteral(", "))));
}
