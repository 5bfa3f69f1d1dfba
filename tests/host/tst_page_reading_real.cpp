/*
 * Runs the Tesseract engine and the ink measurements on drawn pages and checks the turn kept, the
 * enlargement used, the pages doubted and the ink found unread. Each _data function fills a table,
 * and Qt Test runs the test of the same name once per row; the test fetches the columns by name,
 * so names and types must agree in both. Tests that read a page build their own engine and
 * initialise it with English before the first read, so no engine state passes from one row to the
 * next.
 */
#include "tst_page_reading_real.h"

#include "host/linux/letter_height.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/linux/unread_ink.h"
#include "page_fixture.h"
#include "services/ocr/page_reading.h"
#include "services/ocr/vision_ocr_channel.h"
#include "small_type_pages.h"
#include "written_pages.h"
#include "../../bench/unseen_small_pages.h"

#include <QTest>

using namespace quendral;

// A test table stores its cells by meta-type, so the list type is made known to Qt here. The macro
// has to stand outside every namespace, hence the full type name.
Q_DECLARE_METATYPE(QList<quendral::test::DrawnValue>)

namespace {

// Sets just the figures the comparison rows vary and leaves the rest of the layout at its
// defaults, so the choice between two turns can be checked without an engine or a page.
TesseractOcrEngine::Layout scored(double score, double confidentShare, double sidewaysShare = 0)
{
    TesseractOcrEngine::Layout layout;
    layout.score = score;
    layout.confidentShare = confidentShare;
    layout.sidewaysShare = sidewaysShare;
    return layout;
}

// The page's words as the module reads them from the host's reply.
QList<OcrElement> wordsOf(TesseractOcrEngine &engine, const QImage &page)
{
    // The lines are encoded as a reply and parsed back instead of being used directly, so a word
    // lost in either step also shows in the figures of the test that calls this.
    const TesseractOcrEngine::Reading reading = engine.read(page);
    return VisionOcrChannel::parseReply(buildOcrReply(reading.lines)).words;
}

} // namespace

void PageReadingRealTest::keepsTheTurnThatReadBest_data()
{
    // Shares of 0.2 to 0.5 stand for weak readings, 0.8 and 0.9 for good ones. The first two rows
    // are one pair with its sides swapped, and so are the next two: the answer must follow the
    // readings and not which of them was kept first.
    QTest::addColumn<double>("candidateScore");
    QTest::addColumn<double>("candidateShare");
    QTest::addColumn<double>("candidateSideways");
    QTest::addColumn<double>("keptScore");
    QTest::addColumn<double>("keptShare");
    QTest::addColumn<bool>("better");
    // A weak upright pay stub (600) against the same page read upside down (170).
    QTest::newRow("neither reads well: the weak upright reading beats the guess")
        << 600.0 << 0.4 << 0.0 << 170.0 << 0.3 << true;
    QTest::newRow("neither reads well: the guess that read more stays") << 170.0 << 0.3 << 0.0 << 600.0 << 0.4 << false;
    QTest::newRow("a turn that reads well beats marks of a higher score") << 80.0 << 0.9 << 0.0 << 300.0 << 0.2 << true;
    QTest::newRow("marks of a higher score do not replace a turn that reads well")
        << 300.0 << 0.2 << 0.0 << 80.0 << 0.9 << false;
    QTest::newRow("both read well: the higher score") << 900.0 << 0.8 << 0.0 << 400.0 << 0.9 << true;
    // The candidate leads on both counts, 660 against 600 and 0.8 against 0.5, so its sideways
    // share of 1 is the one thing that can turn it down.
    QTest::newRow("a quarter turn read as sideways blocks does not beat a weak upright")
        << 660.0 << 0.8 << 1.0 << 600.0 << 0.5 << false;
}

void PageReadingRealTest::keepsTheTurnThatReadBest()
{
    QFETCH(double, candidateScore);
    QFETCH(double, candidateShare);
    QFETCH(double, candidateSideways);
    QFETCH(double, keptScore);
    QFETCH(double, keptShare);
    QFETCH(bool, better);
    // The kept reading gets no sideways share, so it counts as 0 in each row.
    QCOMPARE(TesseractOcrEngine::readsBetter(scored(candidateScore, candidateShare, candidateSideways),
                                             scored(keptScore, keptShare)),
             better);
}

void PageReadingRealTest::weakUprightPageIsReadUpright()
{
    // No turn reads well and orientation detection names the page upside down; upright reads
    // several times more than any other turn, so its turn is decided.
    const QImage page = test::weakPayStub();
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    int margin = 0;
    const QImage padded = OcrPageFrame::pad(OcrPageFrame::flatten(page), &margin);
    // Pins the detector's wrong answer, 2 for upside down. If it named the page upright, the check
    // for turn 0 below would pass without the reading ever having to overrule the detector.
    QCOMPARE(engine.detectOrientation(padded), std::optional<int>(2));
    const TesseractOcrEngine::Reading reading = engine.read(page);
    QString text;
    for (const RecognisedLine &line : reading.lines)
        text += line.text + QLatin1Char('\n');
    QCOMPARE(reading.orientation, 0);
    QVERIFY(reading.orientationKnown);
    // The turn alone does not show which pass the lines came from; a word from the page does,
    // since upside down it would not read as this.
    QVERIFY2(text.contains(QLatin1String("EMPLOYEE")), qPrintable(text));
}

void PageReadingRealTest::writingOcrMissedIsFound_data()
{
    // The second column is the answer hasUnreadInk must give once the page has been read.
    QTest::addColumn<QImage>("page");
    QTest::addColumn<bool>("doubted");
    QTest::newRow("form with values written by hand: doubted") << test::handwrittenForm() << true;
    QTest::newRow("chart: not doubted") << test::chartPage() << false;
    QTest::newRow("photograph with a caption: not doubted") << test::photographPage() << false;
    QTest::newRow("ruled table that reads well: not doubted") << test::ruledTablePage() << false;
    QTest::newRow("licence card signed by hand: doubted") << test::signedLicenceCard() << true;
    QTest::newRow("small pay stub read enlarged: not doubted") << test::smallPayStub().image << false;
    QTest::newRow("form screenshot read enlarged: not doubted") << test::formScreenshot().image << false;
    // Photographed small, blurred and grainy: OCR loses the stub's top lines and its table, whose
    // letters' soft edges make the paper around them look busy.
    QTest::newRow("pay stub photographed small, its top lines lost: doubted")
        << bench::photographed(bench::shrunk(bench::payStub(bench::holders()[2]), 706.0 / 1700, {}), 1.2, 9).image << true;
    QTest::newRow("typed page that reads well: not doubted")
        << drawPage({"Patient: Maria Lopez", "Email: maria.lopez@example.com", "SSN: 123-45-6789"}, QSize(1700, 500)).image
        << false;
}

// Pictures, rules and graphics are no reason to doubt a page; writing that no word covers is.
void PageReadingRealTest::writingOcrMissedIsFound()
{
    QFETCH(QImage, page);
    QFETCH(bool, doubted);
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    // Reading and measuring take the same page, untouched by any turn or scaling here, because the
    // words' boxes are laid over its ink and must be in its own pixels.
    const QList<OcrElement> words = wordsOf(engine, page);
    const PageReading reading = measurePageReading(page, words);
    // Logged for passing rows too, so that a change to the measure shows how near each page comes
    // to changing its answer.
    const QString figures = QStringLiteral("%1 words, writing read %2, unread %3 of %4 px")
                                .arg(reading.words)
                                .arg(reading.readInk)
                                .arg(reading.unreadInk)
                                .arg(reading.samplePixels);
    qInfo().noquote() << QTest::currentDataTag() << figures;
    // With no words read, a row that expects no doubt could pass for the wrong reason, so at least
    // one word is required first.
    QVERIFY2(reading.words > 0, qPrintable(figures));
    QVERIFY2(reading.hasUnreadInk() == doubted, qPrintable(figures));
}

void PageReadingRealTest::letterHeightIsToldFromTheInk_data()
{
    // The bounds are in pixels and both count as allowed. The last column says whether the page is
    // to be read larger than it is.
    QTest::addColumn<QImage>("page");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<bool>("enlarged");
    const QStringList text{"Employee's social security number 412-58-3907", "Wages, tips, other compensation 48500.00",
                           "Employer identification number (EIN) 36-4417221"};
    const auto typed = [&text](int pixels, QSize size) {
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        drawLines(painter, text, pageFont(pixels), QPoint(20, 20), pixels * 2);
        return page;
    };
    // Of the same size, the screenshot's type is small and the card's large.
    QTest::newRow("9-px type of a screenshot") << typed(9, QSize(1200, 300)) << 4.0 << 8.0 << true;
    // 12 points are 12/72 inch, which at 300 dots an inch makes 50 pixels, the font size drawn.
    // The letters themselves stand lower than the font size, hence bounds of 26 to 45.
    QTest::newRow("12-pt type at 300 dpi") << typed(50, QSize(2550, 600)) << 26.0 << 45.0 << false;
    // A lowest bound of 0 leaves the lower side open: what matters for this card is that its
    // letters are not taken for taller than 110 and that it is not enlarged.
    QTest::newRow("a card's large letters, askew") << test::largeLetterCard() << 0.0 << 110.0 << false;
    QTest::newRow("a form screenshot") << test::formScreenshot().image << 4.0 << 9.0 << true;
    QTest::newRow("a photograph with a caption") << test::photographPage() << 0.0 << 60.0 << false;
}

// How tall a page's letters stand, from their ink alone, whatever the image's size.
void PageReadingRealTest::letterHeightIsToldFromTheInk()
{
    QFETCH(QImage, page);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(bool, enlarged);
    // Height and enlargement are both taken from the flattened image, so that the letters and the
    // size they are weighed against belong to the same pixels.
    const QImage flat = OcrPageFrame::flatten(page);
    const double letters = LetterHeight::of(flat);
    QVERIFY2(letters >= lowest && letters <= highest, qPrintable(QString::number(letters)));
    const double enlargement = LetterHeight::enlargement(letters, flat.size());
    // A factor of 1 means the page is read as it is; more than 1 means it is scaled up first.
    QCOMPARE(enlargement > 1, enlarged);
    // Letters times factor is their height after scaling. Letters of 6 pixels enlarged 4 times
    // stand 24 high, and that must come to at least 0.8 of bestLetters.
    if (enlarged)
        QVERIFY2(letters * enlargement >= 0.8 * LetterHeight::bestLetters, qPrintable(QString::number(enlargement)));
}

void PageReadingRealTest::smallTypeIsReadEnlarged_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<QList<test::DrawnValue>>("values");
    // Each of these pages carries the values drawn on it with their rectangles, so the test can
    // ask for a word in its place and not just somewhere in the text.
    const test::SmallTypePage screenshot = test::formScreenshot();
    const test::SmallTypePage stub = test::smallPayStub();
    QTest::newRow("a form screenshot of four copies") << screenshot.image << screenshot.values;
    QTest::newRow("a small photo of a pay stub") << stub.image << stub.values;
}

// Type too small for the recogniser at its own pixels is read enlarged: every name, number and
// street is read, and its words' boxes come back in the page's own pixels, on its ink.
void PageReadingRealTest::smallTypeIsReadEnlarged()
{
    QFETCH(QImage, page);
    QFETCH(QList<test::DrawnValue>, values);
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    const TesseractOcrEngine::Reading reading = engine.read(page);
    // Checked first because at a factor of 1 no box would need scaling back, and the search below
    // would prove nothing about it.
    QVERIFY2(reading.enlargement > 1, qPrintable(QString::number(reading.enlargement)));
    QList<RecognisedWord> words;
    QString text;
    for (const RecognisedLine &line : reading.lines) {
        words += line.words;
        text += line.text + QLatin1Char('\n');
    }
    for (const test::DrawnValue &value : values) {
        // The engine reports single words, so a value is split at its spaces and each part must be
        // found by itself within the whole value's rectangle.
        for (const QString &part : value.text.split(QLatin1Char(' '))) {
            // The text must match exactly and the box must lie in the value's rectangle widened by
            // 3 pixels a side. toAlignedRect rounds outwards, so a box from 10.4 to 15.6 becomes
            // 10 to 16, and the widening takes that up. Asking for the place keeps a word read in
            // one copy of the form from standing in for the same word in another.
            const auto found = std::find_if(words.cbegin(), words.cend(), [&](const RecognisedWord &w) {
                const QRect box = QRectF(w.x, w.y, w.width, w.height).toAlignedRect();
                return w.text == part && value.rect.adjusted(-3, -3, 3, 3).contains(box);
            });
            QVERIFY2(found != words.cend(), qPrintable(part + QStringLiteral(" not read in its place; read:\n") + text));
        }
    }
}

void PageReadingRealTest::unreadLinesAreFoundWhereNoWordReads_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("underWords");
    QTest::addColumn<int>("regions");
    // 6 points at 300 dots an inch are 25 pixels, the font size passed.
    QTest::newRow("a line of 6-pt print no word read: one region") << 25 << 1 << false << 1;
    QTest::newRow("the same line under the words read: none") << 25 << 1 << true << 0;
    QTest::newRow("a heading's letters, too tall to be lost: none") << 160 << 1 << false << 0;
    // The count expected is the cap itself, so the row follows if the cap is changed.
    QTest::newRow("twelve lines far apart: a few regions, not twelve") << 25 << 12 << false << UnreadInk::mostRegions;
}

// Which ink the second read takes: lines of letters that no word's box holds, a few a page.
void PageReadingRealTest::unreadLinesAreFoundWhereNoWordReads()
{
    QFETCH(int, pixelSize);
    QFETCH(int, lines);
    QFETCH(bool, underWords);
    QFETCH(int, regions);
    QImage page(2550, 3300, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    painter.setFont(test::printedFont(pixelSize));
    QList<QRect> read;
    // Baselines stand 250 pixels apart: the twelfth is at 300 + 250 * 11 = 3050, still on the
    // page's 3300 pixels.
    for (int i = 0; i < lines; ++i) {
        const QPoint at(200, 300 + 250 * i);
        painter.drawText(at, QStringLiteral("Issued to Emily Hartwell by Northwind Ledger"));
        // The metrics give the box relative to the text's origin, so it is moved to the point the
        // line was drawn at. Boxes are kept even when they are not passed as words, as the last
        // check needs them.
        read.append(painter.fontMetrics().boundingRect(QStringLiteral("Issued to Emily Hartwell by Northwind Ledger")).translated(at));
    }
    // Painting has to be finished before the page's pixels are examined.
    painter.end();
    const QList<UnreadInk::Region> found = UnreadInk::of(page, underWords ? read : QList<QRect>());
    QCOMPARE(found.size(), regions);
    for (const UnreadInk::Region &region : found) {
        // Zero would mean a region without a letter height; the upper limit is the one that keeps
        // the heading in the third row out.
        QVERIFY(region.letters > 0 && region.letters < UnreadInk::tallestLetters);
        // Holding the centre of one drawn line is enough, since ink and font box need not end at
        // the same pixel.
        QVERIFY(std::any_of(read.cbegin(), read.cend(), [&region](const QRect &line) { return region.box.contains(line.center()); }));
    }
}
