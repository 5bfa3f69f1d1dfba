#pragma once
// Pages of unseen_pages.h as a screen or a phone shows them: a page of four wage statements
// shot at screen size (its captions 7 to 8 px high), a pay stub photographed small (706 × 914
// px), a business card photographed close with large letters, and an identity card whose type
// is lost in its pattern. The first two hold text a person reads; the last two are read badly
// or not at all, and the export must name them.

#include "unseen_pages.h"

namespace quendral::bench {

// The page and its word map at `factor` of their size: the map's words keep their numbers.
inline UnseenPage shrunk(UnseenPage page, double factor, const QString &name)
{
    const QSize size(qRound(page.image.width() * factor), qRound(page.image.height() * factor));
    page.image = page.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    page.wordMap = page.wordMap.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    page.name = name;
    return page;
}

// Pages set side by side in a grid of `columns`, their items and words renumbered.
inline UnseenPage tiled(const QList<UnseenPage> &pages, int columns, const QString &name)
{
    UnseenPage out;
    out.name = name;
    const QSize cell = pages.first().image.size();
    const int rows = int((pages.size() + columns - 1) / columns);
    out.image = QImage(cell.width() * columns, cell.height() * rows, QImage::Format_RGB32);
    out.image.fill(Qt::white);
    out.wordMap = QImage(out.image.size(), QImage::Format_RGB32);
    out.wordMap.fill(Qt::black);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const UnseenPage &page = pages[i];
        const QPoint at(int(i % columns) * cell.width(), int(i / columns) * cell.height());
        {
            QPainter p(&out.image);
            p.drawImage(at, page.image);
        }
        const int itemOffset = int(out.items.size());
        const int wordOffset = int(out.words.size());
        out.items += page.items;
        for (const ItemWord &word : page.words)
            out.words.append({word.item + itemOffset, word.text});
        for (int y = 0; y < page.wordMap.height(); ++y) {
            QRgb *to = reinterpret_cast<QRgb *>(out.wordMap.scanLine(at.y() + y)) + at.x();
            for (int x = 0; x < page.wordMap.width(); ++x) {
                const int word = wordAt(page.wordMap, x, y);
                if (word >= 0) {
                    const int id = word + 1 + wordOffset;
                    to[x] = qRgb((id >> 16) & 255, (id >> 8) & 255, id & 255);
                }
            }
        }
    }
    return out;
}

// A business card photographed close: the holder's name and number in large letters.
inline UnseenPage businessCard(const Holder &h)
{
    UnseenPage page;
    page.name = QStringLiteral("business card, large letters");
    const QSize size(1000, 600);
    PageInk ink(page, size, QColor(236, 230, 218));
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(238, 232, 220));
    ground.setColorAt(1, QColor(200, 190, 172));
    ink.painter().fillRect(QRect(QPoint(), size), ground);
    const QColor navy(30, 40, 70);
    ink.item(QStringLiteral("name"), false, PageInk::font(QStringLiteral("DejaVu Serif"), 96, true), 60, 200,
             h.last.toUpper(), navy);
    ink.item(QStringLiteral("name"), false, PageInk::font(QStringLiteral("DejaVu Serif"), 64), 60, 330, h.first, navy);
    ink.item(QStringLiteral("phone"), true, PageInk::font(QStringLiteral("DejaVu Sans"), 52), 60, 470, h.phone, navy);
    ink.end();
    return photographed(page, 2.5, 21);
}

// An identity card whose fine print is the colour of its dense pattern.
inline UnseenPage texturedIdCard(const Holder &h)
{
    UnseenPage page;
    page.name = QStringLiteral("identity card, textured");
    const QSize size(1012, 638);
    PageInk ink(page, size, Qt::white);
    const QColor pattern(120, 110, 150);
    for (int layer = 0; layer < 3; ++layer)
        paintGuilloche(ink.painter(), size, QColor(214, 208, 226), QColor(232, 220, 210), pattern, 71u + quint32(layer));
    const QString family = QStringLiteral("DejaVu Sans");
    const QColor print(95, 85, 125);
    ink.text(PageInk::font(family, 18), 320, 110, QStringLiteral("COGNOME / SURNAME"), print);
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 22), 320, 140, h.last.toUpper(), print);
    ink.text(PageInk::font(family, 18), 320, 190, QStringLiteral("NOME / NAME"), print);
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 22), 320, 220, h.first.toUpper(), print);
    ink.text(PageInk::font(family, 18), 320, 270, QStringLiteral("DATA DI NASCITA / DATE OF BIRTH"), print);
    ink.item(QStringLiteral("dob"), true, PageInk::font(family, 22), 320, 300, h.dob, print);
    ink.text(PageInk::font(family, 18), 320, 350, QStringLiteral("N. DOCUMENTO / CARD No."), print);
    ink.item(QStringLiteral("passport"), true, PageInk::font(family, 22), 320, 380, h.passport, print);
    ink.painter().fillRect(QRect(40, 100, 240, 300), QColor(170, 165, 180));
    return page;
}

// The screen- and phone-sized pages and the cards: 4 pages.
inline QList<UnseenPage> smallAndCardPages()
{
    const QList<Holder> &h = holders();
    QList<UnseenPage> pages;
    pages << shrunk(tiled({w2Form(h[0], 2), w2Form(h[1], 3), w2Form(h[2], 4), w2Form(h[3], 5)}, 2, {}), 0.35,
                    QStringLiteral("W-2 four copies, screenshot 1190 px"));
    pages << photographed(shrunk(payStub(h[2]), 706.0 / 1700, QStringLiteral("pay stub 706 px")), 1.2, 9);
    pages << businessCard(h[0]) << texturedIdCard(h[1]);
    return pages;
}

} // namespace quendral::bench
