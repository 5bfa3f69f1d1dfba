#pragma once

// Pages of the kinds a reader of pages must tell apart, drawn at 300 dpi: a form with printed
// labels and values written by hand, and pages that hold pictures and rules but no writing
// that OCR misses (a chart, a photograph, a ruled table).

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace quendral::test {

inline QFont printedFont(int pixelSize = 42)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// A cursive-looking scrawl of `letters` joined strokes from `start` on its baseline: loops,
// humps and tall loops about `xHeight` high, slanted and unsteady like a hand. Returns where it
// ends. The same seed draws the same scrawl.
inline QPointF scrawl(QPainter &painter, QPointF start, int letters, double xHeight, quint32 seed)
{
    QRandomGenerator random(seed);
    auto jitter = [&](double amount) { return (random.bounded(2001) - 1000) / 1000.0 * amount; };
    QPainterPath path(start);
    QPointF at = start;
    const double slant = 0.25 * xHeight;
    for (int i = 0; i < letters; ++i) {
        const double width = xHeight * (0.7 + random.bounded(50) / 100.0);
        const int kind = int(random.bounded(4));
        const double top = kind == 1 ? 2.3 * xHeight : xHeight * (1 + jitter(0.15));
        const double baseline = start.y() + jitter(0.12 * xHeight);
        if (kind == 2) { // a hump, as of "n"
            path.cubicTo(at + QPointF(slant, -top), at + QPointF(width * 0.6 + slant, -top),
                         QPointF(at.x() + width, baseline));
        } else if (kind == 3) { // a round letter closed on itself, as of "a"
            const QPointF centre(at.x() + width * 0.5 + slant * 0.5, baseline - top * 0.5);
            path.cubicTo(at + QPointF(0, -top * 0.6), centre + QPointF(-width * 0.5, -top * 0.5), centre + QPointF(0, -top * 0.5));
            path.cubicTo(centre + QPointF(width * 0.6, -top * 0.5), centre + QPointF(width * 0.5, top * 0.5),
                         centre + QPointF(0, top * 0.5));
            path.cubicTo(centre + QPointF(-width * 0.5, top * 0.4), centre + QPointF(-width * 0.3, -top * 0.4),
                         QPointF(at.x() + width, baseline));
        } else { // a loop, small as of "e" or tall as of "l"
            path.cubicTo(at + QPointF(width * 0.9 + slant, -top * 0.4), at + QPointF(width * 0.4 + slant, -top * 1.1),
                         at + QPointF(width * 0.3 + slant * 0.8, -top));
            path.cubicTo(at + QPointF(width * 0.1, -top * 0.8), at + QPointF(width * 0.3, 0),
                         QPointF(at.x() + width, baseline));
        }
        at = path.currentPosition();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(20, 30, 90), std::max(3.0, xHeight / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
    return at;
}

// Words of a value written by hand after `start`, each of the given number of letters.
inline void writeByHand(QPainter &painter, QPointF start, const QList<int> &words, double xHeight, quint32 seed)
{
    QPointF at = start;
    for (const int letters : words) {
        at = scrawl(painter, at, letters, xHeight, seed++);
        at = QPointF(at.x() + 1.2 * xHeight, start.y());
    }
}

// An intake form: printed labels, each value written by hand beside it on a ruled entry line.
inline QImage handwrittenForm(QSize size = QSize(2000, 1500))
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.setFont(printedFont(54));
    painter.drawText(120, 140, QStringLiteral("Client Intake Form"));
    painter.setFont(printedFont(34));
    const QStringList notes{QStringLiteral("Please complete every field in ink and bring photo identification to"),
                            QStringLiteral("your first appointment. Information you give is kept confidential and"),
                            QStringLiteral("is shared only with the staff who arrange your care and benefits.")};
    for (int i = 0; i < notes.size(); ++i)
        painter.drawText(120, 1300 + i * 50, notes[i]);
    painter.setFont(printedFont());
    const QStringList labels{QStringLiteral("Last name:"), QStringLiteral("First name:"), QStringLiteral("Social Security No:"),
                             QStringLiteral("Date of birth:"), QStringLiteral("Street address:")};
    const QList<QList<int>> values{{6}, {4}, {3, 2, 4}, {2, 2, 4}, {3, 5, 6}};
    for (int i = 0; i < labels.size(); ++i) {
        const int baseline = 300 + i * 200;
        painter.setPen(Qt::black);
        painter.drawText(120, baseline, labels[i]);
        painter.drawLine(620, baseline + 12, size.width() - 120, baseline + 12);
        writeByHand(painter, QPointF(660, baseline), values[i], 34, 17u * quint32(i + 1));
    }
    return page;
}

// A bar chart with a plotted line over it, axes, a legend and printed labels that read well.
inline QImage chartPage(QSize size = QSize(2000, 1300))
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(printedFont(48));
    painter.setPen(Qt::black);
    painter.drawText(300, 120, QStringLiteral("Quarterly results by region"));
    const QRect plot(300, 220, size.width() - 500, size.height() - 420);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.setFont(printedFont(36));
    for (int tick = 0; tick <= 4; ++tick) {
        const int y = plot.bottom() - tick * plot.height() / 4;
        painter.setPen(QPen(QColor(200, 200, 200), 2));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(Qt::black);
        painter.drawText(150, y + 12, QString::number(tick * 25));
    }
    const QList<double> values{0.55, 0.8, 0.35, 0.9, 0.65, 0.45};
    const QStringList quarters{QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East"),
                               QStringLiteral("West"), QStringLiteral("Central"), QStringLiteral("Coast")};
    const int slot = plot.width() / int(values.size());
    QPainterPath trend;
    for (int i = 0; i < values.size(); ++i) {
        const int height = int(values[i] * plot.height());
        painter.fillRect(QRect(plot.left() + i * slot + slot / 4, plot.bottom() - height, slot / 2, height),
                         QColor(40 + 30 * i, 90, 160));
        painter.setPen(Qt::black);
        painter.drawText(plot.left() + i * slot + slot / 4, plot.bottom() + 60, quarters[i]);
        const QPointF point(plot.left() + i * slot + slot / 2, plot.bottom() - (1 - values[i]) * plot.height() * 0.8);
        i == 0 ? trend.moveTo(point) : trend.lineTo(point);
    }
    painter.setPen(QPen(QColor(200, 40, 40), 6));
    painter.drawPath(trend);
    painter.setBrush(QColor(200, 40, 40));
    for (int i = 0; i < trend.elementCount(); ++i)
        painter.drawEllipse(QPointF(trend.elementAt(i).x, trend.elementAt(i).y), 12, 12);
    return page;
}

// A photograph as a scan shows it: shaded sky and ground, grain, shapes, with a printed caption.
inline QImage photographPage(QSize size = QSize(2000, 1300))
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    const QRect photo(100, 100, size.width() - 200, size.height() - 300);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(0.6, QColor(200, 220, 235));
    sky.setColorAt(0.61, QColor(90, 120, 60));
    sky.setColorAt(1, QColor(40, 60, 30));
    painter.fillRect(photo, sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRandomGenerator random(7);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)), 160));
        painter.drawEllipse(QPointF(photo.left() + random.bounded(photo.width()), photo.top() + random.bounded(photo.height())),
                            20 + random.bounded(120), 20 + random.bounded(120));
    }
    painter.end();
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = photo.left(); x <= photo.right(); ++x) {
            const int grain = int(random.bounded(61)) - 30;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                           std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    painter.begin(&page);
    painter.setPen(Qt::black);
    painter.setFont(printedFont(40));
    painter.drawText(100, size.height() - 110, QStringLiteral("Figure 3: the north field after the spring rains"));
    return page;
}

// A ruled table of printed cells, every one of which reads well.
inline QImage ruledTablePage(QSize size = QSize(2000, 1300))
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setFont(printedFont(40));
    const QList<QStringList> rows{{QStringLiteral("Item"), QStringLiteral("Quantity"), QStringLiteral("Price")},
                                  {QStringLiteral("Paper"), QStringLiteral("12"), QStringLiteral("4.50")},
                                  {QStringLiteral("Stamps"), QStringLiteral("40"), QStringLiteral("22.00")},
                                  {QStringLiteral("Folders"), QStringLiteral("6"), QStringLiteral("9.75")},
                                  {QStringLiteral("Envelopes"), QStringLiteral("100"), QStringLiteral("13.20")}};
    const int left = 150;
    const int top = 150;
    const int rowHeight = 150;
    const int column = (size.width() - 2 * left) / 3;
    painter.setPen(QPen(Qt::black, 4));
    for (int r = 0; r <= rows.size(); ++r)
        painter.drawLine(left, top + r * rowHeight, left + 3 * column, top + r * rowHeight);
    for (int c = 0; c <= 3; ++c)
        painter.drawLine(left + c * column, top, left + c * column, top + int(rows.size()) * rowHeight);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            painter.drawText(left + c * column + 40, top + r * rowHeight + 95, rows[r][c]);
    return page;
}

// A typed pay stub that reads poorly: faint type on speckled paper, its columns of figures (0, 1
// and 8 look alike upside down) enough to lead orientation detection astray.
inline QImage weakPayStub()
{
    const QSize size(1700, 900);
    const int ink = 160;
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(235, 235, 230));
    QPainter painter(&page);
    painter.setPen(QColor(ink, ink, ink));
    painter.setFont(printedFont(30));
    const QStringList lines{QStringLiteral("EMPLOYEE SSN 123-45-6789"), QStringLiteral("0810 8008 1001 0880 1180 8001"),
                            QStringLiteral("8100 0018 8808 1010 0801 1100"), QStringLiteral("1008 8010 0181 8800 1018 0808")};
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(90, 120 + i * 60, lines[i]);
    painter.end();
    QRandomGenerator random(11);
    for (int i = 0; i < 60000; ++i)
        page.setPixel(int(random.bounded(size.width())), int(random.bounded(size.height())), qRgb(ink, ink, ink));
    return page;
}

} // namespace quendral::test
