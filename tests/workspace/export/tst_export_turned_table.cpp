#include "tst_export_turned_table.h"

#include "export_fixture.h"
#include "real_export_rig.h"

#include <QPainter>
#include <QPdfWriter>

using namespace extest;

namespace {

constexpr int pageWidth = 2550;
constexpr int pageHeight = 3300;
constexpr double turn = 1.7;

// An address drawn on the page: where it lies and, pixel for pixel, which of them it inked.
struct DrawnAddress {
    QString text;
    QRect area;
    QImage alone; // Grayscale8 over `area`, the address by itself, black on white

    bool inked(int x, int y) const
    {
        return area.contains(x, y) && qGray(alone.pixel(x - area.x(), y - area.y())) < 128;
    }
};

// Rows of long addresses with tall glyphs (l, k, d, h) in a ruled table, a rule above every row
// and below the last, turned about the page's centre as a crooked scan; the rows sit close under
// their rules.
// The rules are drawn on `rules` as well: where an address's glyph meets a rule, its ink is the
// rule's.
QList<DrawnAddress> drawTable(QPainter &painter, QPainter &rules, const QFont &font, int firstRow)
{
    const QStringList names{"lindsay.holden", "kelda.whitfield", "d.blackwell", "hollie.kidd", "todd.lockhart",
                            "bradley.field"};
    const QFontMetricsF metrics(font);
    const double rowHeight = metrics.height() * 1.2;
    QTransform turned;
    turned.translate(pageWidth / 2.0, pageHeight / 2.0);
    turned.rotate(turn);
    turned.translate(-pageWidth / 2.0, -pageHeight / 2.0);

    painter.save();
    painter.setTransform(turned);
    rules.save();
    rules.setTransform(turned);
    const auto rule = [&](const QRectF &r) {
        painter.fillRect(r, Qt::black);
        rules.fillRect(r, Qt::black);
    };
    painter.setFont(font);
    painter.setPen(Qt::black);
    QList<DrawnAddress> drawn;
    double top = firstRow;
    for (const QString &name : names) {
        const QString address = name + QStringLiteral("@kildafieldhold.org");
        const QString row = address + QStringLiteral("    Lodge Hall, block %1").arg(drawn.size() + 1);
        // The tallest glyphs come within a few pixels of the rule.
        const QPointF baseline(220, top + 4 - metrics.tightBoundingRect(QStringLiteral("lkdh")).top());
        rule(QRectF(180, top - 1, pageWidth - 360, 2));
        painter.drawText(baseline, row);

        const QRectF box(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(address),
                         metrics.height());
        DrawnAddress a{address, turned.mapRect(box).toAlignedRect().adjusted(-6, -6, 6, 6), {}};
        a.alone = QImage(a.area.size(), QImage::Format_Grayscale8);
        a.alone.fill(Qt::white);
        QPainter alone(&a.alone);
        alone.translate(-a.area.topLeft());
        alone.setTransform(turned, true);
        alone.setFont(font);
        alone.setPen(Qt::black);
        alone.drawText(baseline, address);
        drawn.append(a);
        top += rowHeight;
    }
    rule(QRectF(180, top - 1, pageWidth - 360, 2));
    for (const double x : {180.0, pageWidth - 182.0})
        rule(QRectF(x, firstRow, 2, top - firstRow));
    rules.restore();
    painter.restore();
    return drawn;
}

} // namespace

void ExportTurnedTableTest::initTestCase()
{
    QVERIFY2(englishTesseractInstalled(), "the English Tesseract data is not installed");
}

void ExportTurnedTableTest::addressesBlackedOutWhole_data()
{
    QTest::addColumn<QString>("family");
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "Liberation Mono"})
        QTest::newRow(family) << QString::fromLatin1(family);
}

void ExportTurnedTableTest::addressesBlackedOutWhole()
{
    QFETCH(QString, family);
    RealRig rig;
    // The scan, as an image on a Letter page at 300 dpi, so that the export renders back pixel
    // for pixel.
    QImage scan(pageWidth, pageHeight, QImage::Format_RGB32);
    scan.fill(Qt::white);
    QImage rules(pageWidth, pageHeight, QImage::Format_Grayscale8);
    rules.fill(Qt::white);
    QList<DrawnAddress> addresses;
    {
        QPainter painter(&scan);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainter rulePainter(&rules);
        rulePainter.setRenderHint(QPainter::Antialiasing);
        QFont font(family);
        for (const auto &[points, top] : {std::pair{9, 300}, std::pair{11, 1300}}) {
            font.setPixelSize(qRound(points * 300 / 72.0));
            addresses += drawTable(painter, rulePainter, font, top);
        }
    }
    const QString input = rig.dir.filePath(QStringLiteral("table.pdf"));
    {
        QPdfWriter writer(input);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter painter(&writer);
        painter.drawImage(QPointF(0, 0), scan);
    }
    const auto [source, out] = rig.runAndRender(input, QStringLiteral("Redact all emails"));
    QVERIFY2(!out.isNull(), qPrintable(rig.ports.snacks.join(QLatin1Char('|'))));
    QCOMPARE(out.size(), source.size());

    // An address the export blacked out (black where the middle of its ink lies) must be blacked
    // out whole: an ink pixel of it left light is one that can be read.
    QStringList leaks;
    QStringList unfound;
    for (const DrawnAddress &a : std::as_const(addresses)) {
        int ink = 0;
        QPointF sum;
        int left = 0;
        QRect leftArea;
        for (int y = a.area.top(); y <= a.area.bottom(); ++y)
            for (int x = a.area.left(); x <= a.area.right(); ++x) {
                if (!a.inked(x, y) || qGray(source.pixel(x, y)) >= 120 || qGray(rules.pixel(x, y)) < 250)
                    continue;
                ++ink;
                sum += QPointF(x, y);
                if (qGray(out.pixel(x, y)) >= 50) {
                    ++left;
                    leftArea |= QRect(x, y, 1, 1);
                }
            }
        QVERIFY2(ink > 1000, qPrintable(QStringLiteral("no ink drawn for %1").arg(a.text)));
        if (qGray(out.pixel((sum / ink).toPoint())) >= 50) {
            unfound << a.text;
            continue;
        }
        if (left == 0)
            continue;
        leaks << QStringLiteral("%1: %2 ink pixels readable in x %3 to %4, y %5 to %6")
                     .arg(a.text)
                     .arg(left)
                     .arg(leftArea.left())
                     .arg(leftArea.right())
                     .arg(leftArea.top())
                     .arg(leftArea.bottom());
    }
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QStringLiteral("; "))));
    // The recogniser may lose a row of a turned table; most addresses must be found.
    QVERIFY2(unfound.size() * 4 <= addresses.size(), qPrintable(QStringLiteral("not found: ") + unfound.join(u' ')));
}
