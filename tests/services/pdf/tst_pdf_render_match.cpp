// The page renderer (Poppler's core) against the Qt binding it replaced: the same pages, pixel
// for pixel, and the service's page images decode to what the Qt binding's render encodes to.
#include "tst_pdf_service.h"

#include "await.h"
#include "hpdf_bytes.h"

#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_page_renderer.h"
#include "services/pdf/pdf_service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace quendral;
using quendral::test::await;

namespace {

using DrawPage = std::function<void(HPDF_Doc, HPDF_Page)>;

// Page 1: 300 x 200 points drawn by draw, turned by rotate. Page 2: the same size, all dark, to
// leave its pixels in a bitmap the next page is drawn on.
QByteArray matchFixture(const DrawPage &draw, int rotate = 0)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    for (int i = 0; i < 2; ++i) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 300);
        HPDF_Page_SetHeight(page, 200);
        // Both pages turn alike, so page 2 can be drawn at the size planned for page 1.
        if (rotate)
            HPDF_Page_SetRotate(page, HPDF_UINT16(rotate));
        if (i == 0) {
            draw(pdf, page);
            continue;
        }
        HPDF_Page_SetRGBFill(page, 0.05f, 0.05f, 0.05f);
        HPDF_Page_Rectangle(page, 0, 0, 300, 200);
        HPDF_Page_Fill(page);
    }
    return quendral::test::hpdfBytes(pdf);
}

// Writes twelve lines of 9-point Helvetica with baselines 14 points apart, from y = 185 down to
// 185 - 11 * 14 = 31, which leaves the bottom of the page free for the stroke.
void drawTextLines(HPDF_Doc pdf, HPDF_Page page)
{
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, HPDF_GetFont(pdf, "Helvetica", nullptr), 9);
    for (int i = 0; i < 12; ++i) {
        const QByteArray line = "Line " + QByteArray::number(i) + " account 0000-1111-" + QByteArray::number(4000 + i);
        HPDF_Page_TextOut(page, 12, HPDF_REAL(185 - i * 14), line.constData());
    }
    HPDF_Page_EndText(page);
    // Hairlines and a thin stroke: where antialiasing of shapes shows.
    HPDF_Page_SetLineWidth(page, 0.3f);
    HPDF_Page_MoveTo(page, 10, 10);
    // Rising 13 points over 280, the stroke crosses the pixel rows at a shallow slant, so partly
    // covered pixels run along its whole length.
    HPDF_Page_LineTo(page, 290, 23);
    HPDF_Page_Stroke(page);
}

// Grainy photo-like pixels, with a mask that fades from opaque to clear when mask is set.
QByteArray noisyPixels(int width, int height, int channels)
{
    // The fixed seed gives the same grain on each run, so a mismatch can be reproduced.
    QRandomGenerator random(7);
    // Rows are packed without padding, as libharu's raw image loader expects. Pixel (10, 20) of
    // channel 2 gets 30 + 60 plus grain of 0 to 39, so 90 to 129; sums past 255 wrap round.
    QByteArray pixels(width * height * channels, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(y * width + x) * channels + c] = char((x * 3 + y * (c + 1) + int(random.bounded(40))) & 0xff);
    return pixels;
}

// Needs width x height bytes for each channel of the colour space, at 8 bits a channel. libharu
// copies them into the image's own stream, so callers may pass a temporary.
HPDF_Image rawImage(HPDF_Doc pdf, const QByteArray &pixels, int width, int height, HPDF_ColorSpace space)
{
    return HPDF_LoadRawImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(pixels.constData()), HPDF_UINT(width),
                                    HPDF_UINT(height), space, 8);
}

QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Lower than the 100 at which the tests encode their expected page images, so a scan that was
    // decoded and encoded again would not come out with these bytes.
    writer.setQuality(85);
    writer.write(image);
    return bytes;
}

void drawPhoto(HPDF_Doc pdf, HPDF_Page page)
{
    QImage photo(240, 160, QImage::Format_RGB888);
    const QByteArray pixels = noisyPixels(240, 160, 3);
    // QImage aligns scan lines to 4 bytes, so the packed pixels are copied a row at a time. Rows
    // of 720 bytes happen to need no padding; another width might.
    for (int y = 0; y < 160; ++y)
        std::copy_n(pixels.constData() + y * 240 * 3, 240 * 3, reinterpret_cast<char *>(photo.scanLine(y)));
    const QByteArray jpeg = jpegOf(photo);
    HPDF_Image image =
        HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()), HPDF_UINT(jpeg.size()));
    // Scaled up and placed off the pixel grid: the image's own resampling shows.
    HPDF_Page_DrawImage(page, image, 17.3f, 11.7f, 263, 171);
}

// Paints three layers so that blending has something beneath it: an opaque blue rectangle, a noisy
// image with a soft mask, and a half-transparent circle across both.
void drawTransparentOverColour(HPDF_Doc pdf, HPDF_Page page)
{
    HPDF_Page_SetRGBFill(page, 0.1f, 0.45f, 0.8f);
    HPDF_Page_Rectangle(page, 20, 20, 260, 160);
    HPDF_Page_Fill(page);
    const int width = 64;
    const int height = 48;
    QByteArray mask(width * height, Qt::Uninitialized);
    // Opacity climbs from left to right: of 64 columns, column 0 gives 0, column 32 gives 32 * 255
    // / 63 = 129 and column 63 gives 255. Dividing by width - 1 is what makes the last column
    // fully opaque.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask[y * width + x] = char(x * 255 / (width - 1));
    HPDF_Image image = rawImage(pdf, noisyPixels(width, height, 3), width, height, HPDF_CS_DEVICE_RGB);
    // A soft mask has to be a grey image, each byte the opacity of one pixel.
    HPDF_Image_AddSMask(image, rawImage(pdf, mask, width, height, HPDF_CS_DEVICE_GRAY));
    // The image spans the full page width while the rectangle stops 20 points short on each side,
    // so the mask blends with bare paper as well as with the colour.
    HPDF_Page_DrawImage(page, image, 0, 30, 300, 140);
    // A half-transparent fill over both.
    HPDF_ExtGState half = HPDF_CreateExtGState(pdf);
    HPDF_ExtGState_SetAlphaFill(half, 0.5f);
    // Saving and restoring the graphics state keeps the alpha and the red fill from lasting beyond
    // the circle.
    HPDF_Page_GSave(page);
    HPDF_Page_SetExtGState(page, half);
    HPDF_Page_SetRGBFill(page, 0.9f, 0.2f, 0.1f);
    HPDF_Page_Circle(page, 150, 100, 70);
    HPDF_Page_Fill(page);
    HPDF_Page_GRestore(page);
}

// An annotation lives outside the page's content stream, so this fixture matches only when both
// renderers treat annotations alike, whatever they do with the text.
void drawTextAndNote(HPDF_Doc pdf, HPDF_Page page)
{
    drawTextLines(pdf, page);
    const HPDF_Rect where{200, 150, 220, 170};
    HPDF_Page_CreateTextAnnot(page, where, "a note", nullptr);
}

void drawPhotoInsideACropBox(HPDF_Doc pdf, HPDF_Page page)
{
    drawPhoto(pdf, page);
    // Left, bottom, right, top: the visible page is 220.3 x 147.3 points, and its corner falls
    // between whole points, so any difference in how the origin is rounded shifts the pixels.
    const HPDF_Box box{31.4f, 22.9f, 251.7f, 170.2f};
    HPDF_Dict_Add(page, "CropBox", HPDF_Box_Array_New(pdf->mmgr, box));
}

// The largest difference of one channel between two images of one size, and where.
struct PixelDifference {
    int largest = 0;
    QPoint at;
};

// Both loops take their bounds from the first image, so the second must have the same size. An
// empty first image gives a difference of 0.
PixelDifference compareImages(const QImage &first, const QImage &second)
{
    // One common format gives both images the same byte layout, so channels can be compared byte
    // by byte.
    const QImage a = first.convertToFormat(QImage::Format_RGB888);
    const QImage b = second.convertToFormat(QImage::Format_RGB888);
    PixelDifference difference;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *lineA = a.constScanLine(y);
        const uchar *lineB = b.constScanLine(y);
        // x counts bytes, three to a pixel: byte 10 is the second channel of pixel 3, hence the
        // division by 3 for the position.
        for (int x = 0; x < a.width() * 3; ++x) {
            const int delta = std::abs(int(lineA[x]) - int(lineB[x]));
            // Being strictly greater keeps the first place, in reading order, where the largest
            // difference occurs.
            if (delta > difference.largest)
                difference = {delta, QPoint(x / 3, y)};
        }
    }
    return difference;
}

// Loads the file afresh, apart from the renderer under test. The Qt binding counts pages from 0,
// so page(0) is the page that PdfPageRenderer calls 1.
QImage qtBindingRender(const QString &pdf, const PdfService::RenderPlan &plan)
{
    const std::unique_ptr<Poppler::Document> document = PdfDocument::load(pdf);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    // Asking for the planned width and height gives an image of the same size as the renderer's,
    // which the comparison needs.
    return page->renderToImage(plan.dpi, plan.dpi, 0, 0, plan.size.width(), plan.size.height());
}

// A 3 x 2 inch page that is one JPEG laid over the whole page, a red stamp drawn on it when `stamped`,
// encrypted (with an owner's password only, so it opens) when `encrypted`.
QByteArray scanFixture(const QByteArray &jpeg, bool stamped, bool encrypted)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(page, 216);
    HPDF_Page_SetHeight(page, 144);
    HPDF_Image image =
        HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()), HPDF_UINT(jpeg.size()));
    // The image fills the 3 x 2 inch page exactly, so its pixel count sets its resolution: 900 x
    // 600 pixels make 300 dpi, 600 x 400 make 200.
    HPDF_Page_DrawImage(page, image, 0, 0, 216, 144);
    if (stamped) {
        HPDF_Page_SetRGBFill(page, 0.85f, 0.1f, 0.1f);
        // Covers x 120 to 170 and y 60 to 90. keepsAScansOwnJpeg samples its middle, (145, 75), so
        // the two have to change together.
        HPDF_Page_Rectangle(page, 120, 60, 50, 30);
        HPDF_Page_Fill(page);
    }
    if (encrypted) {
        HPDF_SetPassword(pdf, "owner-secret", "");
        // The key length is in bytes: 16 makes a 128-bit key.
        HPDF_SetEncryptionMode(pdf, HPDF_ENCRYPT_R3, 16);
    }
    return quendral::test::hpdfBytes(pdf);
}

// A scan's grainy pixels, grey or colour.
QImage scanPixels(QSize size, bool grey)
{
    const int channels = grey ? 1 : 3;
    const QByteArray pixels = noisyPixels(size.width(), size.height(), channels);
    // A grey scan has one channel a pixel, so its rows are a third as long as a colour scan's and
    // the JPEG made from it is a grey one.
    QImage scan(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(pixels.constData() + qsizetype(y) * size.width() * channels, size.width() * channels,
                    reinterpret_cast<char *>(scan.scanLine(y)));
    return scan;
}

} // namespace

// Lets a DrawPage travel through a QTest data column and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(DrawPage)

void PdfServiceTest::drawsThePixelsOfTheQtBinding_data()
{
    QTest::addColumn<DrawPage>("draw");
    QTest::addColumn<int>("rotate");
    QTest::newRow("text and a hairline") << DrawPage(&drawTextLines) << 0;
    QTest::newRow("a photo scaled off the pixel grid") << DrawPage(&drawPhoto) << 0;
    // The 300 x 200 point page is shown as 200 x 300, so these rows also check that both renderers
    // swap the sides.
    QTest::newRow("/Rotate 90, text") << DrawPage(&drawTextLines) << 90;
    QTest::newRow("/Rotate 270, photo") << DrawPage(&drawPhoto) << 270;
    QTest::newRow("an inset CropBox off the point grid") << DrawPage(&drawPhotoInsideACropBox) << 90;
    QTest::newRow("a masked image and a half-transparent fill over colour")
        << DrawPage(&drawTransparentOverColour) << 0;
    QTest::newRow("an annotation over text") << DrawPage(&drawTextAndNote) << 0;
}

// Plans the size once, draws page 1 through both renderers at that plan and demands equal pixels,
// then checks the service's file against the Qt binding's image put through the same encoding.
void PdfServiceTest::drawsThePixelsOfTheQtBinding()
{
    QFETCH(DrawPage, draw);
    QFETCH(int, rotate);
    const QString pdf = writeFixture(QStringLiteral("match.pdf"), matchFixture(draw, rotate));

    PdfPageRenderer renderer(pdf);
    const std::optional<QSizeF> points = renderer.pageSize(1);
    QVERIFY(points);
    const std::optional<PdfService::RenderPlan> plan = PdfService::renderPlan(*points);
    QVERIFY(plan);
    const QImage theirs = qtBindingRender(pdf, *plan);
    QCOMPARE(theirs.size(), plan->size);
    const std::atomic<bool> keepDrawing{false};
    // On a fresh renderer, then on one whose bitmap the dark page filled.
    for (const int before : {0, 2}) {
        if (before)
            QCOMPARE(renderer.draw(before, plan->dpi, plan->size, keepDrawing).size(), plan->size);
        const QImage ours = renderer.draw(1, plan->dpi, plan->size, keepDrawing);
        QCOMPARE(ours.size(), plan->size);
        const PixelDifference difference = compareImages(ours, theirs);
        QVERIFY2(difference.largest == 0, qPrintable(QStringLiteral("after page %1: off by %2 at (%3, %4)")
                                                         .arg(before)
                                                         .arg(difference.largest)
                                                         .arg(difference.at.x())
                                                         .arg(difference.at.y())));
    }

    // The page image the service writes holds those pixels too, as the Qt render encodes them.
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-match")));
    PdfService service(temp);
    const QString written = await(service.renderPageToImage(await(service.openDocument(pdf)), 1));
    // JPEG loses detail, so the written page cannot be held against raw pixels. The Qt binding's
    // image is encoded at the same quality and decoded again, and the two decoded images must then
    // agree exactly.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    writer.setQuality(100);
    QVERIFY(writer.write(theirs));
    const QImage expected = QImage::fromData(encoded.data(), "JPEG");
    QCOMPARE(compareImages(QImage(written), expected).largest, 0);
    QFile::remove(written);
}

void PdfServiceTest::keepsAScansOwnJpeg_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<bool>("stamped");
    // The number of bytes dropped from the end of the JPEG before it goes into the PDF; 0 leaves
    // it whole.
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("encrypted");
    // Whether the written page image must be the scan's own bytes.
    QTest::addColumn<bool>("kept");
    const QSize at300(900, 600);
    QTest::newRow("a 300-dpi colour scan") << at300 << false << false << 0 << false << true;
    QTest::newRow("a 300-dpi grey scan") << at300 << true << false << 0 << false << true;
    QTest::newRow("an encrypted scan, its JPEG decrypted") << at300 << false << false << 0 << true << true;
    QTest::newRow("a scan with a stamp drawn over it") << at300 << false << true << 0 << false << false;
    // The plan asks for 900 x 600 pixels, so this scan would have to be scaled by 1.5 and its JPEG
    // cannot serve as the page image.
    QTest::newRow("a 200-dpi scan, drawn larger") << QSize(600, 400) << false << false << 0 << false << false;
    // Losing the last 2000 bytes takes the JPEG's end marker away too, while its header still
    // gives the full 900 x 600.
    QTest::newRow("a scan cut off before its end") << at300 << false << false << 2000 << false << false;
}

// A page that is nothing but a scan at the page's own pixels is written as the scan's JPEG,
// byte for byte; any other page, a scan cut off among them, is drawn.
void PdfServiceTest::keepsAScansOwnJpeg()
{
    QFETCH(QSize, pixels);
    QFETCH(bool, grey);
    QFETCH(bool, stamped);
    QFETCH(int, cut);
    QFETCH(bool, encrypted);
    QFETCH(bool, kept);
    const QByteArray whole = jpegOf(scanPixels(pixels, grey));
    const QByteArray jpeg = whole.left(whole.size() - cut);
    const QByteArray fixture = scanFixture(jpeg, stamped, encrypted);
    // Checks the fixture itself, so the encrypted row cannot pass on a file that was left
    // unencrypted. The trailer's /Encrypt key stays readable in the bytes.
    QCOMPARE(fixture.contains("/Encrypt"), encrypted);
    const QString pdf = writeFixture(QStringLiteral("scan.pdf"), fixture);

    PdfPageRenderer renderer(pdf);
    const std::optional<PdfService::RenderPlan> plan = PdfService::renderPlan(*renderer.pageSize(1));
    QVERIFY(plan);
    QCOMPARE(plan->size, QSize(900, 600));
    const std::atomic<bool> keepDrawing{false};
    // copy() gives the test pixels of its own, whatever later becomes of the renderer's bitmap.
    const QImage drawn = renderer.draw(1, plan->dpi, plan->size, keepDrawing).copy();

    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-scan")));
    PdfService service(temp);
    const std::shared_ptr<PdfDocument> document = await(service.openDocument(pdf));
    const QString written = await(service.renderPageToImage(document, 1));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares one bool with another, so a row that must be drawn fails when the scan's bytes come
    // through, just as a kept row fails when they do not.
    QCOMPARE(file.readAll() == jpeg, kept);
    const QImage page(written);
    QCOMPARE(page.size(), plan->size);
    // Drawn, it is what the renderer draws, encoded as the service encodes it.
    if (!kept) {
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        QImageWriter writer(&encoded, "jpeg");
        writer.setQuality(100);
        QVERIFY(writer.write(drawn));
        QCOMPARE(compareImages(page, QImage::fromData(encoded.data(), "JPEG")).largest, 0);
    }
    if (stamped) {
        // The stamp's middle is (145, 75) in points from the bottom left, but image rows count
        // from the top, so y becomes 144 - 75 = 69. At 300 dpi that is pixel (604, 288).
        const QColor stamp = page.pixelColor(qRound(145 * plan->dpi / 72), qRound((144 - 75) * plan->dpi / 72));
        // The stamp's red is about 217 and its green about 26; the limits leave room for what JPEG
        // does to the colours.
        QVERIFY2(stamp.red() > 180 && stamp.green() < 80, qPrintable(stamp.name()));
    }
    file.close();
    QFile::remove(written);
}
