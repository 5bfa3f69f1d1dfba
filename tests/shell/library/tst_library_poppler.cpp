/*
 * Checks the Poppler rasteriser with real PDF bytes, from the size arithmetic up to the viewer
 * model. The size table runs without a document; the render tests write a PDF to a temporary
 * folder, open it and compare the decoded image sizes with the same numbers. The last test swaps a
 * library entry's file for one that cannot be opened and follows the failure into the model's
 * error text.
 */
#include "tst_library_poppler.h"

#include "fixture_pdf.h"
#include "library_world.h"

#include "await.h"

#include "services/export/image_pdf_writer.h"
#include "shell/library/document_viewer_model.h"
#include "shell/library/poppler_viewer_rasteriser.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

QByteArray threePageLetterPdf()
{
    ImagePdfWriter writer;
    for (int page = 0; page < 3; ++page) {
        QImage image(612, 792, QImage::Format_RGB32);
        // Each page has its own tint. Page 1 is (210, 250, 250), a grey of about 236, which is
        // above the 200 the size test asks for.
        image.fill(QColor(250 - page * 40, 250, 250));
        writer.addImagePage(image);
    }
    return writer.save();
}

QString writeTemp(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    writeAll(path, bytes);
    return path;
}

} // namespace

// Sizes are cut, not rounded: 595.3 by 841.9 points doubled is 1190.6 by 1683.8, giving 1190 by
// 1683. A thumbnail is 60 wide, so letter height is 792 * 60 / 612 = 77.6, giving 77.
void TestLibraryPoppler::pixelBudget_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("letter page at twice its points") << QSizeF(612, 792) << int(RenderKind::page) << QSize(1224, 1584);
    QTest::newRow("fractions are cut") << QSizeF(595.3, 841.9) << int(RenderKind::page) << QSize(1190, 1683);
    QTest::newRow("letter thumbnail") << QSizeF(612, 792) << int(RenderKind::thumbnail) << QSize(60, 77);
    QTest::newRow("zero width is no image") << QSizeF(0, 792) << int(RenderKind::page) << QSize();
    QTest::newRow("negative size is no image") << QSizeF(-612, 792) << int(RenderKind::thumbnail) << QSize();
    // 14,400 pt square at 2x would be 829 MP.
    QTest::newRow("huge page fits the pixel budget") << QSizeF(14400, 14400) << int(RenderKind::page)
                                                     << QSize(6324, 6324);
    // Doubled, this page is 28800 by 400. Bringing the long side to 16384 scales the other to
    // 227.6, cut to 227.
    QTest::newRow("long page fits the side limit") << QSizeF(14400, 200) << int(RenderKind::page)
                                                   << QSize(16384, 227);
    // At 60 wide the sliver would be 864000 high; brought down to 16384 its width is 1.1, so one
    // pixel is left and the image is not empty.
    QTest::newRow("sliver thumbnail fits the side limit") << QSizeF(1, 14400) << int(RenderKind::thumbnail)
                                                          << QSize(1, 16384);
}

void TestLibraryPoppler::pixelBudget()
{
    QFETCH(QSizeF, points);
    QFETCH(int, kind);
    QFETCH(QSize, expected);
    const QSize size = ViewerRasteriser::capped(ViewerRasteriser::targetSize(points, RenderKind(kind)));
    QCOMPARE(size, expected);
    // The limits are checked apart from the expected size, so a wrong row in the table cannot hide
    // an image over the budget. Empty sizes have nothing to measure.
    if (!size.isEmpty()) {
        QVERIFY(qint64(size.width()) * size.height() <= ViewerRasteriser::maxPixels);
        QVERIFY(std::max(size.width(), size.height()) <= ViewerRasteriser::maxSide);
    }
}

void TestLibraryPoppler::letterPageAndThumbnailSizes()
{
    QTemporaryDir dir;
    PopplerViewerRasteriser rasteriser;
    const std::shared_ptr<ViewerPdf> pdf = await(rasteriser.open(writeTemp(dir, "letter.pdf", threePageLetterPdf())));
    QCOMPARE(pdf->pageCount(), 3);
    const std::optional<RenderedImage> page = await(pdf->render(1, RenderKind::page));
    QVERIFY(page);
    QCOMPARE(QSize(page->width, page->height), QSize(1224, 1584));
    const QImage decoded = QImage::fromData(page->jpeg, "JPEG");
    QCOMPARE(decoded.size(), QSize(1224, 1584));
    // White paper under the page's own light image.
    QVERIFY(qGray(decoded.pixel(600, 800)) > 200);
    const std::optional<RenderedImage> thumb = await(pdf->render(2, RenderKind::thumbnail));
    QVERIFY(thumb);
    QCOMPARE(QImage::fromData(thumb->jpeg, "JPEG").size(), QSize(60, 77));
    QVERIFY(thumb->jpeg.size() < page->jpeg.size());
}

// The "long page" row of the table again, this time through a real open and render.
void TestLibraryPoppler::hugePageIsScaledToTheBudget()
{
    QTemporaryDir dir;
    PopplerViewerRasteriser rasteriser;
    const QString path = writeTemp(dir, "long.pdf", makeFixturePdf({FixturePage{14400, 200, 0, std::nullopt, {}}}));
    const std::shared_ptr<ViewerPdf> pdf = await(rasteriser.open(path));
    const std::optional<RenderedImage> page = await(pdf->render(0, RenderKind::page));
    QVERIFY(page);
    QCOMPARE(QSize(page->width, page->height), QSize(16384, 227));
}

void TestLibraryPoppler::closingMidRenderFreesNothingInUse()
{
    QTemporaryDir dir;
    PopplerViewerRasteriser rasteriser;
    std::shared_ptr<ViewerPdf> pdf = await(rasteriser.open(writeTemp(dir, "letter.pdf", threePageLetterPdf())));
    // Both renders are started and left unawaited, so that the close comes while they are
    // outstanding.
    QCoro::Task<std::optional<RenderedImage>> first = pdf->render(0, RenderKind::page);
    QCoro::Task<std::optional<RenderedImage>> second = pdf->render(1, RenderKind::thumbnail);
    pdf->close();
    // Drops the test's own reference too; from here only the renders can keep the document alive.
    pdf.reset();
    // Queued before the close: both finish on the document they share.
    QVERIFY(await(std::move(first)));
    QVERIFY(await(std::move(second)));
}

void TestLibraryPoppler::unopenableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text file named .pdf") << QByteArray("this is not a PDF\n");
    // A well-formed file that needs a password, where the row above is no PDF at all.
    QTest::newRow("password-protected PDF") << makeFixturePdf({FixturePage{}}, "secret");
}

void TestLibraryPoppler::unopenableFiles()
{
    QFETCH(QByteArray, bytes);
    LibraryWorld world;
    const LibraryService::Entry entry = world.add(EntryState::notRedacted);
    // Overwritten after the import, so the library has a normal entry and the trouble first shows
    // when the viewer opens the file.
    writeAll(world.library->resolve(entry->originalFilePath), bytes);

    PopplerViewerRasteriser rasteriser;
    FakePrompter prompter;
    FakeSnackBars snackBars;
    FakeNavigator navigator;
    DocumentViewerModel::Ports ports;
    ports.library = world.library.get();
    ports.rasteriser = &rasteriser;
    // One fake serves both prompter ports, since it implements both interfaces.
    ports.prompter = &prompter;
    ports.textPrompter = &prompter;
    ports.snackBars = &snackBars;
    ports.navigator = &navigator;
    DocumentViewerModel model(entry, std::move(ports));
    // Must be registered before start(). It also makes the warning compulsory: the test fails if
    // no such message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Library PDF open failed: .+")));
    model.start();
    QTRY_VERIFY(!model.isLoading());
    QCOMPARE(model.error().value_or(QString()), QStringLiteral("This document could not be opened."));
    QCOMPARE(model.totalPages(), 0);
    QVERIFY(!model.showsToggle());
}
