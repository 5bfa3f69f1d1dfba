#include "tst_ink_boxes.h"

#include "host/linux/ink_mask.h"
#include "parts_in_turn.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>
#include <QTextLayout>

#include <cmath>

using namespace quendral;

namespace {

constexpr int dotsPerInch = 300;

// One drawn word and the pixels of its own ink (coverage of at least half), as drawn on the page.
struct InkedWord {
    QString text;
    QImage coverage; // Grayscale8, the word alone, white on black, cut to `ink`
    QRect ink;

    bool inked(int x, int y) const { return ink.contains(x, y) && coverage.constScanLine(y - ink.y())[x - ink.x()] >= 128; }
};

struct InkedPage {
    QImage image;
    QList<InkedWord> words;
};

// Scanned: off-white paper as a scanner hands it over, slightly blurred, with grain and specks.
enum class Paper { White, GreyNoisy, YellowWithRedInk, PatternedCard, Scanned };

// An identity card's ground: a gradient from blue to rose under a guilloche of fine wavy lines
// and a faint seal, the kind of ground that stands out from plain paper less than the ink does.
void paintCardGround(QImage &image)
{
    QPainter painter(&image);
    QLinearGradient ground(0, 0, image.width(), image.height());
    ground.setColorAt(0, QColor(196, 220, 244));
    ground.setColorAt(0.5, QColor(232, 236, 214));
    ground.setColorAt(1, QColor(244, 206, 220));
    painter.fillRect(image.rect(), ground);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int wave = -20; wave < image.height() / 9 + 20; ++wave) {
        QPainterPath path;
        for (int x = 0; x <= image.width(); x += 6) {
            const double y = wave * 9 + 14 * std::sin(x / 37.0 + wave * 0.45) + 6 * std::sin(x / 11.0);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        painter.setPen(QPen(wave % 2 ? QColor(120, 160, 205, 150) : QColor(205, 130, 160, 130), 1.4));
        painter.drawPath(path);
    }
    painter.setPen(QPen(QColor(90, 130, 180, 90), 6));
    painter.drawEllipse(QPointF(image.width() * 0.7, image.height() * 0.45), image.height() * 0.3, image.height() * 0.3);
}

// The page turned about its centre, as a slightly crooked scan.
QTransform pageTurn(QSize size, double angle)
{
    QTransform turn;
    turn.translate(size.width() / 2.0, size.height() / 2.0);
    turn.rotate(angle);
    turn.translate(-size.width() / 2.0, -size.height() / 2.0);
    return turn;
}

// A word's coverage, painted alone in a small image around its glyphs at `area` of the upright
// page and turned with the page (the same transform, shifted by whole pixels, so the same
// pixels), cut to its ink.
void turnCoverage(InkedWord &word, const QImage &upright, QPoint area, const QTransform &turn)
{
    QImage turned = upright;
    QPoint at = area;
    if (!turn.isIdentity()) {
        const QRect out = turn.mapRect(QRectF(QPointF(area), QSizeF(upright.size()))).toAlignedRect().adjusted(-2, -2, 2, 2);
        turned = QImage(out.size(), QImage::Format_Grayscale8);
        turned.fill(0);
        QPainter p(&turned);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(-out.topLeft());
        p.setTransform(turn, true);
        p.drawImage(area, upright);
        at = out.topLeft();
    }
    QRect ink;
    for (int y = 0; y < turned.height(); ++y) {
        const uchar *line = turned.constScanLine(y);
        for (int x = 0; x < turned.width(); ++x)
            if (line[x] >= 128)
                ink |= QRect(x, y, 1, 1);
    }
    word.coverage = turned.copy(ink);
    word.ink = ink.translated(at);
}

// The optics' small blur (three taps each way), then grain, sensor noise and dust, in grey.
QImage scannedPaper(const QImage &paper)
{
    const QImage grey = paper.convertToFormat(QImage::Format_Grayscale8);
    QImage scanned = grey.copy();
    quint32 seed = 2463534242u;
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar *above = grey.constScanLine(y - 1);
        const uchar *row = grey.constScanLine(y);
        const uchar *below = grey.constScanLine(y + 1);
        uchar *out = scanned.scanLine(y);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            int sum = 0;
            for (int dx = -1; dx <= 1; ++dx)
                sum += above[x + dx] + 2 * row[x + dx] + below[x + dx];
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int dust = (seed >> 20) % 211 == 0 ? 60 : 0;
            out[x] = uchar(std::clamp(sum / 12 + int(seed % 13) - 6 - dust, 0, 255));
        }
    }
    return scanned;
}

// Lines laid out whole (as a PDF renderer sets them, kerning and fractional positions included),
// each word painted from the line's own glyph runs so that its ink is known pixel for pixel.
// Ruled: a table, a rule above every line and below the last, and one down each side; a tight
// table's rule above a line touches the tops of its tallest glyphs.
enum class Rules { None, Loose, Tight };
InkedPage drawLines(const QList<QPair<QFont, QStringList>> &blocks, QSize size, Paper paper, double angle,
                    double lineSpacing, Rules rules = Rules::None)
{
    const QColor inkColour = paper == Paper::YellowWithRedInk ? QColor(200, 30, 40)
                             : paper == Paper::PatternedCard  ? QColor(28, 36, 88)
                                                              : QColor(Qt::black);
    const QTransform turn = angle == 0 ? QTransform() : pageTurn(size, angle);
    InkedPage page;
    QImage upright(size, QImage::Format_RGB32);
    const QColor paperColour = paper == Paper::YellowWithRedInk ? QColor(250, 240, 170)
                               : paper == Paper::Scanned        ? QColor(246, 244, 238)
                                                                : QColor(Qt::white);
    upright.fill(paperColour);
    if (paper == Paper::PatternedCard)
        paintCardGround(upright);
    QPainter painter(&upright);
    painter.setPen(inkColour);
    double top = 120;
    for (const auto &[font, lines] : blocks) {
        for (const QString &line : lines) {
            QTextLayout layout(line, font);
            layout.beginLayout();
            QTextLine text = layout.createLine();
            text.setLineWidth(size.width());
            layout.endLayout();
            const QPointF origin(200, top);
            qsizetype from = 0;
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const qsizetype at = line.indexOf(word, from);
                from = at + word.size();
                const QList<QGlyphRun> runs = layout.glyphRuns(int(at), int(word.size()));
                QRectF glyphs;
                for (const QGlyphRun &run : runs)
                    glyphs |= run.boundingRect().translated(origin);
                const QRect area = glyphs.toAlignedRect().adjusted(-8, -8, 8, 8);
                QImage alone(area.size(), QImage::Format_Grayscale8);
                alone.fill(0);
                QPainter coverage(&alone);
                coverage.setPen(Qt::white);
                coverage.translate(-area.topLeft());
                for (const QGlyphRun &run : runs) {
                    coverage.drawGlyphRun(origin, run);
                    painter.drawGlyphRun(origin, run);
                }
                coverage.end();
                InkedWord inked{word, {}, {}};
                turnCoverage(inked, alone, area.topLeft(), turn);
                page.words.append(inked);
            }
            if (rules != Rules::None) {
                const double rule = rules == Rules::Tight
                                        ? top + text.ascent() + QFontMetricsF(font).tightBoundingRect(line).top() - 1
                                        : top - text.height() * (lineSpacing - 1) / 2;
                painter.fillRect(QRectF(150, rule - 1, size.width() - 300, 2), inkColour);
                painter.fillRect(QRectF(150, rule + text.height() * lineSpacing - 1, size.width() - 300, 2), inkColour);
                for (const double x : {150.0, size.width() - 152.0})
                    painter.fillRect(QRectF(x, rule, 2, text.height() * lineSpacing), inkColour);
            }
            top += text.height() * lineSpacing;
        }
    }
    painter.end();

    page.image = upright;
    if (angle != 0) {
        page.image.fill(paperColour);
        if (paper == Paper::PatternedCard)
            paintCardGround(page.image);
        QPainter p(&page.image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(turn);
        p.drawImage(0, 0, upright);
    }
    if (paper == Paper::Scanned)
        page.image = scannedPaper(page.image);
    if (paper == Paper::GreyNoisy) {
        // A grey scan: every pixel's paper between 190 and 219, the ink darkening it.
        page.image = page.image.convertToFormat(QImage::Format_Grayscale8);
        QRandomGenerator noise(19);
        for (int y = 0; y < size.height(); ++y) {
            uchar *line = page.image.scanLine(y);
            for (int x = 0; x < size.width(); ++x)
                line[x] = uchar((190 + noise.bounded(30)) * line[x] / 255);
        }
    }
    return page;
}

int inkInside(const InkedWord &word, const QRect &box)
{
    const QRect area = box & word.ink;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += word.inked(x, y) ? 1 : 0;
    return count;
}

QFont fontAt(const QString &family, double points)
{
    QFont font(family);
    font.setPixelSize(qRound(points * dotsPerInch / 72));
    return font;
}

QList<QRect> wordBoxes(const QList<RecognisedLine> &lines)
{
    QList<QRect> boxes;
    for (const RecognisedLine &line : lines)
        for (const RecognisedWord &word : line.words)
            boxes.append(QRectF(word.x, word.y, word.width, word.height).toAlignedRect());
    return boxes;
}

enum class Check {
    // Nine in ten words read, every word held whole, no box takes another word's ink.
    EveryWord,
    // Nine in ten words read, every word held whole by its own boxes; a box may reach over
    // the descenders of a dense line above.
    OwnWords,
    // A quarter of the e-mail addresses read at least (the recogniser loses whole rows of a
    // turned table in a serif face), every word read held whole by the boxes; over-redaction
    // allowed.
    ReadWords,
};

// Every ink pixel of a drawn word lies in the box of a word read from it (a word that the engine
// splits in two is covered by both). A box belongs to the drawn word that has the most ink in it.
void verifyHeldWhole(const InkedPage &page, const QList<QRect> &boxes, Check check)
{
    if (check != Check::ReadWords)
        QVERIFY(boxes.size() >= page.words.size() * 9 / 10);
    QList<int> owners;
    for (const QRect &box : boxes) {
        int owner = -1;
        int most = 0;
        for (qsizetype k = 0; k < page.words.size(); ++k)
            if (const int ink = inkInside(page.words[k], box); ink > most) {
                most = ink;
                owner = int(k);
            }
        owners.append(owner);
    }
    QStringList outside;
    QStringList unread;
    qsizetype addresses = 0;
    for (qsizetype k = 0; k < page.words.size(); ++k) {
        const InkedWord &word = page.words[k];
        addresses += word.text.contains(u'@') ? 1 : 0;
        int left = 0;
        int total = 0;
        for (int y = word.ink.top(); y <= word.ink.bottom(); ++y) {
            for (int x = word.ink.left(); x <= word.ink.right(); ++x) {
                if (!word.inked(x, y))
                    continue;
                bool covered = false;
                for (qsizetype b = 0; b < boxes.size() && !covered; ++b)
                    covered = (check == Check::ReadWords || owners[b] == k) && boxes[b].contains(x, y);
                left += covered ? 0 : 1;
                ++total;
            }
        }
        // Unread: the boxes hold less than half its ink.
        if (check == Check::ReadWords && 2 * left > total) {
            if (word.text.contains(u'@'))
                unread << word.text;
            continue;
        }
        if (left > 0)
            outside << QStringLiteral("%1 ink pixels of \"%2\" at %3,%4").arg(left).arg(word.text).arg(word.ink.x()).arg(word.ink.y());
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", ")) + QStringLiteral(" outside its boxes")));
    QVERIFY2(unread.size() * 4 <= addresses * 3, qPrintable(QStringLiteral("not read: ") + unread.join(QStringLiteral(", "))));
    if (check != Check::EveryWord)
        return;
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        if (owners[b] < 0)
            continue;
        for (qsizetype k = 0; k < page.words.size(); ++k) {
            if (k == owners[b])
                continue;
            const int taken = inkInside(page.words[k], boxes[b]);
            QVERIFY2(taken == 0, qPrintable(QStringLiteral("the box of \"%1\" at %2 takes %3 pixels of \"%4\"")
                                                 .arg(page.words[owners[b]].text)
                                                 .arg(QStringLiteral("%1,%2 %3x%4").arg(boxes[b].x()).arg(boxes[b].y()).arg(boxes[b].width()).arg(boxes[b].height()))
                                                 .arg(taken)
                                                 .arg(page.words[k].text)));
        }
    }
}

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// One row of a table: a face on a paper, straight or turned; further columns follow it.
QTestData &addCase(const char *family, Paper paper, double angle = 0)
{
    const char *on = paper == Paper::White              ? "on white"
                     : paper == Paper::GreyNoisy        ? "on grey noise"
                     : paper == Paper::YellowWithRedInk ? "red ink on yellow paper"
                                                        : "on a patterned card";
    const QString turned = angle == 0 ? QString() : QStringLiteral(" turned %1 degrees").arg(angle);
    return QTest::addRow("%s %s%s", family, on, qPrintable(turned)) << QString::fromLatin1(family) << paper << angle;
}

} // namespace

void InkBoxesTest::initTestCase()
{
    QVERIFY2(m_engine.init({QStringLiteral("eng")}), "the English Tesseract data is not installed");
}

// Each face, each paper and both turns once, not every combination: a recognition per row.
void InkBoxesTest::boxesHoldTheirWordsWhole_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("angle");
    addCase("DejaVu Sans", Paper::White);
    addCase("DejaVu Sans", Paper::White, 2);
    // DejaVu Serif's "4417" on grey noise turned 2 degrees lost its 7 to Tesseract's box.
    addCase("DejaVu Serif", Paper::GreyNoisy, 2);
    addCase("DejaVu Serif", Paper::YellowWithRedInk);
    addCase("Liberation Mono", Paper::GreyNoisy, 2);
}

void InkBoxesTest::boxesHoldTheirWordsWhole()
{
    QFETCH(QString, family);
    QFETCH(Paper, paper);
    QFETCH(double, angle);
    const QStringList lines{QStringLiteral("Your account ending 4417 will be charged"),
                            QStringLiteral("Cards 1111 and 0000 are closed"),
                            QStringLiteral("Call (312) 555-0148 about MRN-1234567"),
                            QStringLiteral("SSN 123-45-6789 on file"),
                            QStringLiteral("Quickly jumping gypsy façade résumé naïve Zoë"),
                            // Initials: a capital and its full stop, the rise of two glyphs.
                            QStringLiteral("Signed by Richard M. Daley, Mayor, and David R. Hyde")};
    const InkedPage page = drawLines({{fontAt(family, 8), lines},
                                      {fontAt(family, 10), lines},
                                      {fontAt(family, 12), lines},
                                      {italic(fontAt(family, 10)), lines}},
                                     QSize(1900, 2300), paper, angle, 1.5);
    verifyHeldWhole(page, wordBoxes(m_engine.recognise(page.image)), Check::EveryWord);
}

void InkBoxesTest::cardBoxesHoldTheirWordsWhole_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("angle");
    addCase("DejaVu Sans", Paper::PatternedCard);
    addCase("Liberation Sans", Paper::PatternedCard, 1.5);
    addCase("DejaVu Serif", Paper::PatternedCard);
}

// A driver's licence: the values in 20 to 33 pixel capitals and digits on a coloured,
// patterned ground. Every glyph of every word read lies inside its box.
void InkBoxesTest::cardBoxesHoldTheirWordsWhole()
{
    QFETCH(QString, family);
    QFETCH(Paper, paper);
    QFETCH(double, angle);
    const QStringList fields{QStringLiteral("DL D4417-2213-0815"), QStringLiteral("DOB 04/12/1985"),
                             QStringLiteral("LN HARTWELL FN EMILY"), QStringLiteral("1400 WEST ADAMS STREET"),
                             QStringLiteral("CHICAGO, IL 60607"), QStringLiteral("EXP 04/12/2029 SEX F HGT 5-06")};
    QList<QPair<QFont, QStringList>> blocks;
    for (const int pixels : {20, 26, 33}) {
        QFont font(family);
        font.setPixelSize(pixels);
        blocks.append({font, fields});
    }
    const InkedPage page = drawLines(blocks, QSize(1500, 1300), paper, angle, 1.35);
    verifyHeldWhole(page, wordBoxes(m_engine.recognise(page.image)), Check::ReadWords);
}

void InkBoxesTest::turnedTableHoldsItsWordsWhole_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("tight");
    addCase("DejaVu Sans", Paper::White) << false;
    addCase("DejaVu Sans", Paper::GreyNoisy, 1.7) << false;
    addCase("DejaVu Serif", Paper::White, 1.7) << false;
    addCase("Liberation Mono", Paper::YellowWithRedInk) << false;
    addCase("Liberation Mono", Paper::White, 1.7) << false;
    // The rules' removal takes the tips of "l", "k" and "d" and the dots of "i" with them. (The
    // recogniser loses most rows of the serif and monospaced faces so close under their rules.)
    QTest::addRow("DejaVu Sans on white turned 1.7 degrees, the rules touching the glyphs")
        << QStringLiteral("DejaVu Sans") << Paper::White << 1.7 << true;
}

// A ruled table of e-mail addresses scanned turned: a word rises across its cell and its tall
// glyphs ("l", "(", "d") come close to the rule above.
void InkBoxesTest::turnedTableHoldsItsWordsWhole()
{
    QFETCH(QString, family);
    QFETCH(Paper, paper);
    QFETCH(double, angle);
    QFETCH(bool, tight);
    const QStringList names{"lindsay.holden", "d.child", "ella.lloyd", "bradley.field", "hilda.kohl", "todd.blackwell"};
    QStringList rows;
    for (qsizetype r = 0; r < names.size(); ++r)
        rows << QStringLiteral("%1@fieldhold.org   (%2) 555-01%3   Lodge Hall").arg(names[r]).arg(212 + r * 101).arg(40 + r);
    const InkedPage page = drawLines({{fontAt(family, 9), rows}, {fontAt(family, 11), rows}}, QSize(tight ? 2550 : 1900, 1400),
                                     paper, angle, 1.3, tight ? Rules::Tight : Rules::Loose);
    verifyHeldWhole(page, wordBoxes(m_engine.recognise(page.image)), Check::ReadWords);
}

void InkBoxesTest::turnedTableKeepsRowHeights()
{
    QStringList rows;
    for (int r = 0; r < 20; ++r)
        rows << QStringLiteral("Item %1   Account %2   Amount $%3.%4   Due 0%5/1%6/2024")
                    .arg(r + 1)
                    .arg(44170000 + r * 1379)
                    .arg(100 + r * 37)
                    .arg(10 + r)
                    .arg(1 + r % 9)
                    .arg(r % 10);
    const QFont font = fontAt(QStringLiteral("DejaVu Sans"), 9);
    const auto tallest = [&](double angle) {
        InkedPage page = drawLines({{font, rows}}, QSize(2550, 1400), Paper::White, 0, 1.25);
        // The rules: under every row and at both ends, as one ruled grid.
        const double step = QFontMetricsF(font).height() * 1.25;
        const double top = 120 - (step - QFontMetricsF(font).height()) / 2;
        QPainter painter(&page.image);
        painter.setPen(QPen(Qt::black, 2));
        for (int r = 0; r <= rows.size(); ++r)
            painter.drawLine(QPointF(190, top + r * step), QPointF(2400, top + r * step));
        for (const double x : {190.0, 2400.0})
            painter.drawLine(QPointF(x, top), QPointF(x, top + rows.size() * step));
        painter.end();
        QImage scanned = page.image;
        if (angle != 0) {
            scanned.fill(Qt::white);
            QPainter turn(&scanned);
            turn.setRenderHint(QPainter::SmoothPixmapTransform);
            turn.translate(1275, 700);
            turn.rotate(angle);
            turn.translate(-1275, -700);
            turn.drawImage(0, 0, page.image);
        }
        int height = 0;
        for (const RecognisedLine &line : m_engine.recognise(scanned))
            for (const RecognisedWord &word : line.words)
                // Marks read off a rule have no ink of their own once the rules are out, and
                // keep the engine's box; they are never a value.
                if (std::any_of(word.text.cbegin(), word.text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                    height = std::max(height, int(std::ceil(word.height)));
        return height;
    };
    const int straight = tallest(0);
    const int turned = tallest(2);
    QVERIFY(straight > 20);
    QVERIFY2(turned <= straight * 3 / 2, qPrintable(QStringLiteral("%1 px turned against %2 straight").arg(turned).arg(straight)));
}

// A dense letter in 10 points: nine to eleven words a line, values among them, each e-mail address
// after a word set close before it.
QStringList denseLetterLines()
{
    const QStringList filler{"the", "report", "of", "services", "rendered", "during", "period", "account",
                             "summary", "balance", "payment", "received", "notes", "office", "claim"};
    const QStringList names{"Mary Kowalczyk", "John Okafor", "Elena Petrova", "David Lindqvist", "Amira Haddad"};
    QStringList lines;
    for (int line = 0; line < 48; ++line) {
        QStringList words;
        for (int w = 0; w < 3; ++w)
            words << filler[(10 + line * 3 + w * 7) % filler.size()];
        for (int v = 0; v < 2; ++v) {
            const int n = 262 + line * 3 + v;
            switch (n % 4) {
            case 0: words << names[n % names.size()]; break;
            case 1: words << QStringLiteral("(555) %1-%2").arg(100 + n % 900).arg(1000 + (n * 7) % 9000); break;
            case 2: words << QStringLiteral("account jdoe.%1@example.com").arg(n); break;
            default: words << QStringLiteral("SSN %1-%2-%3").arg(100 + n % 800).arg(10 + n % 89).arg(1000 + n % 8999); break;
            }
            words << filler[(line + v) % filler.size()];
        }
        lines << words.join(u' ');
    }
    return lines;
}

void InkBoxesTest::denseScanReadInPartsHoldsItsWordsWhole_data()
{
    QTest::addColumn<int>("parts");
    QTest::newRow("in parts") << 4;
    QTest::newRow("whole") << 1;
}

// A dense scanned page read in parts or whole: where the recogniser's boxes of neighbouring words drift
// into each other, every word's box still holds all of its letters (an address whose first
// letters fell into the word before it stayed readable beside its bar).
void InkBoxesTest::denseScanReadInPartsHoldsItsWordsWhole()
{
    const InkedPage page = drawLines({{fontAt(QStringLiteral("DejaVu Sans"), 10), denseLetterLines()}}, QSize(2550, 3300),
                                     Paper::Scanned, -0.24, 1.27);
    QFETCH(int, parts);
    PartsInTurn runner(parts);
    const TesseractOcrEngine::Reading reading = m_engine.read(page.image, &runner);
    QCOMPARE(runner.ran > 1, parts > 1);
    verifyHeldWhole(page, wordBoxes(reading.lines), Check::OwnWords);
}

void InkBoxesTest::rulesAreTakenOutFromTheirLength_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("across"); // else down the page
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("stepEvery"); // pixels along the stroke per step aside; 0 for straight
    QTest::addColumn<int>("thickness");
    QTest::addColumn<bool>("rule");
    // Sizes that are no multiple of the mask's tiles or of the runs it takes pixels in.
    QTest::newRow("across, as long as a rule") << QSize(301, 47) << true << QPoint(20, 20) << 80 << 0 << 1 << true;
    QTest::newRow("across, a pixel short") << QSize(301, 47) << true << QPoint(20, 20) << 79 << 0 << 1 << false;
    QTest::newRow("across, turned") << QSize(301, 47) << true << QPoint(3, 5) << 260 << 17 << 1 << true;
    QTest::newRow("across the top row, edge to edge") << QSize(97, 30) << true << QPoint(0, 0) << 97 << 0 << 1 << true;
    QTest::newRow("down, as long as a rule") << QSize(33, 257) << false << QPoint(16, 40) << 80 << 0 << 1 << true;
    QTest::newRow("down, a pixel short") << QSize(33, 257) << false << QPoint(16, 40) << 79 << 0 << 1 << false;
    QTest::newRow("down, turned") << QSize(70, 257) << false << QPoint(2, 0) << 257 << 9 << 1 << true;
    QTest::newRow("down the last column") << QSize(65, 150) << false << QPoint(64, 10) << 120 << 0 << 1 << true;
    QTest::newRow("down an image one pixel wide") << QSize(1, 300) << false << QPoint(0, 100) << 90 << 0 << 1 << true;
    // A rule is thin; a word whose glyphs a photograph's blur ran together is as thick as its text.
    QTest::newRow("across, a bold rule") << QSize(301, 47) << true << QPoint(20, 10) << 120 << 0 << 4 << true;
    QTest::newRow("across, as thick as a line of text") << QSize(301, 47) << true << QPoint(20, 10) << 120 << 0 << 12
                                                        << false;
    QTest::newRow("down, as wide as a word") << QSize(70, 257) << false << QPoint(20, 40) << 120 << 0 << 12 << false;
}

// A thin stroke of ink is taken out as a rule when it runs as far as the rule length, straight
// or turned, wherever it lies on the page; a shorter or a thick one, and a glyph beside it, stay.
void InkBoxesTest::rulesAreTakenOutFromTheirLength()
{
    QFETCH(QSize, size);
    QFETCH(bool, across);
    QFETCH(QPoint, start);
    QFETCH(int, length);
    QFETCH(int, stepEvery);
    QFETCH(int, thickness);
    QFETCH(bool, rule);
    QImage page(size, QImage::Format_Grayscale8);
    page.fill(240);
    QList<QPoint> stroke;
    for (int i = 0; i < length; ++i) {
        for (int t = 0; t < thickness; ++t) {
            const int aside = (stepEvery > 0 ? i / stepEvery : 0) + t;
            stroke << (across ? start + QPoint(i, aside) : start + QPoint(aside, i));
        }
    }
    for (const QPoint &p : std::as_const(stroke)) {
        QVERIFY(page.rect().contains(p));
        page.scanLine(p.y())[p.x()] = 20;
    }
    const QRect glyph = QRect(size.width() / 2, size.height() - 6, 3, 4).intersected(page.rect());
    for (int y = glyph.top(); y <= glyph.bottom(); ++y)
        for (int x = glyph.left(); x <= glyph.right(); ++x)
            if (!stroke.contains(QPoint(x, y)))
                page.scanLine(y)[x] = 20;

    const InkMask mask = InkMask::of(page, 80);
    for (const QPoint &p : std::as_const(stroke)) {
        const size_t at = size_t(p.y()) * size_t(size.width()) + size_t(p.x());
        QVERIFY2(mask.rule[at] == (rule ? 1 : 0) && mask.ink[at] == (rule ? 0 : 1),
                 qPrintable(QString("pixel %1,%2").arg(p.x()).arg(p.y())));
    }
    for (int y = glyph.top(); y <= glyph.bottom(); ++y)
        for (int x = glyph.left(); x <= glyph.right(); ++x)
            if (!stroke.contains(QPoint(x, y)))
                QCOMPARE(mask.ink[size_t(y) * size_t(size.width()) + size_t(x)], std::uint8_t(1));
}
