#include "tst_page_parts.h"

#include "await.h"
#include "channel/channel_names.h"
#include "channel/method_channel.h"
#include "host/linux/page_bands.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "host/linux/window_activity.h"
#include "page_fixture.h"
#include "parts_in_turn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace quendral;

namespace {

const QStringList vocabulary{"Patient", "Maria", "Lopez", "account", "4471902", "(312)", "555-0148", "SSN",
                             "123-45-6789", "born", "04/12/1961", "balance", "statement", "j.doe@example.com",
                             "period", "Okafor", "claim", "office", "payment", "received"};

QStringList lineTexts(int lines, int words, int seed)
{
    QStringList texts;
    for (int line = 0; line < lines; ++line) {
        QStringList text;
        for (int w = 0; w < words; ++w)
            text << vocabulary[(seed + line * 7 + w * 3 + line * w) % vocabulary.size()];
        texts << text.join(' ');
    }
    return texts;
}

struct Page {
    QImage image;
    DrawnWords words; // where each was drawn, before the page was turned
};

// Lines of text across the page, or in `columns` blocks side by side whose lines run at pitches
// of their own, so that their gaps do not line up; or a form's labels with their values far to
// the right; or a table of four columns.
enum class Set { text, form, table };
struct Section {
    int lines = 0;
    int columns = 1;
    Set set = Set::text;
};

const QStringList labels{"Patient name:", "Date of birth:", "Account:", "Phone:", "Policy holder:", "Address:", "Claim:"};

// Draws a form's or a table's lines from `top`; returns where the section ends.
int drawCells(QPainter &painter, Page &page, const Section &section, int top, int width, int pixelSize, int seed)
{
    const int pitch = pixelSize * 3 / 2;
    for (int line = 0; line < section.lines; ++line) {
        const int y = top + line * pitch;
        if (section.set == Set::form) {
            page.words += drawLines(painter, {labels[(seed + line) % labels.size()]}, pageFont(pixelSize), QPoint(100, y), pitch);
            page.words += drawLines(painter, lineTexts(1, 2, seed + line * 5), pageFont(pixelSize), QPoint(100 + width * 2 / 5, y), pitch);
            continue;
        }
        for (int cell = 0; cell < 4; ++cell)
            page.words += drawLines(painter, lineTexts(1, 1, seed + line * 3 + cell * 5), pageFont(pixelSize),
                                    QPoint(100 + cell * width / 4, y), pitch);
    }
    return top + section.lines * pitch;
}

// A scanned page: grey paper, sections of text one below the other, turned `slant` degrees,
// with grain and specks.
Page scannedPage(QSize size, const QList<Section> &sections, double slant, int pixelSize = 42)
{
    Page page;
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(QColor(244, 242, 236));
    {
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.rotate(slant);
        painter.translate(-size.width() / 2.0, -size.height() / 2.0);
        painter.setPen(QColor(30, 30, 32));
        int top = 120;
        int seed = 0;
        for (const Section &section : sections) {
            if (section.set != Set::text) {
                top = drawCells(painter, page, section, top, size.width() - 200, pixelSize, seed += 11) + pixelSize;
                continue;
            }
            const int columnWidth = (size.width() - 200) / section.columns;
            int bottom = top;
            for (int column = 0; column < section.columns; ++column) {
                const int pitch = pixelSize * 3 / 2 + column * pixelSize / 3;
                const int lines = section.lines - column * 2;
                page.words += drawLines(painter, lineTexts(lines, section.columns == 1 ? 8 : 3, seed += 11),
                                        pageFont(pixelSize), QPoint(100 + column * columnWidth, top), pitch);
                bottom = std::max(bottom, top + lines * pitch);
            }
            top = bottom + pixelSize;
        }
    }
    quint32 seed = 2463534242u;
    for (int y = 0; y < paper.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(paper.scanLine(y));
        for (int x = 0; x < paper.width(); ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            int d = int(seed % 13) - 6;
            if ((seed >> 20) % 211 == 0)
                d -= 60;
            const QRgb p = row[x];
            row[x] = qRgb(qBound(0, qRed(p) + d, 255), qBound(0, qGreen(p) + d, 255), qBound(0, qBlue(p) + d, 255));
        }
    }
    page.image = paper.convertToFormat(QImage::Format_Grayscale8);
    return page;
}

// A one-page form: a heading, labels and values, a paragraph, a table, a closing paragraph.
QImage formPage()
{
    return scannedPage(QSize(2200, 2400), {{3}, {7, 1, Set::form}, {4}, {6, 1, Set::table}, {3}}, 0.3).image;
}

// Small text as a screenshot shows it: 8 points at 96 dpi.
QImage screenText()
{
    return scannedPage(QSize(900, 500), {{18}}, 0, 11).image;
}


} // namespace

void PagePartsTest::bandsCutOnlyBetweenLines_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("minimumBands");
    QTest::addColumn<int>("maximumBands");

    QTest::newRow("dense page lying straight") << scannedPage(QSize(2000, 1500), {{18}}, 0).image << 4 << 4 << 4;
    QTest::newRow("dense page turned half a degree") << scannedPage(QSize(2000, 1500), {{18}}, 0.5).image << 4 << 4 << 4;
    QTest::newRow("dense page turned the other way") << scannedPage(QSize(2000, 1500), {{18}}, -1.2).image << 3 << 3 << 3;
    QTest::newRow("two columns whose lines do not line up") << scannedPage(QSize(2000, 1500), {{18, 2}}, 0.3).image << 4 << 0 << 0;
    QTest::newRow("two columns between lines across") << scannedPage(QSize(2000, 2000), {{12}, {6, 2}, {12}}, 0.3).image << 4 << 0 << 0;
    QTest::newRow("more parts than lines allow") << scannedPage(QSize(2000, 900), {{7}}, 0).image << 8 << 2 << 2;
    QTest::newRow("too few lines to cut") << scannedPage(QSize(2000, 700), {{5}}, 0).image << 4 << 0 << 0;
    QTest::newRow("text set sideways") << scannedPage(QSize(2000, 1500), {{18}}, 0).image.transformed(QTransform().rotate(90)) << 4 << 0 << 0;
    QTest::newRow("blank paper") << scannedPage(QSize(1000, 1000), {}, 0).image << 4 << 0 << 0;
    QTest::newRow("form with a table, lines across between") << formPage() << 4 << 0 << 0;
    QTest::newRow("form's labels and values") << scannedPage(QSize(2200, 1800), {{14, 1, Set::form}}, -0.4).image << 3 << 0 << 0;
    QTest::newRow("table") << scannedPage(QSize(2200, 1800), {{16, 1, Set::table}}, 0.2).image << 3 << 0 << 0;
    QTest::newRow("small text on a screen") << screenText() << 3 << 0 << 0;
}

// Every dark pixel of the page lies in exactly one band, at the place the band's offset gives,
// and the paper the bands are filled with holds none.
void PagePartsTest::bandsCutOnlyBetweenLines()
{
    QFETCH(QImage, page);
    QFETCH(int, parts);
    QFETCH(int, minimumBands);
    QFETCH(int, maximumBands);
    const QList<PageBands::Band> bands = PageBands::cut(page, parts);
    QVERIFY2(bands.size() >= minimumBands && bands.size() <= maximumBands, qPrintable(QString::number(bands.size())));
    if (bands.isEmpty())
        return;
    QImage seen(page.size(), QImage::Format_Grayscale8);
    seen.fill(0);
    for (const PageBands::Band &band : bands) {
        QCOMPARE(band.pixels.format(), page.format());
        QCOMPARE(band.pixels.width(), page.width());
        for (int y = 0; y < band.pixels.height(); ++y) {
            const int pageY = y + band.offset.y();
            const uchar *line = band.pixels.constScanLine(y);
            for (int x = 0; x < band.pixels.width(); ++x) {
                if (line[x] >= 128)
                    continue;
                QVERIFY2(pageY >= 0 && pageY < page.height(), "ink in a band's margin");
                QCOMPARE(line[x], page.constScanLine(pageY)[x]);
                QVERIFY2(seen.constScanLine(pageY)[x] == 0, qPrintable(QString("pixel %1,%2 in two bands").arg(x).arg(pageY)));
                seen.scanLine(pageY)[x] = 1;
            }
        }
    }
    int missing = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            missing += page.constScanLine(y)[x] < 128 && seen.constScanLine(y)[x] == 0;
    QCOMPARE(missing, 0);
}

void PagePartsTest::readingInPartsGivesTheWholePagesWords_data()
{
    QTest::addColumn<QImage>("page");
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("cut"); // or read whole
    QTest::newRow("dense page turned half a degree") << scannedPage(QSize(2200, 1400), {{16}}, 0.5).image << 4 << true;
    // Columns and forms are read whole: cut between their lines across, they read in other lines.
    QTest::newRow("two columns between lines across") << scannedPage(QSize(2200, 2000), {{12}, {6, 2}, {12}}, -0.3).image << 3 << false;
    QImage rgb = scannedPage(QSize(2200, 1100), {{12}}, 0.2).image.convertToFormat(QImage::Format_RGB32);
    QTest::newRow("colour page") << rgb << 2 << true;
    QTest::newRow("form with a table") << formPage() << 4 << false;
    QTest::newRow("letter with a table") << scannedPage(QSize(2200, 2000), {{6}, {8, 1, Set::table}, {6}}, -0.2).image << 3 << false;
    // Small type is read enlarged, and whole: its enlarged lines, cut apart, read other words.
    QTest::newRow("small text on a screen") << scannedPage(QSize(1400, 700), {{20}}, 0, 13).image << 3 << false;

}

// The parts' lines and words, boxes fitted to the ink, are those the engine reads on the whole
// page: cutting a page changes when it is read, not what.
void PagePartsTest::readingInPartsGivesTheWholePagesWords()
{
    QFETCH(QImage, page);
    QFETCH(int, parts);
    QFETCH(bool, cut);
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    const TesseractOcrEngine::Reading whole = engine.read(page);
    PartsInTurn runner(parts);
    const TesseractOcrEngine::Reading inParts = engine.read(page, &runner);
    QCOMPARE(runner.ran > 1, cut);
    QCOMPARE(inParts.orientation, whole.orientation);
    QCOMPARE(inParts.orientationKnown, whole.orientationKnown);
    QStringList wholeText, partsText;
    // A line is kept only with words in it: a line of blank words is dropped read whole or in parts.
    for (const RecognisedLine &line : whole.lines) {
        QVERIFY(!line.words.isEmpty());
        wholeText << line.text;
    }
    for (const RecognisedLine &line : inParts.lines) {
        QVERIFY(!line.words.isEmpty());
        partsText << line.text;
    }
    if (partsText != wholeText)
        qWarning().noquote() << "whole:\n" << wholeText.join('\n') << "\nparts:\n" << partsText.join('\n');
    QCOMPARE(partsText, wholeText);
    for (qsizetype l = 0; l < whole.lines.size(); ++l) {
        for (qsizetype w = 0; w < whole.lines[l].words.size(); ++w) {
            const RecognisedWord &a = whole.lines[l].words[w];
            const RecognisedWord &b = inParts.lines[l].words[w];
            QVERIFY2(QRectF(a.x, a.y, a.width, a.height) == QRectF(b.x, b.y, b.width, b.height),
                     qPrintable(QString("\"%1\" boxed %2,%3 %4x%5 whole, %6,%7 %8x%9 in parts")
                                    .arg(a.text).arg(a.x).arg(a.y).arg(a.width).arg(a.height)
                                    .arg(b.x).arg(b.y).arg(b.width).arg(b.height)));
        }
    }
}

// A page alone in the channel is read in parts on its idle workers, and answered with the words
// one engine reads on the whole page. Engines come up only for the pages and parts read, and
// stay: a one-line page takes one engine of four workers, and so does the next; a page read in
// parts again finds its engines.
void PagePartsTest::channelReadsALonePageInParts()
{
    QTemporaryDir dir;
    const QImage page = scannedPage(QSize(2200, 1400), {{16}}, 0.4).image;
    const QString path = dir.filePath("page.png");
    QVERIFY(page.save(path));
    const QString line = dir.filePath("line.png");
    QVERIFY(drawPage({"Account 4471902"}, QSize(1200, 300)).image.save(line));
    TesseractOcrEngine engine;
    QVERIFY(engine.init({"eng"}));
    QStringList whole;
    for (const RecognisedLine &line : engine.read(page).lines)
        whole << line.text;

    auto [host, app] = BinaryMessenger::createPair();
    auto channel = std::make_shared<TesseractOcrChannel>(4);
    MethodChannel(visionOcrChannelName(), host).setMethodCallHandler([channel](const MethodCall &call, MethodResult result) {
        channel->HandleOcrMethodCall(call, result);
    });
    const auto read = [app = app](const QString &image) {
        return test::await(MethodChannel(visionOcrChannelName(), app).invokeMethod("extractText", QVariantMap{{"imagePath", image}}))
            .toMap();
    };
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(read(line).value("fullText").toString(), QString("Account 4471902"));
        QCOMPARE(channel->enginesMade(), 1);
    }
    const QVariantMap reply = read(path);
    QCOMPARE(channel->pagesReadInParts(), 1);
    QCOMPARE(reply.value("fullText").toString(), whole.join('\n'));
    QVERIFY(channel->enginesMade() <= 4);
    // The engines loaded ahead for its parts read the page again; none comes up beside them.
    const int made = channel->enginesMade();
    QCOMPARE(read(path).value("fullText").toString(), whole.join('\n'));
    QCOMPARE(channel->pagesReadInParts(), 2);
    QCOMPARE(channel->enginesMade(), made);
}

// While the window has input or paint to handle, the workers wait between words; when its event
// loop goes idle they read on, and the page is answered with its words all the same.
void PagePartsTest::workersWaitWhileTheWindowIsBusy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.png");
    QVERIFY(scannedPage(QSize(2200, 1400), {{16}}, 0).image.save(path));
    WindowActivity *window = WindowActivity::watchApplication();
    QVERIFY(window);
    QCOMPARE(WindowActivity::watchApplication(), window);
    auto [host, app] = BinaryMessenger::createPair();
    auto channel = std::make_shared<TesseractOcrChannel>(2);
    MethodChannel(visionOcrChannelName(), host).setMethodCallHandler([channel](const MethodCall &call, MethodResult result) {
        channel->HandleOcrMethodCall(call, result);
    });
    QCoro::Task<QVariant> reply = MethodChannel(visionOcrChannelName(), app).invokeMethod("extractText", QVariantMap{{"imagePath", path}});
    // Hands the call to the channel without letting the loop go idle.
    QCoreApplication::processEvents();
    QObject widget;
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&widget, &paint);
    QVERIFY(window->busy());
    QDeadlineTimer patience(std::chrono::minutes(2));
    while (window->waitingWorkers() == 0 && !patience.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QVERIFY2(window->waitingWorkers() > 0, "no worker waited while the window was busy");
    const QString text = test::await(std::move(reply)).toMap().value("fullText").toString();
    QVERIFY(!window->busy());
    QVERIFY(text.contains("Patient"));
}
