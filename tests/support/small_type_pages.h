#pragma once

// Pages whose type is small in their own pixels (a screenshot of a form, a phone photo of a pay
// stub) and cards whose letters are large, drawn by the test: what the recogniser must read
// enlarged, and what the page reading measure must not take for read when OCR did not read it.

#include "written_pages.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <cmath>

namespace quendral::test {

// A value drawn on a page: its text and where its glyphs lie in the page's pixels.
struct DrawnValue {
    QString text;
    QRect rect;
};

struct SmallTypePage {
    QImage image;
    QList<DrawnValue> values; // the personal values, each a word or a few
};

inline QFont typeOf(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

inline DrawnValue drawValue(QPainter &painter, const QFont &font, QPoint baseline, const QString &text)
{
    painter.setFont(font);
    painter.drawText(baseline, text);
    const QFontMetrics metrics(font);
    return {text, QRect(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text), metrics.height())};
}

// A screenshot of a wage statement's page of four copies, 1200 px wide: box captions in 7-px
// type (9-px font), values in 10-px type, rules round every box.
inline SmallTypePage formScreenshot()
{
    SmallTypePage page;
    page.image = QImage(1200, 1550, QImage::Format_RGB32);
    page.image.fill(Qt::white);
    QPainter p(&page.image);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont caption = typeOf(QStringLiteral("Liberation Sans"), 9);
    const QFont value = typeOf(QStringLiteral("DejaVu Sans"), 10);
    const QStringList names{QStringLiteral("Anastasia Hodges"), QStringLiteral("Marcus Okafor"), QStringLiteral("Linda Park"),
                            QStringLiteral("Gerald Whitman")};
    const QStringList ssns{QStringLiteral("412-58-3907"), QStringLiteral("523-71-0846"), QStringLiteral("318-40-5529"),
                           QStringLiteral("604-22-7185")};
    const QStringList streets{QStringLiteral("1400 West Adams Street"), QStringLiteral("88 Linden Avenue"),
                              QStringLiteral("2715 Ridgewood Drive"), QStringLiteral("41 Birchwood Lane")};
    for (int copy = 0; copy < 4; ++copy) {
        const int left = 30 + (copy % 2) * 585;
        const int top = 40 + (copy / 2) * 760;
        p.setPen(Qt::black);
        p.setFont(typeOf(QStringLiteral("Liberation Sans"), 12, true));
        p.drawText(left, top, QStringLiteral("Form W-2 Wage and Tax Statement 2024   Copy %1").arg(QChar(u'A' + copy)));
        const QList<QPair<QString, QString>> boxes{
            {QStringLiteral("a Employee's social security number"), ssns[copy]},
            {QStringLiteral("b Employer identification number (EIN)"), QStringLiteral("36-4417221")},
            {QStringLiteral("c Employer's name, address, and ZIP code"), QStringLiteral("Acme Widgets Inc")},
            {QStringLiteral("e Employee's first name and initial   Last name"), names[copy]},
            {QStringLiteral("f Employee's address and ZIP code"), streets[copy]},
            {QStringLiteral("1 Wages, tips, other compensation"), QStringLiteral("48500.00")},
            {QStringLiteral("2 Federal income tax withheld"), QStringLiteral("5234.12")},
            {QStringLiteral("3 Social security wages"), QStringLiteral("48500.00")},
            {QStringLiteral("4 Social security tax withheld"), QStringLiteral("3007.00")},
        };
        int y = top + 20;
        for (qsizetype b = 0; b < boxes.size(); ++b) {
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(left, y, 555, 70);
            p.setFont(caption);
            p.drawText(left + 4, y + 12, boxes[b].first);
            p.setPen(Qt::black);
            const DrawnValue drawn = drawValue(p, value, QPoint(left + 12, y + 40), boxes[b].second);
            if (b == 0 || b == 3 || b == 4)
                page.values.append(drawn);
            y += 76;
        }
        p.setFont(caption);
        p.drawText(left, y + 14, QStringLiteral("This information is being furnished to the Internal Revenue Service."));
    }
    return page;
}

// Grain, a little blur and a JPEG's loss, as a phone's picture of a page.
inline QImage asPhonePhoto(const QImage &page, quint32 seed)
{
    QImage shot = page.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < shot.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(shot.scanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                           std::clamp(qBlue(c) + grain, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "JPEG", 70);
    return QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// A pay stub photographed small: 706 × 914 px, its type 9 px high.
inline SmallTypePage smallPayStub()
{
    SmallTypePage page;
    QImage paper(706, 914, QImage::Format_RGB32);
    paper.fill(QColor(240, 238, 232));
    QPainter p(&paper);
    p.setPen(QColor(35, 35, 40));
    const QFont body = typeOf(QStringLiteral("DejaVu Sans"), 9);
    const QFont mono = typeOf(QStringLiteral("DejaVu Sans Mono"), 9);
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 16, true));
    p.drawText(30, 50, QStringLiteral("Northgate Logistics  Earnings Statement"));
    p.setFont(body);
    p.drawText(30, 90, QStringLiteral("Employee"));
    page.values.append(drawValue(p, body, QPoint(110, 90), QStringLiteral("Sofia Marchetti")));
    p.drawText(30, 112, QStringLiteral("Address"));
    page.values.append(drawValue(p, body, QPoint(110, 112), QStringLiteral("2715 Ridgewood Drive")));
    p.drawText(110, 134, QStringLiteral("Portland, OR 97205"));
    p.drawText(400, 90, QStringLiteral("SSN"));
    page.values.append(drawValue(p, body, QPoint(450, 90), QStringLiteral("318-40-5529")));
    p.drawText(400, 112, QStringLiteral("Pay date 02/20/2025"));
    int y = 180;
    for (const QString &row : {QStringLiteral("Earnings       Rate   Hours   Current     YTD"),
                               QStringLiteral("Regular       24.50   80.00   1960.00  5880.00"),
                               QStringLiteral("Overtime      36.75    4.00    147.00   294.00"),
                               QStringLiteral("Federal tax                   -245.45  -736.35"),
                               QStringLiteral("Social security               -130.63  -391.89"),
                               QStringLiteral("Medicare                       -30.55   -91.65"),
                               QStringLiteral("Net pay                       1502.37  4507.11")}) {
        p.setFont(mono);
        p.drawText(30, y, row);
        y += 24;
    }
    p.setFont(body);
    for (const QString &line : {QStringLiteral("Direct deposit to checking account ending in 4417."),
                                QStringLiteral("Keep this statement for your records. Questions about your pay"),
                                QStringLiteral("go to the payroll office, Room 210, or call extension 4410.")}) {
        p.drawText(30, y + 30, line);
        y += 22;
    }
    p.end();
    page.image = asPhonePhoto(paper, 7);
    return page;
}

// A card of `size` on a shaded ground.
inline QImage shadedCard(QSize size, const QColor &from, const QColor &to)
{
    QImage card(size, QImage::Format_RGB32);
    QPainter p(&card);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, from);
    ground.setColorAt(1, to);
    p.fillRect(card.rect(), ground);
    return card;
}

// A business card photographed close and askew, on a dark table: a few large letters that the
// recogniser, which reads lines laid level, makes nothing of.
inline QImage largeLetterCard()
{
    QImage card = shadedCard(QSize(1000, 600), QColor(238, 232, 220), QColor(214, 205, 190));
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 40, 70));
    p.setFont(typeOf(QStringLiteral("DejaVu Serif"), 96, true));
    p.drawText(60, 200, QStringLiteral("HARTWELL"));
    p.setFont(typeOf(QStringLiteral("DejaVu Serif"), 64));
    p.drawText(60, 330, QStringLiteral("Emily Rose"));
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 48));
    p.drawText(60, 470, QStringLiteral("312 555 0148"));
    p.end();
    QImage shot(1200, 900, QImage::Format_RGB32);
    shot.fill(QColor(52, 46, 42));
    QPainter table(&shot);
    table.setRenderHint(QPainter::SmoothPixmapTransform);
    table.translate(600, 450);
    table.rotate(-16);
    table.shear(0.25, 0);
    table.drawImage(-500, -300, card);
    table.end();
    return asPhonePhoto(shot, 3);
}

// Both sides of a resident card scanned small side by side, 600 px wide: the front's fine print
// on a pale ground, the back mostly its black stripe, so that black, not paper, is the image's
// commonest shade.
inline QImage cardBesideItsBack()
{
    QImage scan(1200, 380, QImage::Format_RGB32);
    scan.fill(QColor(236, 236, 232));
    QPainter p(&scan);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, shadedCard(QSize(580, 380), QColor(236, 230, 214), QColor(214, 222, 230)));
    p.fillRect(QRect(40, 70, 150, 170), QColor(150, 150, 158));
    p.setPen(QColor(60, 40, 40));
    p.setFont(typeOf(QStringLiteral("DejaVu Serif"), 30, true));
    p.drawText(40, 45, QStringLiteral("PERMANENT RESIDENT CARD"));
    p.setPen(QColor(30, 40, 90));
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 16, true));
    p.drawText(210, 90, QStringLiteral("NAME HARTWELL, EMILY R."));
    p.drawText(210, 120, QStringLiteral("USCIS# 022-345-679"));
    p.drawText(210, 150, QStringLiteral("Birthdate 10/04/1949"));
    p.drawText(210, 180, QStringLiteral("Country of Birth Canada"));
    p.setPen(QColor(20, 20, 20));
    p.setFont(typeOf(QStringLiteral("DejaVu Sans Mono"), 20));
    p.drawText(30, 290, QStringLiteral("C1USA0223456791EAC9730051220<<"));
    p.drawText(30, 322, QStringLiteral("4910040F9411014CAN<<<<<<<<<<<0"));
    p.drawText(30, 354, QStringLiteral("HARTWELL<<EMILY<R<<<<<<<<<<<<<"));
    p.fillRect(QRect(600, 110, 600, 270), QColor(14, 14, 16));
    p.setPen(QColor(40, 110, 60));
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 28, true));
    p.drawText(640, 70, QStringLiteral("PERMANENT RESIDENT CARD"));
    p.end();
    return asPhonePhoto(scan.scaled(600, 190, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 5);
}

// A licence card on a patterned ground: printed lines and the holder's signature written large.
inline QImage signedLicenceCard()
{
    QImage card = shadedCard(QSize(1012, 638), QColor(200, 220, 242), QColor(242, 218, 226));
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    for (int wave = -10; wave < 80; ++wave) {
        QPainterPath path;
        for (int x = 0; x <= 1012; x += 5) {
            const double y = wave * 9 + 14 * std::sin(x / 37.0 + wave * 0.45) + 6 * std::sin(x / 11.0);
            x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        p.setPen(QPen(QColor(90, 120, 190, wave % 2 ? 140 : 90), 1.3));
        p.drawPath(path);
    }
    p.fillRect(QRect(0, 0, 1012, 78), QColor(30, 60, 130));
    p.setPen(Qt::white);
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 34, true));
    p.drawText(40, 54, QStringLiteral("ILLINOIS  DRIVER'S LICENSE"));
    p.setPen(QColor(25, 30, 80));
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 30, true));
    p.drawText(320, 140, QStringLiteral("DL NO. H441-7221-3081"));
    p.drawText(320, 190, QStringLiteral("HARTWELL"));
    p.drawText(320, 240, QStringLiteral("EMILY R"));
    p.setFont(typeOf(QStringLiteral("DejaVu Sans"), 26));
    p.drawText(320, 290, QStringLiteral("1400 W ADAMS ST"));
    p.drawText(320, 330, QStringLiteral("CHICAGO, IL 60607"));
    p.fillRect(QRect(40, 110, 250, 320), QColor(150, 160, 175));
    writeByHand(p, QPointF(330, 540), {5, 8}, 44, 91);
    return card;
}

} // namespace quendral::test
