/*
 * Follows the stamp pass from single pixels to page coordinates: which colours are ink, how ink
 * grows into regions, which regions are large enough, how a region becomes an enlarged black and
 * white crop, and how boxes read in a crop are put back on the page. The last tests run
 * detectStamps whole against FakeOcrHost. They show that a page without ink, an unreadable file
 * and a failed crop each give an empty result instead of an exception, and that crop files are
 * removed.
 */
#include "tst_stamp_ocr_service.h"

#include "await.h"
#include "fake_ocr_host.h"
#include "ocr_test_util.h"
#include "services/ocr/stamp_ocr_service.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QTest>

#include <numbers>

using namespace quendral;
using Service = StampOcrService;

// Lets InkRegion be a column of a QTest data table, as growth_data uses it.
Q_DECLARE_METATYPE(quendral::StampOcrService::InkRegion)

namespace {

const QColor stampRed(200, 30, 40);

// Pixels set one by one, so each test states exactly which pixels are ink.
struct Canvas {
    int width;
    int height;
    QByteArray rgba;
    // Every byte 0xFF makes each pixel opaque white; widening w first keeps the product out of
    // int.
    Canvas(int w, int h) : width(w), height(h), rgba(qsizetype(w) * h * 4, char(0xFF)) {}
    // Does not check its bounds: x and y must lie inside the canvas.
    void set(int x, int y, QColor c = stampRed)
    {
        char *p = rgba.data() + (qsizetype(y) * width + x) * 4;
        p[0] = char(c.red());
        p[1] = char(c.green());
        p[2] = char(c.blue());
        p[3] = char(255);
    }
    // x1 and y1 are one past the last pixel, as in InkRegion, so fill(100, 100, 300, 140) inks 200
    // x 40 = 8000 pixels.
    void fill(int x0, int y0, int x1, int y1, QColor c = stampRed)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, c);
    }
    QColor at(int x, int y) const
    {
        // Read as uchar, since a plain char may be signed and 200 would come back negative.
        const auto *p = reinterpret_cast<const uchar *>(rgba.constData()) + (qsizetype(y) * width + x) * 4;
        return QColor(p[0], p[1], p[2], p[3]);
    }
};

QString writePage(const QString &path, const QList<QRect> &stamps)
{
    QImage page(900, 900, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(50, 20, 600, 30), Qt::black); // printed text: never ink
    for (const QRect &stamp : stamps)
        painter.fillRect(stamp, stampRed);
    painter.end();
    // PNG keeps the exact colours; JPEG decoders differ near the thresholds.
    if (!page.save(path, "PNG"))
        qFatal("cannot write the fixture");
    return path;
}

// A folder that does not exist gives an empty list as well.
QStringList stampFilesIn(const QString &folder)
{
    return QDir(folder).entryList({"quendral_stamp_*"}, QDir::Files);
}

// The crops go to the test's own folder: other programs' crops never show up in it.
QString cropFolderIn(const QTemporaryDir &dir) { return dir.filePath("crops"); }

// The channel sits on the app end of the pair, so what the service asks arrives at the host's
// handler.
Service serviceOn(const FakeOcrHost &host, const QTemporaryDir &dir)
{
    return Service(VisionOcrChannel(host.app), TempFolder(cropFolderIn(dir)));
}

} // namespace

void StampOcrServiceTest::inkPredicate_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("ink");
    // The spread is the largest channel minus the smallest: 255 - 190 = 65 here, and 250 - 190 =
    // 60 in the next row, which is not enough. Greys, black and white have a spread of 0.
    QTest::newRow("pale red, spread 65") << QColor(255, 190, 190) << true;
    QTest::newRow("spread exactly 60 is not ink") << QColor(250, 190, 190) << false;
    QTest::newRow("grey") << QColor(120, 120, 120) << false;
    QTest::newRow("black") << QColor(0, 0, 0) << false;
    QTest::newRow("white") << QColor(255, 255, 255) << false;
    QTest::newRow("blue ink") << QColor(20, 40, 180) << true;
}

void StampOcrServiceTest::inkPredicate()
{
    QFETCH(QColor, colour);
    QFETCH(bool, ink);
    QCOMPARE(Service::isInk(uchar(colour.red()), uchar(colour.green()), uchar(colour.blue())), ink);
}

void StampOcrServiceTest::growth_data()
{
    QTest::addColumn<QRect>("run"); // one row: x, y, width, height 1
    QTest::addColumn<Service::InkRegion>("expected");

    // The base region: x 100..300, y 100..140, well past the filter on its own.
    const Service::InkRegion base{100, 100, 300, 140, 200 * 40};
    // The base has 8000 ink pixels, and the run adds 10. maxX is one past the last ink column, so
    // a run at 319 leaves 19 empty columns, 300 to 318, and still joins; it ends at 328, which
    // moves maxX to 329. One more empty column keeps it apart.
    QTest::newRow("run starting at maxX + 19 joins") << QRect(319, 139, 10, 1) << Service::InkRegion{100, 100, 329, 140, 8010};
    QTest::newRow("run starting at maxX + 20 stays apart") << QRect(320, 139, 10, 1) << base;
    // The run covers 71 to 80 and so ends, one past its last pixel, at 81 = 100 - 19. It leaves 19
    // empty columns before the base, as on the right side.
    QTest::newRow("run ending at minX - 19 joins") << QRect(71, 139, 10, 1) << Service::InkRegion{71, 100, 300, 140, 8010};
    QTest::newRow("run ending at minX - 20 stays apart") << QRect(70, 139, 10, 1) << base;
    // The last ink row is 139 and maxY is 140, so row 148 leaves eight empty rows between. Joining
    // moves maxY to 149, one past the new row.
    QTest::newRow("run on row maxY + 8 joins") << QRect(150, 148, 10, 1) << Service::InkRegion{100, 100, 300, 149, 8010};
    QTest::newRow("run on row maxY + 9 stays apart") << QRect(150, 149, 10, 1) << base;
}

void StampOcrServiceTest::growth()
{
    QFETCH(QRect, run);
    QFETCH(Service::InkRegion, expected);
    Canvas canvas(500, 300);
    canvas.fill(100, 100, 300, 140);
    canvas.fill(run.left(), run.top(), run.left() + run.width(), run.top() + 1);
    const auto regions = Service::_findColoredRegions(canvas.rgba, canvas.width, canvas.height);
    QCOMPARE(regions.size(), 1); // a run left apart makes a region of its own, too small to keep
    QCOMPARE(regions[0], expected);
}

// Each pair of rows puts one measure just below its limit and then on it, with the other two large
// enough, so that measure alone decides. The limits themselves are kept: 1500 pixels, width 120,
// height 30.
void StampOcrServiceTest::filter_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1499 ink pixels dropped") << 150 << 30 << 1499 << false;
    QTest::newRow("1500 ink pixels kept") << 150 << 30 << 1500 << true;
    QTest::newRow("width 119 dropped") << 119 << 40 << 2000 << false;
    QTest::newRow("width 120 kept") << 120 << 40 << 2000 << true;
    QTest::newRow("height 29 dropped") << 150 << 29 << 2000 << false;
    QTest::newRow("height 30 kept") << 150 << 30 << 2000 << true;
}

void StampOcrServiceTest::filter()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pixels);
    QFETCH(bool, kept);
    // Row 0 spans the full width; the other rows start at the left edge and share the rest.
    Canvas canvas(400, 200);
    const int x0 = 50, y0 = 50;
    canvas.fill(x0, y0, x0 + width, y0 + 1);
    // What is left to spread over the rows below the first, which already gives the region its
    // full width.
    int left = pixels - width;
    for (int row = 1; row < height; ++row) {
        const int rowsLeft = height - row;
        // Keeps back one pixel for each row still to come, so the region reaches its full height
        // in one piece. For 150 x 30 with 1499 pixels, 1349 are left after row 0: rows 1 to 8 take
        // 150 each, row 9 takes 129, and rows 10 to 29 take one each.
        const int length = std::min(width, left - (rowsLeft - 1));
        canvas.fill(x0, y0 + row, x0 + length, y0 + row + 1);
        left -= length;
    }
    // Guards the fixture itself: the canvas holds exactly the number of ink pixels the row names.
    QCOMPARE(left, 0);
    const auto regions = Service::_findColoredRegions(canvas.rgba, canvas.width, canvas.height);
    QCOMPARE(regions.size(), kept ? 1 : 0);
    if (kept)
        QCOMPARE(regions[0], (Service::InkRegion{x0, y0, x0 + width, y0 + height, pixels}));
}

void StampOcrServiceTest::cropSizeOriginAndInk()
{
    Canvas canvas(1000, 1000);
    canvas.fill(300, 300, 500, 360);
    canvas.set(270, 270, QColor(90, 90, 90));    // grey inside the margin: vanishes
    canvas.set(275, 280, QColor(20, 40, 180));   // other ink inside the margin: kept
    const auto regions = Service::_findColoredRegions(canvas.rgba, canvas.width, canvas.height);
    QCOMPARE(regions.size(), 1);
    const auto crop = Service::_buildInkCrop(canvas.rgba, canvas.width, canvas.height, regions[0]);
    QVERIFY(crop);
    // A margin of 40 on each side turns the 200 x 60 block into 280 x 140 page pixels starting at
    // (260, 260), and the scale of 2 makes that 560 x 280.
    QCOMPARE(crop->width, 560);
    QCOMPARE(crop->height, 280);
    QCOMPARE(crop->originX, 260.0);
    QCOMPARE(crop->originY, 260.0);
    QCOMPARE(crop->rgba.size(), qsizetype(560) * 280 * 4);

    // This QImage uses the crop's bytes without copying them, so crop must outlive it.
    const QImage image(reinterpret_cast<const uchar *>(crop->rgba.constData()), 560, 280, 560 * 4,
                       QImage::Format_RGBA8888);
    // Each page pixel becomes a 2 x 2 block in the crop; two opposite corners of the block are
    // looked at. Page pixel (499, 359), the last of the stamp, starts at crop pixel (478, 198).
    const auto blockIs = [&](int pageX, int pageY, QColor c) {
        const int x = 2 * (pageX - 260), y = 2 * (pageY - 260);
        return image.pixelColor(x, y) == c && image.pixelColor(x + 1, y + 1) == c;
    };
    QVERIFY(blockIs(300, 300, Qt::black));
    QVERIFY(blockIs(499, 359, Qt::black));
    // Blue ink turns black like the red: the crop keeps whether a pixel is ink, not its colour.
    QVERIFY(blockIs(275, 280, Qt::black));
    QVERIFY(blockIs(270, 270, Qt::white));
    QVERIFY(blockIs(290, 290, Qt::white));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
}

void StampOcrServiceTest::cropAtThePageCorner()
{
    Canvas canvas(600, 400);
    canvas.fill(0, 0, 200, 60);
    const auto crops = Service::_findAndCropStamps({canvas.rgba, canvas.width, canvas.height});
    // The margin is cut off at the page's edge, so the origin is (0, 0) rather than negative, and
    // only the right and lower sides gain 40: 200 + 40 = 240 wide and 60 + 40 = 100 high, before
    // doubling.
    QCOMPARE(crops.size(), 1);
    QCOMPARE(crops[0].originX, 0.0);
    QCOMPARE(crops[0].originY, 0.0);
    QCOMPARE(crops[0].width, 2 * 240);
    QCOMPARE(crops[0].height, 2 * 100);
}

void StampOcrServiceTest::mapping_data()
{
    QTest::addColumn<PageRect>("cropRect");
    QTest::addColumn<double>("angle");
    QTest::addColumn<PageRect>("pageRect");
    // Left is 10 / 2 + 500 = 505 and top 20 / 2 + 300 = 310; right and bottom follow in the same
    // way, 55 + 500 and 30 + 300.
    QTest::newRow("level crop: divided by the scale, moved by the origin")
        << PageRect{10, 20, 110, 60} << 0.0 << PageRect{505, 310, 555, 330};
    // The box's centre (280, 140) halves to (140, 70) and lands at (640, 370) with the origin
    // added. The size halves to 280 x 140, and its sides are not swapped for the quarter turn,
    // which gives 500 to 780 by 300 to 440.
    QTest::newRow("turned crop: unrotated box on the turned centre")
        << PageRect{0, 0, 560, 280} << std::numbers::pi / 2 << PageRect{500, 300, 780, 440};
}

void StampOcrServiceTest::mapping()
{
    QFETCH(PageRect, cropRect);
    QFETCH(double, angle);
    QFETCH(PageRect, pageRect);
    const PageRect mapped = Service::mapCropRectToPage(cropRect, 280, 560, 500, 300, 2, angle);
    // A turn brings rounding with it, so the edges may differ in the last digits. qFuzzyCompare is
    // relative and of no use against 0, so the expected edges must not be 0.
    QVERIFY2(qFuzzyCompare(mapped.left, pageRect.left) && qFuzzyCompare(mapped.top, pageRect.top)
                 && qFuzzyCompare(mapped.right, pageRect.right) && qFuzzyCompare(mapped.bottom, pageRect.bottom),
             qPrintable(describe(element("", mapped))));
    if (angle == 0)
        QCOMPARE(mapped, pageRect); // exact: page rectangles are compared edge for edge
}

void StampOcrServiceTest::savesRgbaAsPng()
{
    Canvas canvas(3, 2);
    canvas.set(1, 1, QColor(10, 200, 30));
    const QString path = m_dir.filePath("crop.png");
    // Awaited before the file is read back, as the saving hands back its result later.
    test::await(Service::_saveRgbaAsPng(canvas.rgba, 3, 2, path));
    const QImage back(path);
    QCOMPARE(back.size(), QSize(3, 2));
    QCOMPARE(back.pixelColor(1, 1), QColor(10, 200, 30));
    QCOMPARE(back.pixelColor(0, 0), QColor(255, 255, 255));

    // The buffer holds 3 x 2 x 4 = 24 bytes, while 4 x 2 pixels need 32: a size that does not fit
    // the bytes is an error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(Service::_saveRgbaAsPng(canvas.rgba, 4, 2, path)));
}

// The page still has its black bar, so this also shows that print alone asks for no crop.
void StampOcrServiceTest::pageWithoutColouredInkWritesNothing()
{
    FakeOcrHost host;
    const QString page = writePage(m_dir.filePath("plain.png"), {});
    auto log = std::make_unique<OcrDebugLog>();
    // ignoreMessage also demands the message: the test fails if it never comes. That is why debug
    // output must be on during detectStamps, and is turned off again right after it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Stamp OCR: 0 crop"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(R"(^Stamp OCR: no colored-ink regions \(\d+ ms total\)\.$)"));
    const StampElements found = test::await(serviceOn(host, m_dir).detectStamps(page));
    log.reset();
    QVERIFY(found.lines.isEmpty() && found.words.isEmpty());
    QCOMPARE(host.calls.size(), 0);
}

void StampOcrServiceTest::unreadableImageGivesTheEmptyPair()
{
    FakeOcrHost host;
    const QString notAnImage = m_dir.filePath("notes.png");
    QFile file(notAnImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("just some text");
    file.close();
    // A file that is no image and a file that is not there end alike: no exception, nothing found,
    // and no call to the host.
    const StampElements found = test::await(serviceOn(host, m_dir).detectStamps(notAnImage));
    QVERIFY(found.lines.isEmpty() && found.words.isEmpty());
    const StampElements missing = test::await(serviceOn(host, m_dir).detectStamps(m_dir.filePath("gone.png")));
    QVERIFY(missing.lines.isEmpty() && missing.words.isEmpty());
    QCOMPARE(host.calls.size(), 0);
}

void StampOcrServiceTest::mapsCropResultsOntoThePage()
{
    // Two stamps 200 x 60: crops 560 x 280 with origins (60, 160) and (360, 560).
    const QString page = writePage(m_dir.filePath("two.png"), {QRect(100, 200, 200, 60), QRect(400, 600, 200, 60)});
    FakeOcrHost host;
    QList<QSize> cropSizes;
    host.answer = [&](int call, const QString &path, const MethodResult &result) {
        QVERIFY(QFileInfo(path).fileName().startsWith("quendral_stamp_"));
        QCOMPARE(QFileInfo(path).path(), cropFolderIn(m_dir));
        // The file name ends in the crop's number, which matches the call's: the crops are sent in
        // order, counted from 0.
        QVERIFY(path.endsWith(QString("_%1.png").arg(call)));
        // The size is read while the host is answering, as the crop file is gone by the time
        // detectStamps ends.
        cropSizes << QImageReader(path).size();
        if (call == 0) {
            result.success(QVariantMap{
                {"lines", QVariantList{box("AB", 10, 20, 100, 40), box("CD", 10, 80, 100, 40)}},
                {"words", QVariantList{word("AB", 10, 20, 100, 40, 0, 0, 2), word("CD", 10, 80, 100, 40, 1, 0, 2)}}});
        } else {
            // The host gives textAngle in degrees; the elements carry it in radians, so 90 comes
            // out as pi / 2 on both the line and the word.
            result.success(QVariantMap{{"textAngle", 90},
                                       {"lines", QVariantList{box("EF", 0, 0, 560, 280)}},
                                       {"words", QVariantList{word("EF", 0, 0, 560, 280, 0, 0, 2)}}});
        }
    };
    const StampElements found = test::await(serviceOn(host, m_dir).detectStamps(page));

    QCOMPARE(cropSizes, (QList<QSize>{{560, 280}, {560, 280}}));
    QCOMPARE(found.lines.size(), 3);
    QCOMPARE(found.words.size(), 3);
    // For "AB" the crop box runs from (10, 20) to (110, 60). Halved and moved by the first origin
    // (60, 160), it becomes (65, 170) to (115, 190).
    QCOMPARE(describe(found.words[0]), describe(element("AB", {65, 170, 115, 190}, 0, 0, 2)));
    QCOMPARE(describe(found.words[1]), describe(element("CD", {65, 200, 115, 220}, 1, 0, 2)));
    QCOMPARE(found.words[2].lineIndex, std::optional<int>(2));
    QCOMPARE(found.lines[2].text, QString("EF"));
    QCOMPARE(found.words[2].angle, std::numbers::pi / 2);
    QCOMPARE(found.lines[2].angle, std::numbers::pi / 2);
    const PageRect turned = found.words[2].rect;
    // Centre (280, 140) halves to (140, 70) and moves by (360, 560) to (500, 630); the unturned
    // 280 x 140 box around it gives these edges.
    QVERIFY(qFuzzyCompare(turned.left, 360.0) && qFuzzyCompare(turned.top, 560.0)
            && qFuzzyCompare(turned.right, 640.0) && qFuzzyCompare(turned.bottom, 700.0));
    QVERIFY(!found.lines[0].lineIndex && !found.lines[0].charStart);
    QVERIFY(stampFilesIn(cropFolderIn(m_dir)).isEmpty());
}

void StampOcrServiceTest::failingCropOcrDropsEverythingAndCleansUp()
{
    const QString page = writePage(m_dir.filePath("three.png"), {QRect(100, 100, 200, 60), QRect(100, 400, 200, 60),
                                                                 QRect(100, 700, 200, 60)});
    FakeOcrHost host;
    QStringList seen;
    host.answer = [&](int call, const QString &path, const MethodResult &result) {
        // At most one crop file exists at a time: each is removed before the host sees the next.
        for (const QString &earlier : std::as_const(seen))
            QVERIFY2(!QFile::exists(earlier), "an earlier crop file is still there");
        QVERIFY(QFile::exists(path));
        seen << path;
        if (call == 1)
            result.error("OCR_ERROR", "engine fell over");
        else
            result.success(QVariantMap{{"lines", QVariantList{box("A", 0, 0, 9, 9)}},
                                       {"words", QVariantList{word("A", 0, 0, 9, 9, 0, 0, 1)}}});
    };
    auto log = std::make_unique<OcrDebugLog>();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Stamp OCR: 3 crop"));
    // The first crop was read well, yet its word is not in the result: one failed crop empties the
    // whole stamp pass.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Stamp OCR region 0: 1 words"));
    QTest::ignoreMessage(QtDebugMsg, "Stamp OCR failed (non-fatal): OCR_ERROR: engine fell over");
    const StampElements found = test::await(serviceOn(host, m_dir).detectStamps(page));
    log.reset();

    QVERIFY(found.lines.isEmpty() && found.words.isEmpty());
    QCOMPARE(host.calls.size(), 2); // the third crop was never written nor sent
    // The crop whose reading failed is removed as well, not just the one that went through.
    for (const QString &path : std::as_const(seen))
        QVERIFY2(!QFile::exists(path), qPrintable(path));
}
