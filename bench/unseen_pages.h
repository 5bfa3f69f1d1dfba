/*
 * Draws synthetic documents with QPainter and records, while drawing, which pixels belong to which
 * word of a personal value. The page builders open a PageInk on their own UnseenPage and place
 * text at fixed baselines: text() paints the image alone, while item() and handItem() also append
 * to items and words and paint the word map. photographed() then puts a finished page's image and
 * map through one transform, so the two still line up. A word's position in words, plus one, is
 * its colour in the map, so that list must keep its order and map colours must not be blended. Qt
 * needs a QGuiApplication before the fonts are used.
 */
#pragma once
// Real-looking pages the program was never tuned on, each with the list of personal items it
// holds: ID and insurance cards on patterned grounds, typed and hand-filled intake forms,
// letters, a W-2, a pay stub with its cheque, a resume, and a chart and a photograph that hold
// none. Some are "photographed": turned a little on a dark table, unevenly lit, blurred and
// grainy. Deterministic: the same pages on every run.
//
// Every page comes with a word map of its own size: black, and the glyph pixels of each word of
// a personal item (the pixels its glyphs cover at least half) in the colour that names the
// word (word k is qRgb of k + 1). A check of a redacted page reads the
// map: an item is covered whole when every pixel of its words is black in the redacted page.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <cmath>
#include <memory>

namespace quendral::bench {

// One value as drawn at one place. A value that a page shows twice, like the name in letter(),
// gives two entries, each with its own words.
struct PersonalItem {
    QString kind;  // "ssn", "dob", "name", "address", "license", ...
    QString text;
    bool inFormat; // written in a format the program's patterns and labels know
};

// One space-separated piece of an item. Entries are found by position, which the map colour
// encodes, so inserting, removing or sorting them would make the map name the wrong words.
struct ItemWord {
    int item; // in UnseenPage::items
    QString text;
};

// The image and the map have the same size and share pixel coordinates, so a point found in one
// can be looked up directly in the other. Pages without personal items keep both lists empty and
// the map wholly black.
struct UnseenPage {
    QString name;
    QImage image;   // RGB32
    QImage wordMap; // RGB32, see above
    QList<PersonalItem> items;
    QList<ItemWord> words;
    bool handwritten = false; // values written by hand: the page must be named before export
};

// The word whose glyph covers the pixel, or -1.
inline int wordAt(const QImage &map, int x, int y)
{
    // The reverse of the packing in mark(), with the alpha byte left out. Word 299 is stored as
    // 300, the colour (0, 1, 44), and reads back as 1 * 256 + 44 - 1 = 299. Black gives 0 - 1 =
    // -1. The point must lie inside the map, as nothing here checks it.
    const QRgb c = map.pixel(x, y);
    return (qRed(c) << 16 | qGreen(c) << 8 | qBlue(c)) - 1;
}

// Draws a page's text and, for personal items, their glyphs into the item map too.
class PageInk {
public:
    // Both images are allocated and filled before the painter opens, because QPainter needs an
    // existing buffer to begin on. RGB32 matters for the map: mark() writes its rows as whole QRgb
    // values.
    PageInk(UnseenPage &page, QSize size, const QColor &paper)
        : m_page(page)
    {
        page.image = QImage(size, QImage::Format_RGB32);
        page.image.fill(paper);
        page.wordMap = QImage(size, QImage::Format_RGB32);
        page.wordMap.fill(Qt::black);
        m_paint = std::make_unique<QPainter>(&page.image);
        m_paint->setRenderHint(QPainter::Antialiasing);
    }
    ~PageInk() { end(); }

    // Closes the painter on the page image. After this, painter() and the drawing methods would
    // dereference a null pointer. A second call does nothing, so the destructor can call it again.
    void end() { m_paint.reset(); }

    QPainter &painter() { return *m_paint; }

    // Sizes are in pixels, not points, so the layout does not depend on an image's dpi. Qt
    // substitutes another family when the named one is not installed, which changes glyph shapes
    // and widths.
    static QFont font(const QString &family, int pixels, bool bold = false)
    {
        QFont f(family);
        f.setPixelSize(pixels);
        f.setBold(bold);
        return f;
    }

    // Plain text; returns the x after it.
    double text(const QFont &font, double x, double y, const QString &text, const QColor &colour = QColor(25, 25, 30))
    {
        m_paint->setFont(font);
        m_paint->setPen(colour);
        m_paint->drawText(QPointF(x, y), text);
        // The advance counts trailing spaces too, which is what lets callers end a label with a
        // space and put the next piece straight at the returned x. The y given is the baseline,
        // not the top of the text.
        return x + QFontMetricsF(font).horizontalAdvance(text);
    }

    // A personal item in type.
    double item(const QString &kind, bool inFormat, const QFont &font, double x, double y, const QString &value,
                const QColor &colour = QColor(25, 25, 30))
    {
        // The value is painted once as a whole. The loop below paints nothing more on the page; it
        // works out where each word landed and marks it in the map.
        const double end = text(font, x, y, value, colour);
        // The item is registered before its words, since each word stores the item's index.
        const int item = add(kind, value, inFormat);
        const QFontMetricsF metrics(font);
        // The search for a word starts after the previous one, so that a short word is not found
        // inside an earlier one. In "ABCD D" the second word is looked for from position 4 and
        // found at 5; a search from 0 would stop at 3, inside the first word.
        qsizetype from = 0;
        for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype at = value.indexOf(word, from);
            from = at + word.size();
            // The width of all the text before the word, spaces included, gives its start. For "12
            // APR 1985" the words begin at characters 0, 3 and 7, so the last is placed after the
            // width of "12 APR ".
            const QPointF origin(x + metrics.horizontalAdvance(value.left(at)), y);
            QPainterPath glyphs;
            // The outline serves just for its bounding box, which tells mark() how large an area
            // to look at.
            glyphs.addText(origin, font, word);
            // Drawn as text is, not as a path: the coverage of the page's own glyphs.
            mark(addWord(item, word), glyphs.boundingRect(), [&](QPainter &p) {
                // The painter passed in is a fresh one made by mark(), so the font has to be set
                // on it. Its white pen is already set, and the origin stays in page coordinates.
                p.setFont(font);
                p.drawText(origin, word);
            });
        }
        return end;
    }

    // A personal item written by hand: each letter leaning, sized and set a little off.
    double handItem(const QString &kind, bool inFormat, int pixels, double x, double y, const QString &value,
                    quint32 seed, const QColor &colour = QColor(20, 40, 140))
    {
        // Each call has its own generator, so a value's shape depends on its seed and not on what
        // was drawn before. Adding, removing or moving a draw below changes the letters that
        // follow.
        QRandomGenerator rng(seed);
        const int item = add(kind, value, inFormat);
        int id = 0;
        bool inWord = false;
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setItalic(true);
        double at = x;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value[i];
            // A non-space after a space, or at the start, opens a word; its text is the rest of
            // the value up to the next space. Several spaces in a row open none. Since this runs
            // before the first letter is marked, the initial id of 0 is not used for marking.
            if (c != u' ' && !inWord)
                id = addWord(item, value.mid(i).section(u' ', 0, 0));
            inWord = c != u' ';
            // The factor runs from 0.88 up to, but not including, 1.18. A nominal 38 pixels
            // therefore gives whole sizes from 33 to 44.
            f.setPixelSize(int(pixels * (0.88 + rng.bounded(0.3))));
            QPainterPath glyph;
            glyph.addText(0, 0, f, QString(c));
            // QTransform applies the last call first: the glyph, outlined at the origin, is
            // sheared, then turned by up to 8 degrees either way, then moved into place with up to
            // 3.5 pixels of vertical wobble. Moving the translation to the end would turn letters
            // about the page's corner instead of their own baseline.
            QTransform t;
            t.translate(at, y + rng.bounded(7.0) - 3.5);
            t.rotate(rng.bounded(16.0) - 8);
            // With y growing downwards, the negative shear pushes the parts above the baseline to
            // the right, so the writing leans forwards.
            t.shear(-0.15 - rng.bounded(0.1), 0);
            const QPainterPath placed = t.map(glyph);
            // The outline is both stroked and filled, which thickens the letter beyond its glyph
            // shape. The map has to be painted with the same pen width, or the rim of the stroke
            // would be missing from the word.
            m_paint->setPen(QPen(colour, 1.6));
            m_paint->setBrush(colour);
            m_paint->drawPath(placed);
            if (c != u' ')
                mark(id, placed.boundingRect(), [&](QPainter &p) {
                    // Same path and pen width as on the page, in white, because mark() reads
                    // brightness as coverage.
                    p.setPen(QPen(Qt::white, 1.6));
                    p.setBrush(Qt::white);
                    p.drawPath(placed);
                });
            // The step follows this letter's own size, scaled by 0.95 to 1.15, plus 4 pixels after
            // a space and 1 after a letter. The spacing is therefore uneven, and the end of the
            // value is known only from the returned x.
            at += QFontMetricsF(f).horizontalAdvance(c) * (0.95 + rng.bounded(0.2)) + (c == u' ' ? 4 : 1);
        }
        // The painter is shared with the rest of the page. With the brush left on, a closed shape
        // drawn later through it would come out filled with the ink colour.
        m_paint->setBrush(Qt::NoBrush);
        return at;
    }

    // Lines go on the page alone. One that runs through a word leaves the word's pixels in the map
    // as they were.
    void rule(double x1, double y1, double x2, double y2, const QColor &colour = QColor(40, 40, 40), double width = 2)
    {
        m_paint->setPen(QPen(colour, width));
        m_paint->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

private:
    // Returns the item's 0-based index, which addWord() stores; it is not a map colour.
    int add(const QString &kind, const QString &value, bool inFormat)
    {
        m_page.items.append({kind, value, inFormat});
        return int(m_page.items.size()) - 1;
    }
    // Returns the list size after the append, so the first word gets 1 and 0 stays free for the
    // black ground. wordAt() takes the one off again.
    int addWord(int item, const QString &text)
    {
        m_page.words.append({item, text});
        return int(m_page.words.size());
    }
    // Paints what `draw` draws in white on black over `area` (in page pixels) and marks the
    // pixels it covers at least half in the word map as word `id`.
    template<typename Draw>
    void mark(int id, const QRectF &area, Draw draw)
    {
        // The area is rounded outwards and widened by 4 pixels, as antialiasing and the pen can
        // reach past the outline. Clipping to the map keeps the row writes below inside its
        // buffer.
        const QRect box = area.toAlignedRect().adjusted(-4, -4, 4, 4).intersected(m_page.wordMap.rect());
        // Text wholly off the page marks nothing, but its item and word are already in the lists.
        if (box.isEmpty())
            return;
        // White drawn with antialiasing on black in an 8-bit grey image leaves each pixel's
        // coverage as its value, from 0 for untouched to 255 for full.
        QImage coverage(box.size(), QImage::Format_Grayscale8);
        coverage.fill(0);
        {
            // The block closes this painter before the pixels are read.
            QPainter p(&coverage);
            p.setRenderHint(QPainter::Antialiasing);
            // Lets the callback go on using page coordinates. With a box starting at (316, 100),
            // page point (320, 130) lands at (4, 30) in the small image.
            p.translate(-box.topLeft());
            p.setPen(Qt::white);
            draw(p);
        }
        // Splits the id over three 8-bit channels, so ids up to 24 bits fit. Id 300 becomes (0, 1,
        // 44).
        const QRgb colour = qRgb((id >> 16) & 255, (id >> 8) & 255, id & 255);
        for (int y = 0; y < box.height(); ++y) {
            const uchar *in = coverage.constScanLine(y);
            QRgb *out = reinterpret_cast<QRgb *>(m_page.wordMap.scanLine(box.y() + y)) + box.x();
            // Coverage of 128 or more counts as at least half. The colour is written whole instead
            // of blended, since a mixed colour would read as some other word. Where two words
            // overlap, the one marked later keeps the pixel.
            for (int x = 0; x < box.width(); ++x)
                if (in[x] >= 128)
                    out[x] = colour;
        }
    }

    UnseenPage &m_page;
    std::unique_ptr<QPainter> m_paint;
};

// The values a page builder draws, as ready-made strings. Street and city are kept apart because
// the builders place them on separate lines or spots, and so as two address items.
struct Holder {
    QString first;
    QString middle;
    QString last;
    QString ssn;
    QString dob;
    QString phone;
    QString email;
    QString street;
    QString city;
    QString licence;
    QString account;
    QString memberId;
    QString passport;
};

inline const QList<Holder> &holders()
{
    // Built on the first call and kept until the program ends, so the references handed to the
    // builders stay valid. unseenPages() indexes entries 0 to 3, so the list needs at least four.
    static const QList<Holder> list{
        {"Emily", "R", "Hartwell", "412-58-3907", "04/12/1985", "(312) 555-0148", "emily.hartwell@example.com",
         "1400 West Adams Street", "Chicago, IL 60607", "H441-7221-3081", "4417221308", "XHW418820557", "C03005988"},
        {"Marcus", "J", "Okonkwo", "523-71-0846", "11/03/1979", "(614) 555-0193", "m.okonkwo@mailbox.org",
         "88 Linden Avenue", "Columbus, OH 43215", "OK5820-1174-33", "2209187734", "BQK305118264", "E48213370"},
        {"Sofia", "L", "Marchetti", "318-40-5529", "07/29/1992", "(503) 555-0127", "sofia.marchetti@example.net",
         "2715 Ridgewood Drive", "Portland, OR 97205", "M2204-8871-05", "5531200987", "PLM772041396", "A77120493"},
        {"David", "K", "Lindqvist", "604-22-7185", "02/17/1968", "(720) 555-0166", "dlindqvist@example.com",
         "41 Birchwood Lane", "Denver, CO 80203", "L116-4409-2275", "8812004417", "DNV550193827", "B20938841"},
    };
    return list;
}

// An identity or insurance card's ground: a gradient under a guilloche of fine waves and a seal.
inline void paintGuilloche(QPainter &p, QSize size, const QColor &from, const QColor &to, const QColor &waves, quint32 seed)
{
    // The seed decides the phase of the waves and nothing else; the gradient, the spacing and the
    // seal are the same for any seed. As the gradient covers the whole area, this has to run
    // before a card's text is drawn.
    QRandomGenerator rng(seed);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, from);
    ground.setColorAt(1, to);
    p.fillRect(QRect(QPoint(0, 0), size), ground);
    const double phase = rng.bounded(6.0);
    // Waves lie 9 pixels apart and swing by at most 14 + 6 = 20 pixels. Starting 20 waves above
    // the card and ending 20 steps below leaves no bare strip at either edge. For a height of 638
    // the range is -20 to 89.
    for (int wave = -20; wave < size.height() / 9 + 20; ++wave) {
        QPainterPath path;
        for (int x = 0; x <= size.width(); x += 5) {
            const double y = wave * 9 + 14 * std::sin(x / 37.0 + wave * 0.45 + phase) + 6 * std::sin(x / 11.0);
            x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        QColor c = waves;
        // Alternate waves are stronger. An odd negative number gives -1 in C++, which still counts
        // as true, so the pattern carries on above the card.
        c.setAlpha(wave % 2 ? 140 : 90);
        p.setPen(QPen(c, 1.3));
        p.drawPath(path);
    }
    QColor seal = waves;
    seal.setAlpha(80);
    p.setPen(QPen(seal, 7));
    // No brush is set, so the seal is a ring. On a 1012 x 638 card its centre is near (729, 319)
    // and its radius about 204 pixels, which puts it behind part of the printed values.
    p.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.5), size.height() * 0.32, size.height() * 0.32);
}

// A driver's licence, 3.375 x 2.125 inches at 300 dpi, text of 20 to 33 pixels.
inline UnseenPage licenceCard(const Holder &h, int variant)
{
    UnseenPage page;
    page.name = QStringLiteral("licence card %1").arg(variant);
    const QSize size(1012, 638);
    PageInk ink(page, size, Qt::white);
    paintGuilloche(ink.painter(), size, QColor(190, 214, 240), QColor(240, 212, 222), QColor(90, 120, 190), 17u + quint32(variant));
    ink.painter().fillRect(QRect(0, 0, size.width(), 78), QColor(30, 60, 130));
    const QString family = variant % 2 ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Sans");
    ink.text(PageInk::font(family, 34, true), 40, 54, QStringLiteral("ILLINOIS  DRIVER'S LICENSE"), Qt::white);
    // A photo box.
    ink.painter().fillRect(QRect(40, 110, 250, 320), QColor(150, 160, 175));
    const QColor navy(25, 30, 80);
    const QFont label = PageInk::font(family, 20, true);
    const QFont value = PageInk::font(family, 30, true);
    // The label's end decides where the number starts, so the gap stays 6 pixels whichever
    // typeface is used.
    double x = ink.text(label, 320, 130, QStringLiteral("DL NO. "), QColor(160, 20, 30));
    ink.item(QStringLiteral("license"), true, value, x + 6, 132, h.licence, navy);
    ink.text(label, 320, 178, QStringLiteral("LN"), QColor(160, 20, 30));
    ink.item(QStringLiteral("name"), false, value, 370, 180, h.last.toUpper(), navy);
    ink.text(label, 320, 222, QStringLiteral("FN"), QColor(160, 20, 30));
    // One item of two words, so the first name and the middle initial get separate map colours.
    ink.item(QStringLiteral("name"), false, value, 370, 224, h.first.toUpper() + u' ' + h.middle, navy);
    ink.item(QStringLiteral("address"), true, PageInk::font(family, 26), 320, 268, h.street.toUpper(), navy);
    ink.item(QStringLiteral("address"), true, PageInk::font(family, 26), 320, 302, h.city.toUpper(), navy);
    x = ink.text(label, 320, 350, QStringLiteral("DOB "), QColor(160, 20, 30));
    ink.item(QStringLiteral("dob"), true, PageInk::font(family, 33, true), x + 6, 352, h.dob, QColor(170, 20, 30));
    x = ink.text(label, 320, 396, QStringLiteral("EXP "), QColor(160, 20, 30));
    // Expiry and issue dates are plain text: they look like the birth date but are in neither the
    // lists nor the map.
    ink.text(PageInk::font(family, 26), x + 6, 398, QStringLiteral("04/12/2029"), navy);
    x = ink.text(label, 620, 396, QStringLiteral("ISS "), QColor(160, 20, 30));
    ink.text(PageInk::font(family, 26), x + 6, 398, QStringLiteral("03/02/2025"), navy);
    ink.text(PageInk::font(family, 22), 320, 440, QStringLiteral("SEX F   HGT 5-06   EYES BRN   CLASS D"), navy);
    ink.text(PageInk::font(family, 20), 40, 600, QStringLiteral("Organ Donor   Veteran   Restrictions: NONE"), navy);
    return page;
}

// The name, member number and birth date are recorded as items. The group number, plan codes and
// service line are plain text, so a check by word map does not look at them.
inline UnseenPage insuranceCard(const Holder &h, int variant)
{
    UnseenPage page;
    page.name = QStringLiteral("insurance card %1").arg(variant);
    const QSize size(1012, 638);
    PageInk ink(page, size, Qt::white);
    paintGuilloche(ink.painter(), size, QColor(214, 238, 226), QColor(190, 220, 240), QColor(60, 150, 130), 31u + quint32(variant));
    const QString family = QStringLiteral("DejaVu Sans");
    const QColor teal(10, 70, 80);
    ink.text(PageInk::font(family, 36, true), 40, 70, QStringLiteral("BlueRiver Health Plan"), teal);
    ink.text(PageInk::font(family, 22), 40, 130, QStringLiteral("Member Name"), teal);
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 30, true), 40, 168,
             h.first.toUpper() + u' ' + h.last.toUpper(), QColor(30, 30, 70));
    ink.text(PageInk::font(family, 22), 40, 222, QStringLiteral("Member ID"), teal);
    ink.item(QStringLiteral("insurance"), true, PageInk::font(family, 30, true), 40, 260, h.memberId, QColor(30, 30, 70));
    ink.text(PageInk::font(family, 22), 40, 314, QStringLiteral("Group No."), teal);
    ink.text(PageInk::font(family, 28), 40, 350, QStringLiteral("004417"), Qt::black);
    ink.text(PageInk::font(family, 22), 560, 222, QStringLiteral("Date of Birth"), teal);
    ink.item(QStringLiteral("dob"), true, PageInk::font(family, 28), 560, 260, h.dob, QColor(30, 30, 70));
    ink.text(PageInk::font(family, 22), 560, 314, QStringLiteral("Rx BIN 610014  PCN 9999"), teal);
    ink.text(PageInk::font(family, 22), 40, 440, QStringLiteral("Copay: PCP $25  Specialist $50  ER $150"), teal);
    ink.text(PageInk::font(family, 20), 40, 590, QStringLiteral("Customer Service 1-800-555-0199  www.blueriver.example"), teal);
    return page;
}

// Unlike the other two cards it has no variant, and its seed is fixed, so the holder alone changes
// what it shows.
inline UnseenPage passportCard(const Holder &h)
{
    UnseenPage page;
    page.name = QStringLiteral("passport card");
    const QSize size(1012, 638);
    PageInk ink(page, size, Qt::white);
    paintGuilloche(ink.painter(), size, QColor(226, 232, 246), QColor(246, 236, 214), QColor(120, 110, 170), 53u);
    const QString family = QStringLiteral("Liberation Sans");
    const QColor ink1(30, 30, 60);
    ink.text(PageInk::font(family, 30, true), 40, 60, QStringLiteral("UNITED STATES OF AMERICA   PASSPORT CARD"), ink1);
    ink.painter().fillRect(QRect(40, 100, 240, 300), QColor(170, 170, 180));
    ink.text(PageInk::font(family, 20), 320, 120, QStringLiteral("Passport Card no."), ink1);
    ink.item(QStringLiteral("passport"), true, PageInk::font(family, 28, true), 320, 154, h.passport, ink1);
    ink.text(PageInk::font(family, 20), 320, 196, QStringLiteral("Surname"), ink1);
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 28, true), 320, 230, h.last.toUpper(), ink1);
    ink.text(PageInk::font(family, 20), 320, 272, QStringLiteral("Given Names"), ink1);
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 28, true), 320, 306, h.first.toUpper(), ink1);
    ink.text(PageInk::font(family, 20), 320, 348, QStringLiteral("Date of Birth"), ink1);
    // A fixed text, not the holder's own date, with the month as a word and marked as outside the
    // known formats. It makes three words: "12", "APR" and "1985".
    ink.item(QStringLiteral("dob"), false, PageInk::font(family, 26), 320, 380, QStringLiteral("12 APR 1985"), ink1);
    ink.text(PageInk::font(family, 20), 620, 348, QStringLiteral("Expires On"), ink1);
    ink.text(PageInk::font(family, 26), 620, 380, QStringLiteral("05 MAR 2033"), ink1);
    return page;
}

// A Letter page at 200 dpi.
constexpr QSize letterPage(1700, 2200);

// An intake form: printed labels, values typed or written by hand.
inline UnseenPage intakeForm(const Holder &h, int variant, bool byHand)
{
    UnseenPage page;
    page.name = QStringLiteral("%1 intake form %2").arg(byHand ? QStringLiteral("hand-filled") : QStringLiteral("typed")).arg(variant);
    page.handwritten = byHand;
    PageInk ink(page, letterPage, QColor(252, 252, 250));
    const QString family = variant % 2 ? QStringLiteral("Liberation Sans") : QStringLiteral("DejaVu Sans");
    ink.text(PageInk::font(family, 46, true), 140, 170, QStringLiteral("Community Health Center"));
    ink.text(PageInk::font(family, 34), 140, 230, QStringLiteral("New Patient Intake Form"));
    ink.rule(140, 260, 1560, 260);
    const QFont label = PageInk::font(family, 28, true);
    const QFont value = PageInk::font(QStringLiteral("DejaVu Sans Mono"), 30);
    // The eight fields use eight seeds in a row, and variants start 31 apart, so no two forms
    // share one: variant 3 uses 793 to 800 and variant 4 starts at 824.
    quint32 seed = 700u + quint32(variant) * 31u;
    double y = 360;
    // Captures y by reference and moves it down 92 pixels after each field, so the order of the
    // calls below is the order on the page. Eight fields take the baseline from 360 to 1096.
    const auto field = [&](const QString &caption, const QString &kind, bool inFormat, const QString &text) {
        ink.text(label, 140, y, caption);
        // The rule lies 10 pixels under the baseline, so descenders and slanted strokes of a value
        // can touch or cross it.
        ink.rule(560, y + 10, 1560, y + 10, QColor(120, 120, 120), 1.5);
        if (byHand)
            ink.handItem(kind, inFormat, 38, 580, y - 2, text, seed++);
        else
            ink.item(kind, inFormat, value, 580, y, text);
        y += 92;
    };
    field(QStringLiteral("Patient Name:"), QStringLiteral("name"), false, h.first + u' ' + h.last);
    field(QStringLiteral("Date of Birth:"), QStringLiteral("dob"), true, h.dob);
    field(QStringLiteral("Social Security No.:"), QStringLiteral("ssn"), true, h.ssn);
    field(QStringLiteral("Home Phone:"), QStringLiteral("phone"), true, h.phone);
    field(QStringLiteral("Email:"), QStringLiteral("email"), true, h.email);
    field(QStringLiteral("Street Address:"), QStringLiteral("address"), true, h.street);
    field(QStringLiteral("City, State, ZIP:"), QStringLiteral("address"), true, h.city);
    field(QStringLiteral("Driver's License No.:"), QStringLiteral("license"), true, h.licence);
    y += 40;
    const QFont body = PageInk::font(family, 26);
    // These lines hold a figure and a date but are recorded as no item. A redaction that covers
    // them hides nothing the page lists as personal.
    for (const QString &line :
         {QStringLiteral("Please list any medications you take and circle the ones taken daily."),
          QStringLiteral("4 List first and circle the conditions that apply to you or your family."),
          QStringLiteral("Our privacy notice (dated April 30, 1984, revised 2019) is available at the front desk."),
          QStringLiteral("Insurance carrier and group number, if any, go on the back of this form.")}) {
        ink.text(body, 140, y, line);
        y += 52;
    }
    y += 60;
    ink.text(label, 140, y, QStringLiteral("Signature"));
    ink.rule(330, y + 10, 1000, y + 10, QColor(120, 120, 120), 1.5);
    ink.text(label, 1060, y, QStringLiteral("Date"));
    // Same format as the birth date above but plain text, so the page holds both a date that is an
    // item and one that is not.
    ink.text(body, 1160, y, QStringLiteral("03/04/2025"));
    return page;
}

// Mixes items standing on lines of their own with items inside sentences, where neighbouring words
// share the line and are not personal.
inline UnseenPage letter(const Holder &h, int variant)
{
    UnseenPage page;
    page.name = QStringLiteral("letter %1").arg(variant);
    PageInk ink(page, letterPage, Qt::white);
    const QString family = variant % 2 ? QStringLiteral("Liberation Serif") : QStringLiteral("DejaVu Serif");
    const QFont body = PageInk::font(family, 30);
    ink.text(PageInk::font(family, 44, true), 160, 180, QStringLiteral("Office of Housing Assistance"));
    ink.text(body, 160, 230, QStringLiteral("City Hall, Room 300"));
    ink.text(body, 160, 340, QStringLiteral("March 4, 2025"));
    double y = 440;
    ink.item(QStringLiteral("name"), false, body, 160, y, h.first + u' ' + h.last);
    // The assignment moves y and passes the new value, so the address lines sit at 484 and 528,
    // under the name at 440.
    ink.item(QStringLiteral("address"), true, body, 160, y += 44, h.street);
    ink.item(QStringLiteral("address"), true, body, 160, y += 44, h.city);
    y += 100;
    double x = ink.text(body, 160, y, QStringLiteral("Dear "));
    // Second appearance of the name, recorded as a new item. Covering just the one in the address
    // block leaves this one's words uncovered.
    x = ink.item(QStringLiteral("name"), false, body, x, y, h.first + u' ' + h.last);
    ink.text(body, x, y, QStringLiteral(":"));
    y += 80;
    // Ordinary prose with amounts, a date and a deadline, all drawn as plain text.
    const QStringList paragraph{
        QStringLiteral("Thank you for your application for rental assistance. We reviewed the"),
        QStringLiteral("documents you sent and the household income of 245.45 10311.2 per period."),
        QStringLiteral("The program follows the federal guidelines and the county agreement"),
        QStringLiteral("(dated April 30, 1984) that still governs eligibility for the units."),
        QStringLiteral("4 List first and circle the household members who receive benefits on"),
        QStringLiteral("the enclosed sheet, and return it within 30 days of this letter."),
    };
    for (const QString &line : paragraph) {
        ink.text(body, 160, y, line);
        y += 46;
    }
    y += 40;
    // Each piece starts at the x the previous one returned, so the sentence closes up around
    // values of any length. A piece drawn without taking over that x would make the next one
    // overlap it.
    x = ink.text(body, 160, y, QStringLiteral("We will call you at "));
    x = ink.item(QStringLiteral("phone"), true, body, x, y, h.phone);
    ink.text(body, x, y, QStringLiteral(" or write to"));
    y += 46;
    x = ink.item(QStringLiteral("email"), true, body, 160, y, h.email);
    ink.text(body, x, y, QStringLiteral(" if anything is missing."));
    y += 46;
    x = ink.text(body, 160, y, QStringLiteral("Your case file lists your date of birth as "));
    x = ink.item(QStringLiteral("dob"), true, body, x, y, h.dob);
    ink.text(body, x, y, QStringLiteral("."));
    y += 120;
    ink.text(body, 160, y, QStringLiteral("Sincerely,"));
    ink.text(body, 160, y + 120, QStringLiteral("Program Staff, Housing Assistance"));
    return page;
}

inline UnseenPage w2Form(const Holder &h, int variant)
{
    UnseenPage page;
    page.name = QStringLiteral("W-2 form %1").arg(variant);
    PageInk ink(page, letterPage, Qt::white);
    const QString family = QStringLiteral("Liberation Sans");
    const QFont small = PageInk::font(family, 22);
    const QFont value = PageInk::font(QStringLiteral("DejaVu Sans Mono"), 30);
    ink.text(PageInk::font(family, 40, true), 120, 150, QStringLiteral("Form W-2 Wage and Tax Statement 2024"));
    // Draws the top and left edges only, with the caption 28 pixels below the top. Values go 80
    // pixels below it, inside a left edge of 100, and rows are 110 apart, which leaves a small gap
    // between them.
    const auto box = [&](double x, double y, double w, const QString &caption) {
        ink.rule(x, y, x + w, y, QColor(60, 60, 60), 2);
        ink.rule(x, y, x, y + 100, QColor(60, 60, 60), 2);
        ink.text(small, x + 10, y + 28, caption);
    };
    double y = 220;
    box(120, y, 700, QStringLiteral("a Employee's social security number"));
    ink.item(QStringLiteral("ssn"), true, value, 140, y + 80, h.ssn);
    y += 110;
    box(120, y, 700, QStringLiteral("b Employer identification number (EIN)"));
    // The employer's number is a fixed text but is recorded as an item, while the employer's name
    // further down is plain text.
    ink.item(QStringLiteral("ein"), true, value, 140, y + 80, QStringLiteral("36-4417221"));
    box(840, y, 700, QStringLiteral("1 Wages, tips, other compensation"));
    ink.text(value, 860, y + 80, QStringLiteral("48500.00"));
    y += 110;
    box(120, y, 700, QStringLiteral("c Employer's name, address, and ZIP code"));
    ink.text(value, 140, y + 80, QStringLiteral("Acme Widgets Inc"));
    box(840, y, 700, QStringLiteral("2 Federal income tax withheld"));
    ink.text(value, 860, y + 80, QStringLiteral("5234.12"));
    y += 110;
    box(120, y, 700, QStringLiteral("e Employee's first name and initial  Last name"));
    // One item of three words, in contrast to the two-word names on the forms and letters.
    ink.item(QStringLiteral("name"), false, value, 140, y + 80, h.first + u' ' + h.middle + u' ' + h.last);
    box(840, y, 700, QStringLiteral("3 Social security wages   4 Social security tax"));
    ink.text(value, 860, y + 80, QStringLiteral("245.45 10311.2"));
    y += 110;
    box(120, y, 700, QStringLiteral("f Employee's address and ZIP code"));
    ink.item(QStringLiteral("address"), true, value, 140, y + 80, h.street);
    box(840, y, 700, QStringLiteral("12a See instructions for box 12"));
    ink.text(value, 860, y + 80, QStringLiteral("200 400 600"));
    y += 110;
    // Carries on the address box above, so it has no caption, and its value sits at 60 instead of
    // 80 pixels below the top.
    box(120, y, 700, QString());
    ink.item(QStringLiteral("address"), true, value, 140, y + 60, h.city);
    box(840, y, 700, QStringLiteral("14 Other"));
    ink.text(value, 860, y + 80, QStringLiteral("IBAN GB33 212A 1234 5678 9012 3456"));
    y += 160;
    for (const QString &line : {QStringLiteral("Copy B To Be Filed With Employee's FEDERAL Tax Return."),
                                QStringLiteral("This information is being furnished to the Internal Revenue Service."),
                                QStringLiteral("4 List first and circle the box numbers that apply to you."),
                                QStringLiteral("Under the treaty (dated April 30, 1984) some wages are exempt.")}) {
        ink.text(PageInk::font(family, 26), 120, y, line);
        y += 48;
    }
    return page;
}

inline UnseenPage payStub(const Holder &h)
{
    UnseenPage page;
    page.name = QStringLiteral("pay stub with cheque");
    PageInk ink(page, letterPage, Qt::white);
    const QString family = QStringLiteral("DejaVu Sans");
    const QFont body = PageInk::font(family, 26);
    const QFont mono = PageInk::font(QStringLiteral("DejaVu Sans Mono"), 26);
    ink.text(PageInk::font(family, 40, true), 140, 160, QStringLiteral("Acme Widgets Inc  Earnings Statement"));
    double x = ink.text(body, 140, 240, QStringLiteral("Employee: "));
    ink.item(QStringLiteral("name"), false, body, x, 240, h.first + u' ' + h.last);
    x = ink.text(body, 900, 240, QStringLiteral("SSN: "));
    // Keeps the last four digits: 123-45-6789 would be drawn as XXX-XX-6789. Without a space it is
    // a single word, so the masked part has to be covered along with the digits.
    ink.item(QStringLiteral("ssn"), true, body, x, 240, QStringLiteral("XXX-XX-") + h.ssn.right(4));
    ink.text(body, 140, 290, QStringLiteral("Pay period 02/01/2025 to 02/15/2025   Pay date 02/20/2025"));
    double y = 380;
    // The columns are lined up with spaces, so these rows need the monospaced font; a proportional
    // one would break the table.
    for (const QString &row : {QStringLiteral("Earnings        Rate    Hours   Current      YTD"),
                               QStringLiteral("Regular        24.50    80.00   1960.00   5880.00"),
                               QStringLiteral("Overtime       36.75     4.00    147.00    294.00"),
                               QStringLiteral("Federal tax                      -245.45   -736.35"),
                               QStringLiteral("Social security                  -130.63   -391.89"),
                               QStringLiteral("Net pay                          1502.37   4507.11"),
                               QStringLiteral("Totals           200     400      600     10311.2")}) {
        ink.text(mono, 140, y, row);
        y += 46;
    }
    ink.rule(100, 900, 1600, 900, QColor(90, 90, 90), 2);
    // The cheque, on a tinted security ground.
    ink.painter().fillRect(QRect(120, 940, 1460, 560), QColor(222, 236, 222));
    x = ink.text(body, 160, 1020, QStringLiteral("Pay to the order of "));
    // The name again, larger and on the tinted ground, as an item of its own. The fill has to come
    // before the cheque's text, or it would paint over it.
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 30, true), x, 1020, h.first + u' ' + h.last);
    ink.text(PageInk::font(family, 30, true), 1200, 1020, QStringLiteral("$1,502.37"));
    ink.text(body, 160, 1080, QStringLiteral("One thousand five hundred two and 37/100 dollars"));
    ink.item(QStringLiteral("address"), true, body, 160, 1160, h.street);
    ink.item(QStringLiteral("address"), true, body, 160, 1200, h.city);
    x = ink.text(body, 160, 1320, QStringLiteral("Routing No. 021000021   Account No. "));
    // Starts at the end of the routing text on the same line. The account number is an item, the
    // routing number is not, so a check can tell whether the right half of the line was covered.
    ink.item(QStringLiteral("account"), true, body, x, 1320, h.account);
    return page;
}

inline UnseenPage resume(const Holder &h)
{
    UnseenPage page;
    page.name = QStringLiteral("resume");
    PageInk ink(page, letterPage, Qt::white);
    const QString family = QStringLiteral("Liberation Sans");
    const QFont body = PageInk::font(family, 28);
    ink.item(QStringLiteral("name"), false, PageInk::font(family, 60, true), 160, 200, h.first + u' ' + h.last);
    double x = ink.item(QStringLiteral("email"), true, body, 160, 270, h.email);
    x = ink.text(body, x, 270, QStringLiteral("  |  "));
    ink.item(QStringLiteral("phone"), true, body, x, 270, h.phone);
    x = ink.item(QStringLiteral("address"), true, body, 160, 316, h.street);
    // The city follows 20 pixels after the end of the street, so its place depends on the street's
    // width.
    ink.item(QStringLiteral("address"), true, body, x + 20, 316, h.city);
    double y = 420;
    for (const QString &line :
         {QStringLiteral("Experience"), QStringLiteral("Senior Analyst, Northgate Logistics  2019 - present"),
          QStringLiteral("Led the move of 200 400 600 unit routes to the new planning system."),
          QStringLiteral("Analyst, Harbor Freight Partners  2015 - 2019"),
          QStringLiteral("Cut the cost per shipment from 245.45 to 198.20 over two years."), QStringLiteral("Education"),
          QStringLiteral("B.S. Industrial Engineering, State University  2015"), QStringLiteral("Skills"),
          QStringLiteral("SQL, Python, forecasting, vendor contracts, team leadership")}) {
        // Length stands in for a heading flag: "Experience", "Education" and "Skills" have 10, 9
        // and 6 characters and come out bold. A new body line under 12 characters would be set as
        // a heading too.
        ink.text(line.size() < 12 ? PageInk::font(family, 34, true) : body, 160, y, line);
        y += 56;
    }
    return page;
}

// A page that holds no personal data and reads well: a bar chart with its axes and captions.
inline UnseenPage chartPage()
{
    UnseenPage page;
    page.name = QStringLiteral("chart");
    PageInk ink(page, letterPage, Qt::white);
    const QString family = QStringLiteral("DejaVu Sans");
    ink.text(PageInk::font(family, 40, true), 160, 180, QStringLiteral("Quarterly Shipments by Region"));
    ink.rule(260, 1500, 1500, 1500);
    ink.rule(260, 400, 260, 1500);
    const QList<QColor> colours{QColor(70, 110, 180), QColor(200, 120, 60), QColor(90, 160, 90), QColor(170, 80, 140)};
    for (int i = 0; i < 8; ++i) {
        // A fixed spread instead of random heights, from 200 to 999 by the formula and so below
        // the top of the axis, which is 1100 pixels high. Bar 0 is 200 high, bar 5 is 200 + 685 =
        // 885, and bar 6 wraps round to 222.
        const int height = 200 + (i * 137) % 800;
        ink.painter().fillRect(QRect(320 + i * 145, 1500 - height, 100, height), colours[i % 4]);
        ink.text(PageInk::font(family, 24), 320 + i * 145, 1540, QStringLiteral("Q%1").arg(i % 4 + 1));
    }
    // One unit is one pixel, so the label for 1000 belongs 1000 pixels above the axis line at
    // 1500. The extra 8 pixels of baseline centre the digits roughly on their level.
    for (int t = 0; t <= 5; ++t)
        ink.text(PageInk::font(family, 24), 150, 1508 - t * 200, QString::number(t * 200));
    ink.text(PageInk::font(family, 28), 160, 1650, QStringLiteral("Figure 3. Shipments rose in every region in the second year."));
    return page;
}

// A page that holds a photograph (a landscape of gradients and grain) and a caption.
inline UnseenPage photographPage()
{
    UnseenPage page;
    page.name = QStringLiteral("photograph");
    PageInk ink(page, letterPage, Qt::white);
    // The gradient runs over the same 300 to 1100 as the rectangle it fills, so both end colours
    // show in full.
    QLinearGradient sky(0, 300, 0, 1100);
    sky.setColorAt(0, QColor(120, 170, 220));
    sky.setColorAt(1, QColor(230, 210, 180));
    ink.painter().fillRect(QRect(160, 300, 1380, 800), sky);
    QPainterPath hills;
    hills.moveTo(160, 1100);
    // The two sines move the ridge by at most 110 pixels about 850, so it stays between 740 and
    // 960, inside the picture. The path then drops to the lower right corner, and filling closes
    // it along the bottom.
    for (int x = 160; x <= 1540; x += 20)
        hills.lineTo(x, 850 + 80 * std::sin(x / 140.0) + 30 * std::sin(x / 37.0));
    hills.lineTo(1540, 1100);
    ink.painter().fillPath(hills, QColor(60, 100, 60));
    QRandomGenerator rng(99);
    // The ranges leave room for the 3 x 6 flecks, so none reaches past the picture's right edge at
    // 1540 or its bottom at 1100.
    for (int i = 0; i < 400; ++i)
        ink.painter().fillRect(QRectF(160 + rng.bounded(1370.0), 900 + rng.bounded(190.0), 3, 6), QColor(30, 60, 30));
    ink.text(PageInk::font(QStringLiteral("DejaVu Serif"), 28), 160, 1180,
             QStringLiteral("The valley at dawn, seen from the north ridge trail."));
    return page;
}

// Photographed: the page turned on a dark table, lit unevenly, a little blurred and grainy.
inline UnseenPage photographed(UnseenPage page, double angle, quint32 seed)
{
    page.name += QStringLiteral(" (photographed)");
    const QSize size = page.image.size();
    // A twelfth of the width on each side leaves room for the turned corners: a 1700-pixel page
    // gets 141 and becomes 1982 x 2482. The angles used here are at most 3 degrees; a much larger
    // one would cut corners off, and the words there with them.
    const int margin = size.width() / 12;
    const QSize out(size.width() + 2 * margin, size.height() + 2 * margin);
    // Read from the last call back: the page's centre goes to the origin, the page is turned
    // there, then moved to the centre of the larger image. The angle is in degrees, and a positive
    // one turns clockwise on screen.
    QTransform t;
    t.translate(out.width() / 2.0, out.height() / 2.0);
    t.rotate(angle);
    t.translate(-size.width() / 2.0, -size.height() / 2.0);
    QImage shot(out, QImage::Format_RGB32);
    shot.fill(QColor(58, 52, 48));
    QImage map(out, QImage::Format_RGB32);
    map.fill(Qt::black);
    {
        QPainter p(&shot);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(t);
        p.drawImage(0, 0, page.image);
        // The map is turned by the same transform but without smoothing. Smoothing would mix
        // colours into false ids: word colour 4 blended half with black gives 2, which names
        // another word.
        QPainter m(&map);
        m.setTransform(t);
        m.drawImage(0, 0, page.wordMap);
    }
    // Uneven light, then blur and grain.
    QRandomGenerator rng(seed);
    // The brightest point falls somewhere between 30 and 70 percent of the width and of the
    // height, depending on the seed.
    const double cx = out.width() * (0.3 + rng.bounded(0.4));
    const double cy = out.height() * (0.3 + rng.bounded(0.4));
    const double reach = std::hypot(out.width(), out.height());
    // The blur reads from shot and writes to lit, so no pixel is computed from neighbours already
    // blurred. The outermost pixels, which have no full set of neighbours, keep the copied value.
    QImage lit = shot;
    for (int y = 1; y < out.height() - 1; ++y) {
        const QRgb *above = reinterpret_cast<const QRgb *>(shot.constScanLine(y - 1));
        const QRgb *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        const QRgb *below = reinterpret_cast<const QRgb *>(shot.constScanLine(y + 1));
        QRgb *dst = reinterpret_cast<QRgb *>(lit.scanLine(y));
        for (int x = 1; x < out.width() - 1; ++x) {
            // Light falls from 1.04 at the bright point by 0.32 per image diagonal: half a
            // diagonal away it is 1.04 - 0.16 = 0.88.
            const double light = 1.04 - 0.32 * std::hypot(x - cx, y - cy) / reach;
            int c[3] = {0, 0, 0};
            for (const QRgb *r : {above, row, below})
                for (int dx = -1; dx <= 1; ++dx) {
                    // Weights are 4 for the centre, 2 for the four direct neighbours and 1 for the
                    // corners. They add up to 16, the divisor below, so an even area keeps its
                    // brightness.
                    const int w = (dx == 0 && r == row) ? 4 : (dx == 0 || r == row ? 2 : 1);
                    c[0] += qRed(r[x + dx]) * w;
                    c[1] += qGreen(r[x + dx]) * w;
                    c[2] += qBlue(r[x + dx]) * w;
                }
            // From -9 to 9, drawn once a pixel and added to all three channels, so the grain
            // changes brightness and not hue.
            const int grain = int(rng.bounded(19)) - 9;
            // Clamping is needed because light above 1 and the grain can leave the byte range:
            // white at the bright point gives int(255 * 1.04) = 265, and dark pixels can fall
            // below 0.
            dst[x] = qRgb(qBound(0, int(c[0] / 16 * light) + grain, 255), qBound(0, int(c[1] / 16 * light) + grain, 255),
                          qBound(0, int(c[2] / 16 * light) + grain, 255));
        }
    }
    page.image = lit;
    // The map gets neither blur nor light nor grain. It marks the turned glyphs themselves, not
    // the faint rim the blur adds around them.
    page.wordMap = map;
    return page;
}

// The set: 22 pages.
inline QList<UnseenPage> unseenPages()
{
    // Each call draws the whole set anew, so a caller that needs it more than once should keep the
    // list.
    const QList<Holder> &h = holders();
    QList<UnseenPage> pages;
    // Variants set the page names, and on most kinds their parity picks the typeface. The
    // photographed pages use seeds 1 to 7, one each, so light and grain differ between them.
    pages << licenceCard(h[0], 0) << licenceCard(h[1], 1) << photographed(licenceCard(h[2], 2), 3.0, 1)
          << insuranceCard(h[3], 0) << photographed(insuranceCard(h[0], 1), -2.0, 2) << passportCard(h[1]);
    pages << intakeForm(h[2], 0, false) << intakeForm(h[3], 1, false) << photographed(intakeForm(h[0], 2, false), 1.5, 3);
    pages << intakeForm(h[1], 3, true) << intakeForm(h[2], 4, true) << photographed(intakeForm(h[3], 5, true), -1.2, 4);
    pages << letter(h[0], 0) << letter(h[1], 1) << photographed(letter(h[2], 2), 2.0, 5);
    pages << w2Form(h[3], 0) << photographed(w2Form(h[0], 1), -1.0, 6);
    pages << payStub(h[1]) << resume(h[2]) << photographed(resume(h[3]), 1.0, 7);
    pages << chartPage() << photographPage();
    return pages;
}

} // namespace quendral::bench
