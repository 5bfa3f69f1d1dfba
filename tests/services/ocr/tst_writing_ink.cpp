/*
 * Tests three judgements: which ink on a page is writing, which doubts a page raises about its own
 * reading, and whether a text reads as a word or value. Pages are not loaded but drawn: a row
 * holds a Drawing, and `drawn` runs it on a fresh white page. The first test turns that page into
 * ink and contrast arrays for writingInk. The second gives it, with one OCR word or none, to
 * measurePageReading and checks three doubts. The third works on text alone.
 */
#include "tst_writing_ink.h"

#include "services/ocr/page_reading.h"
#include "services/ocr/word_shape.h"
#include "services/ocr/writing_ink.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

using namespace quendral;

namespace {

using Drawing = std::function<void(QPainter &)>;

// A 1100 × 850 page (100 dpi Letter, lying), black on white, drawn by `draw`.
QImage drawn(const Drawing &draw)
{
    // One byte for each pixel, which inkOf relies on when it indexes a scan line by x.
    QImage page(1100, 850, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 2));
    // Shapes stay outlines unless a drawing sets a brush itself, as the rows with filled ellipses
    // do.
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return page;
}

// Ink and its contrast on white.
std::vector<quint8> inkOf(const QImage &page, std::vector<quint8> *contrast)
{
    // Widened to size_t before multiplying, so the product is not formed in int.
    std::vector<quint8> ink(std::size_t(page.width()) * page.height());
    contrast->resize(ink.size());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // Rows follow each other without padding: pixel x 100, y 2 on a page 1100 wide is 2 ×
            // 1100 + 100 = 2300. Scan lines of a QImage may be padded, so the image is read row by
            // row.
            const std::size_t i = std::size_t(y) * page.width() + x;
            // Gray 127 is ink and 128 is not. Contrast is stored for paper too: gray 200 gives 55
            // although it is no ink.
            ink[i] = page.constScanLine(y)[x] < 128 ? 1 : 0;
            (*contrast)[i] = quint8(255 - page.constScanLine(y)[x]);
        }
    return ink;
}

void printed(QPainter &painter, int x, int y, const QString &text, int pixelSize = 16)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, not points, so the letters do not change with the resolution of the paint
    // device.
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    // y is the baseline, so the letters stand mostly above it.
    painter.drawText(x, y, text);
}

} // namespace

// Lets a data column carry a Drawing. The macro must stand outside any namespace, hence its place
// after the anonymous one.
Q_DECLARE_METATYPE(Drawing)

void WritingInkTest::tellsWritingFromOtherInk_data()
{
    QTest::addColumn<Drawing>("draw");
    QTest::addColumn<bool>("writing");
    QTest::newRow("a printed line") << Drawing([](QPainter &p) { printed(p, 100, 100, "Date of birth 04/12/1961"); })
                                    << true;
    // A close-up of a card: no word read tells the type's size, and the page's does not either.
    QTest::newRow("a card's large letters") << Drawing([](QPainter &p) { printed(p, 60, 300, "HARTWELL", 110); })
                                            << true;
    QTest::newRow("a line of small print") << Drawing([](QPainter &p) { printed(p, 60, 300, "Employee's address", 9); })
                                           << true;
    // Same font and size as the printed line in the first row, so what sets it apart is that it
    // stands alone.
    QTest::newRow("a lone letter") << Drawing([](QPainter &p) { printed(p, 100, 100, "X"); }) << false;
    QTest::newRow("a comb field's empty cells") << Drawing([](QPainter &p) {
        // Nine strokes from x 100 to 276, evenly spaced and 18 pixels tall: like letters in height
        // and spacing, but not in shape.
        for (int i = 0; i < 9; ++i)
            p.drawLine(100 + 22 * i, 100, 100 + 22 * i, 118);
    }) << false;
    // Boxes to tick beside their labels are the form's, not writing to read; letters as round
    // as a box are writing.
    QTest::newRow("a row of empty boxes to tick") << Drawing([](QPainter &p) {
        for (int i = 0; i < 8; ++i)
            p.drawRect(100 + 30 * i, 100, 16, 16);
    }) << false;
    QTest::newRow("a line of round letters") << Drawing([](QPainter &p) { printed(p, 100, 100, "DOOD 0O0 QOD", 20); })
                                             << true;
    // Squares of 18 pixels with gaps of 12 are sized and spaced like type, but they are solid
    // throughout.
    QTest::newRow("a row of filled squares") << Drawing([](QPainter &p) {
        for (int i = 0; i < 8; ++i)
            p.fillRect(100 + 30 * i, 100, 18, 18, Qt::black);
    }) << false;
    QTest::newRow("grain where a photograph's shading crosses into ink") << Drawing([](QPainter &p) {
        // The shade runs from white at y 100 to black at y 400, so it crosses the ink threshold
        // about halfway, near y 250. The grain scattered there breaks the edge into many small
        // specks.
        QLinearGradient shade(0, 100, 0, 400);
        shade.setColorAt(0, Qt::white);
        shade.setColorAt(1, Qt::black);
        p.fillRect(100, 100, 800, 300, shade);
        // The fixed seed gives the same grain on each run, so the outcome cannot vary by chance.
        QRandomGenerator random(3);
        for (int i = 0; i < 40000; ++i) {
            const int v = int(random.bounded(256));
            // Setting a pen by colour gives it a width of 1 in place of the page's 2, so each
            // point is a single pixel. The 40000 points fall on 240000 pixels, at most one in six.
            p.setPen(QColor(v, v, v));
            p.drawPoint(100 + int(random.bounded(800)), 100 + int(random.bounded(300)));
        }
    }) << false;
    QTest::newRow("a plotted line and a photograph's blob") << Drawing([](QPainter &p) {
        p.drawPolyline(QPolygon{{100, 500}, {200, 300}, {300, 450}, {400, 200}, {500, 350}});
        p.setBrush(Qt::black);
        p.drawEllipse(600, 200, 300, 220);
    }) << false;
}

void WritingInkTest::tellsWritingFromOtherInk()
{
    QFETCH(Drawing, draw);
    QFETCH(bool, writing);
    const QImage page = drawn(draw);
    std::vector<quint8> contrast;
    const std::vector<quint8> ink = inkOf(page, &contrast);
    const std::vector<quint8> found = writingInk(ink, contrast, 32, page.width(), page.height());
    const auto pixels = std::count(found.cbegin(), found.cend(), quint8(1));
    // One pixel found is enough to count as writing, so a row that expects none fails on a single
    // stray speck.
    QCOMPARE(pixels > 0, writing);
}

void WritingInkTest::doubtsFollowTheWritingLeftUnread_data()
{
    QTest::addColumn<Drawing>("draw");
    QTest::addColumn<QString>("labelText");      // the one word read, over the label
    QTest::addColumn<double>("labelConfidence"); // below 0: no word
    // At most one of the three doubts is true in a row; the checks also make sure that the other
    // two are not raised.
    QTest::addColumn<bool>("noWords");
    QTest::addColumn<bool>("fewWords");
    QTest::addColumn<bool>("writingUnread");
    const Drawing label = [](QPainter &p) { printed(p, 100, 100, "Client Intake Form: please print clearly"); };
    // Ten values go in a column, 60 apart from y 200 to 740, and the next ten start 500 further
    // right. Twenty values thus end at x 600, y 740, still on the page.
    const auto withValues = [label](int count) {
        // Captures by value, because the drawing is stored in the row and run only after this
        // function has returned.
        return Drawing([label, count](QPainter &p) {
            label(p);
            for (int line = 0; line < count; ++line)
                printed(p, 100 + 500 * (line / 10), 200 + 60 * (line % 10), "Maria Lopez");
        });
    };
    const Drawing labelAndPicture = [label](QPainter &p) {
        label(p);
        p.setBrush(Qt::black);
        p.drawEllipse(300, 300, 400, 300);
        p.drawLine(100, 700, 1000, 700);
    };
    const Drawing largeLetters = [](QPainter &p) {
        printed(p, 60, 300, "HARTWELL", 110);
        printed(p, 60, 500, "EMILY", 100);
    };
    // A card photographed beside its black back: the black holds more of the page than the card.
    const auto besideItsBack = [](const Drawing &card) {
        return Drawing([card](QPainter &p) {
            card(p);
            // Painted after the card, so it covers whatever the card drew from x 500 on. It takes
            // 600 of 1100 columns, about 55% of the page.
            p.fillRect(QRect(500, 0, 600, 850), Qt::black);
        });
    };
    const QString word = QStringLiteral("Client");
    QTest::newRow("label read, values beside it left unread") << withValues(2) << word << 0.95 << false << false << true;
    // Values filled in are writing left unread, however much of the page they take.
    QTest::newRow("label read, more values left unread than read")
        << withValues(6) << word << 0.95 << false << false << true;
    // The same page with 20 values instead of 6 changes the doubt: with so much unread, the words
    // count as too few, and no longer as writing left out beside a good reading.
    QTest::newRow("label read, the page's writing far beyond it unread")
        << withValues(20) << word << 0.95 << false << true << false;
    QTest::newRow("label read beside a picture and a rule") << labelAndPicture << word << 0.95 << false << false << false;
    // Text and box are those of the rows above; only the confidence drops, from 0.95 to 0.2, and
    // the word no longer vouches for its ink.
    QTest::newRow("label misread as a word of little confidence") << label << word << 0.2 << false << true << false;
    // Confident words that read as nothing: noise, a card's pattern, type too small to read.
    QTest::newRow("label misread as a confident non-word") << label << QStringLiteral("weyaet") << 0.95 << false << true
                                                          << false;
    QTest::newRow("label misread as letters and digits in turn")
        << label << QStringLiteral("5b5b") << 0.95 << false << true << false;
    // With -1.0 no word is added, and `word` merely fills the column.
    QTest::newRow("nothing read of a printed page") << withValues(2) << word << -1.0 << true << false << false;
    QTest::newRow("nothing read of a card's large letters") << largeLetters << word << -1.0 << true << false << false;
    QTest::newRow("nothing read of a card beside its black back")
        << besideItsBack([](QPainter &p) {
               printed(p, 40, 300, "HARTWELL", 60);
               printed(p, 40, 420, "EMILY", 60);
           }) << word << -1.0 << true << false << false;
    QTest::newRow("label read beside a black back, values left unread")
        << besideItsBack(withValues(2)) << word << 0.95 << false << false << true;
    // No word was read here either, but a filled ellipse holds no writing, so no doubt may be
    // raised.
    QTest::newRow("nothing read of a picture") << Drawing([](QPainter &p) {
        p.setBrush(Qt::black);
        p.drawEllipse(300, 300, 400, 300);
    }) << word << -1.0 << false << false << false;
}

// The doubts a page raises, with its label read as one word or no word at all.
void WritingInkTest::doubtsFollowTheWritingLeftUnread()
{
    QFETCH(Drawing, draw);
    QFETCH(QString, labelText);
    QFETCH(double, labelConfidence);
    QFETCH(bool, noWords);
    QFETCH(bool, fewWords);
    QFETCH(bool, writingUnread);
    QList<OcrElement> words;
    // A negative confidence leaves the list empty, which stands for a page where OCR found
    // nothing.
    if (labelConfidence >= 0) {
        OcrElement word;
        word.text = labelText;
        // Covers x 98 to 518 and y 86 to 104, around the label's baseline at y 100. One word thus
        // stands for the whole label, while the values, from baseline 200 down, stay outside.
        word.rect = PageRect::fromXywh(98, 86, 420, 18);
        word.confidence = labelConfidence;
        words.append(word);
    }
    const PageReading reading = measurePageReading(drawn(draw), words);
    // Shown when a check fails, to tell how far the ink amounts were from the expected doubt.
    const QString figures = QStringLiteral("read %1, unread %2").arg(reading.readInk).arg(reading.unreadInk);
    QVERIFY2(reading.foundNoWords() == noWords, qPrintable(figures));
    QVERIFY2(reading.foundFewWords() == fewWords, qPrintable(figures));
    QVERIFY2(reading.leftWritingUnread() == writingUnread, qPrintable(figures));
}

void WritingInkTest::wordsReadAsWordsOrValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("vouches");
    // Mixing letters and digits does not decide by itself: "12a" changes once and "IBZY2087" keeps
    // its runs together, and both pass, while "5b5b" and "1l1l1" change at every character and
    // fail. Length does not decide either, as "R" passes and "xq" does not.
    const QList<QPair<QString, bool>> cases{
        // Words, names and the words of forms.
        {"security", true}, {"Employee's", true}, {"withheld", true}, {"compensation,", true}, {"Hartwell", true},
        {"Napolitani", true}, {"Anastasia", true}, {"SSN:", true}, {"DOB", true}, {"IL", true}, {"of", true},
        {"R", true}, {"Straße", true},
        // Numbers and values.
        {"412-58-3907", true}, {"$1,502.37", true}, {"04/12/1985", true}, {"(312)", true}, {"H441-7221-3081", true},
        {"XHW418820557", true}, {"12a", true}, {"W-2", true}, {"emily.hartwell@example.com", true},
        {"U63090DL2012PTC231770", true}, {"IBZY2087", true}, {"Building26,", true}, {"25,Vembuliamman", true},
        // Confident misreadings of noise, patterns and type too small to read.
        {"weyaet", false}, {"ariementave", false}, {"5b5b", false}, {"Okqxzv", false}, {"|", false}, {"—", false},
        {"xq", false}, {"1l1l1", false},
    };
    // The text doubles as the row's name, so a failure shows which text was misjudged.
    for (const auto &[text, vouches] : cases)
        QTest::newRow(qPrintable(text)) << text << vouches;
}

void WritingInkTest::wordsReadAsWordsOrValues()
{
    QFETCH(QString, text);
    QFETCH(bool, vouches);
    QCOMPARE(readsAsWordOrValue(text), vouches);
}
