/*
 * Draws black text on a page image with QPainter and returns it together with a rectangle for each
 * word, so that a test has known positions to compare a reading with. drawPage makes the image and
 * the painter and passes them to drawLines, which places the text and measures it with the same
 * font. The EXIF helper works on finished JPEG bytes and is independent of the drawing.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPainter>
#include <QRect>
#include <QStringList>

// A page image as the PDF renderer makes them: 300 dpi, text in DejaVu Sans at 12 pt (50 px).
struct DrawnWord {
    QString text;
    QRect rect;
};

using DrawnWords = QList<DrawnWord>;
Q_DECLARE_METATYPE(DrawnWords)

struct DrawnPage {
    QImage image;
    QList<DrawnWord> words;
};

// 300 dots per inch over 0.0254 m per inch is 11811.02, kept as the whole number QImage takes.
inline constexpr int dotsPerMeterAt300Dpi = 11811;

inline QList<DrawnWord> drawLines(QPainter &painter, const QStringList &lines, const QFont &font, QPoint origin,
                                  int lineStep)
{
    QList<DrawnWord> words;
    const QFontMetrics metrics(font);
    painter.setFont(font);
    int baseline = origin.y() + metrics.ascent();
    for (const QString &line : lines) {
        painter.drawText(origin.x(), baseline, line);
        qsizetype from = 0;
        for (const QString &word : line.split(' ', Qt::SkipEmptyParts)) {
            // The search resumes behind the previous word, so a repeated word gets its own place:
            // in "a b a" the second "a" is looked for from 3 and found at 4, not at 0.
            const qsizetype at = line.indexOf(word, from);
            from = at + word.size();
            // Measuring the whole text before the word includes its spaces, even several in a row,
            // which the split dropped.
            const int x = origin.x() + metrics.horizontalAdvance(line.left(at));
            words.append({word, QRect(x, baseline - metrics.ascent(), metrics.horizontalAdvance(word), metrics.height())});
        }
        baseline += lineStep;
    }
    return words;
}

inline QFont pageFont(int pixelSize = 50, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

inline DrawnPage drawPage(const QStringList &lines, QSize size = QSize(1700, 700), bool transparent = false)
{
    DrawnPage page;
    page.image = QImage(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    page.image.fill(transparent ? Qt::transparent : Qt::white);
    page.image.setDotsPerMeterX(dotsPerMeterAt300Dpi);
    page.image.setDotsPerMeterY(dotsPerMeterAt300Dpi);
    QPainter painter(&page.image);
    painter.setPen(Qt::black);
    page.words = drawLines(painter, lines, pageFont(), QPoint(100, 100), 100);
    return page;
}

// EXIF APP1 segment holding only Orientation = 6 (stored turned a quarter left; shown turned right).
inline QByteArray withExifOrientation6(const QByteArray &jpeg)
{
    static const char app1[] = "\xFF\xE1\x00\x22"
                               "Exif\x00\x00"
                               "MM\x00\x2A\x00\x00\x00\x08"
                               "\x00\x01"
                               "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                               "\x00\x00\x00\x00";
    QByteArray out = jpeg.left(2); // SOI
    // The size is passed because the segment holds zero bytes that would end a C string; the 1
    // taken off is the literal's own terminator.
    out += QByteArray(app1, sizeof(app1) - 1);
    out += jpeg.mid(2);
    return out;
}
