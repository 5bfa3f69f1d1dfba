/*
 * Checks how PdfService opens PDFs and turns their pages into JPEG files. A typical test writes a
 * fixture under m_dir, gives a TempFolder to a PdfService, awaits openDocument, renders pages
 * counted from 1, and then examines the files or the exception that comes back. Rows of one test
 * reuse the same fixture and folder names, so tests that check for an empty folder delete the
 * images they made. writeFixture serves the render-match tests as well.
 */
#include "tst_pdf_service.h"

#include "await.h"
#include "fixture_pdf.h"
#include "small_disk.h"

#include "services/page_image_reader.h"
#include "services/pdf/pdf_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

#include <cmath>
#include <vector>

using namespace quendral;
using quendral::test::await;
using quendral::test::FixturePage;
using quendral::test::makeFixturePdf;

// Lets a FixturePage travel through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(FixturePage)

namespace {

// JPEG shifts colours a little, so paper and ink are ranges: above 245 in all three channels is
// white, below 40 in all three is dark.
bool isWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
bool isDark(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }

// Hidden files count too, so a half-written file under a dot name would be noticed. A folder that
// does not exist gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Replaces a file of the same name. QVERIFY cannot be used in a function that returns a value, so
// a failed write ends the program. The file is closed on return, so its bytes are out before a
// caller opens the path.
QString PdfServiceTest::writeFixture(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
    return path;
}

void PdfServiceTest::rendersAtThreeHundredDpi_data()
{
    QTest::addColumn<FixturePage>("page");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QPoint>("inkPixel");

    // 612 * 300 / 72 = 2550 and 792 * 300 / 72 = 3300. The ink's centre, (306, 396) in points,
    // lands on pixel (1275, 1650).
    QTest::newRow("letter fills 2550x3300") << FixturePage{612, 792, 0, {}, QRectF(256, 346, 100, 100)}
                                            << QSize(2550, 3300) << QPoint(1275, 1650);
    // 595.28 * 300 / 72 = 2480.33 and 841.89 * 300 / 72 = 3507.875, so the height shows the
    // difference: cut it is 3507, rounded it would be 3508.
    QTest::newRow("fractional A4 is cut toward zero, not rounded up")
        << FixturePage{595.28, 841.89, 0, {}, QRectF(247.64, 370.945, 100, 100)} << QSize(2480, 3507)
        << QPoint(1240, 1753);
    // The ink is centred on the page, so it stays in the middle after the turn and only the sides
    // swap.
    QTest::newRow("/Rotate 90 gives the turned size a viewer shows")
        << FixturePage{612, 792, 90, {}, QRectF(256, 346, 100, 100)} << QSize(3300, 2550) << QPoint(1650, 1275);
    // The 300 x 400 point box gives 1250 x 1666.67 pixels, cut to 1666. The ink's centre, (250,
    // 350), is (150, 200) from the box's corner, the middle of the image; measured from the
    // MediaBox it would land elsewhere.
    QTest::newRow("an inset CropBox gives the CropBox, not the MediaBox")
        << FixturePage{612, 792, 0, QRectF(100, 150, 300, 400), QRectF(200, 300, 100, 100)} << QSize(1250, 1666)
        << QPoint(625, 833);
}

void PdfServiceTest::rendersAtThreeHundredDpi()
{
    QFETCH(FixturePage, page);
    QFETCH(QSize, expectedSize);
    QFETCH(QPoint, inkPixel);

    const QString pdf = writeFixture(QStringLiteral("size.pdf"), makeFixturePdf({page}));
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-size")));
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    QCOMPARE(document->pageCount(), 1);
    const QString image = await(service.renderPageToImage(document, 1));

    QImageReader reader(image);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), expectedSize);
    const QImage pixels = reader.read();
    // Two opposite corners, both clear of the ink, must be paper: an area left unpainted at either
    // end would show here.
    QVERIFY(isWhite(pixels.pixel(20, 20)));
    QVERIFY(isWhite(pixels.pixel(expectedSize.width() - 20, expectedSize.height() - 20)));
    QVERIFY(isDark(pixels.pixel(inkPixel)));
    QVERIFY(QFile::remove(image));
}

void PdfServiceTest::writesNumberedPageImagesIntoANewTempFolder()
{
    const QString pdf =
        writeFixture(QStringLiteral("three.pdf"), makeFixturePdf({FixturePage{}, FixturePage{}, FixturePage{}}));
    const QString folder = m_dir.filePath(QStringLiteral("not-yet-there"));
    // The folder must be absent beforehand, or the test would not show that writing a page creates
    // it.
    QVERIFY(!QFileInfo::exists(folder));
    TempFolder temp(folder);
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    QCOMPARE(document->pageCount(), 3);

    const QString third = await(service.renderPageToImage(document, 3));
    const QFileInfo info(third);
    QCOMPARE(info.absolutePath(), QFileInfo(folder).absoluteFilePath());
    QVERIFY2(info.fileName().startsWith(QStringLiteral("quendral_page_3_")), qPrintable(info.fileName()));
    QVERIFY(info.fileName().endsWith(QStringLiteral(".jpg")));
    QVERIFY(info.size() > 0);

    // Each render gets its own file, even of the same page.
    const QString again = await(service.renderPageToImage(document, 3));
    QVERIFY(again != third);
    // The count takes in hidden files, so a temporary file left behind by either render would make
    // it more than two.
    QCOMPARE(filesIn(folder).size(), 2);
}

void PdfServiceTest::refusesPagesOutsideTheDocument_data()
{
    QTest::addColumn<int>("pageNumber");
    QTest::newRow("page 0 (pages count from 1)") << 0;
    QTest::newRow("negative page") << -1;
    QTest::newRow("one past the last page") << 3;
}

void PdfServiceTest::refusesPagesOutsideTheDocument()
{
    QFETCH(int, pageNumber);
    const QString pdf = writeFixture(QStringLiteral("two.pdf"), makeFixturePdf({FixturePage{}, FixturePage{}}));
    const QString folder = m_dir.filePath(QStringLiteral("tmp-range"));
    TempFolder temp(folder);
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));

    // await throws the task's own exception, so the type can be checked as if the call were an
    // ordinary one.
    QVERIFY_THROWS_EXCEPTION(PdfRenderException, await(service.renderPageToImage(document, pageNumber)));
    // A refused page must not leave even an empty file behind.
    QVERIFY(filesIn(folder).isEmpty());

    // The document stays usable after the failure.
    const QString first = await(service.renderPageToImage(document, 1));
    // The next row uses the same folder name and expects to find no files there.
    QVERIFY(QFile::remove(first));
}

void PdfServiceTest::rendersOversizedPagesUnderTheCeiling_data()
{
    QTest::addColumn<QSizeF>("points");
    // 14400 pt square would be 60000 x 60000 pixels at 300 dpi.
    QTest::newRow("a 200 x 200 in page") << QSizeF(14400, 14400);
    QTest::newRow("an A1 drawing, 7016 x 9933 at 300 dpi") << QSizeF(1683.78, 2383.94);
    // At 300 dpi this would be 300 x 60000 pixels: far too long, though its area is small for that
    // length. It tests the side limit, where the square page tests the pixel count.
    QTest::newRow("a 200 in receipt is held to the longest side") << QSizeF(72, 14400);
}

void PdfServiceTest::rendersOversizedPagesUnderTheCeiling()
{
    QFETCH(QSizeF, points);
    const QString pdf = writeFixture(QStringLiteral("huge.pdf"),
                                     makeFixturePdf({FixturePage{points.width(), points.height(), 0, {}, {}}}));
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-huge")));
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    const PdfService::RenderedPage page = await(service.renderPage(document, 1));

    QVERIFY(page.dpi < 300);
    // Two limits apply: the pixel count allows sqrt(maxPageImagePixels / area) * 72 dpi, the
    // longer side maxPageSide / side * 72, and the smaller one governs. Asking for 99 per cent of
    // it catches a page shrunk more than it needs to be.
    QVERIFY(page.dpi > 0.99 * std::min(std::sqrt(double(maxPageImagePixels) / (points.width() * points.height())) * 72,
                                       PdfService::maxPageSide / std::max(points.width(), points.height()) * 72));
    // Widened before multiplying, since the product of two int sides could overflow.
    QVERIFY(qint64(page.size.width()) * page.size.height() <= maxPageImagePixels);
    QVERIFY(page.size.width() <= PdfService::maxPageSide && page.size.height() <= PdfService::maxPageSide);
    // The file holds that size, and every later reader of page images accepts it.
    QString refusal;
    QCOMPARE(readPageImageSize(page.path, &refusal), page.size);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    // The proportions stay the page's.
    QVERIFY(std::abs(page.size.width() / double(page.size.height()) - points.width() / points.height()) < 0.01);
}

void PdfServiceTest::refusesImpossiblePageSizes_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::newRow("zero wide") << QSizeF(0, 792);
    QTest::newRow("negative") << QSizeF(612, -1);
    // Comparisons with NaN are false, so a guard that only asked whether a side is zero or less
    // would let this one through.
    QTest::newRow("not a number") << QSizeF(std::nan(""), 792);
    // Taken from the constant, so the row stays past the guard if the limit changes.
    QTest::newRow("past the absurd-size guard") << QSizeF(PdfService::maxPagePoints * 2, 10);
}

void PdfServiceTest::refusesImpossiblePageSizes()
{
    QFETCH(QSizeF, points);
    // renderPlan works on the size alone and answers a refused one with an empty optional, so no
    // document is needed.
    QVERIFY(!PdfService::renderPlan(points));
    // The usual page keeps its 300 dpi.
    const auto letter = PdfService::renderPlan(QSizeF(612, 792));
    QVERIFY(letter);
    QCOMPARE(letter->dpi, 300.0);
    QCOMPARE(letter->size, QSize(2550, 3300));
}

void PdfServiceTest::rendersPagesOfOneDocumentSideBySide()
{
    // Pages of different widths, so a page rendered from the wrong one shows.
    QList<FixturePage> fixture;
    // Each page is 36 points, or 150 pixels, wider than the one before: page 1 is 300 pixels wide
    // and page 8 is 1350. The sizes come out whole, so no rounding can hide a mix-up.
    for (int i = 0; i < 8; ++i)
        fixture.append(FixturePage{72.0 + 36 * i, 144, 0, {}, QRectF(0, 0, 20, 20)});
    const QString pdf = writeFixture(QStringLiteral("widths.pdf"), makeFixturePdf(fixture));
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-widths")));
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    // All eight renders are requested before the first is awaited, which lets them overlap.
    // Awaiting each inside the first loop would run them one after another and test nothing about
    // sharing a document.
    std::vector<QCoro::Task<PdfService::RenderedPage>> renders;
    for (int n = 1; n <= 8; ++n)
        renders.push_back(service.renderPage(document, n));
    for (int n = 1; n <= 8; ++n) {
        // A task can be moved but not copied, so it is moved out of the vector. Each result is
        // checked against its own page number, whatever order the renders finish in.
        const PdfService::RenderedPage page = await(std::move(renders[size_t(n - 1)]));
        QCOMPARE(page.size, QSize(int((72.0 + 36 * (n - 1)) * 300 / 72), 600));
        QCOMPARE(QImageReader(page.path).size(), page.size);
    }
    document->close();
    QVERIFY_THROWS_EXCEPTION(PdfRenderException, await(service.renderPage(document, 1)));
}

void PdfServiceTest::failsToOpenBadFilesNamingThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");

    // Empty contents tell the test to write no file at all, so the path it opens does not exist.
    QTest::newRow("missing file") << QStringLiteral("gone.pdf") << QByteArray() << QStringLiteral("it is missing or cannot be read");
    QTest::newRow("not a PDF") << QStringLiteral("notes.pdf") << QByteArray("just some text, no PDF here\n")
                               << QStringLiteral("it is not a PDF file");
    QTest::newRow("password-locked PDF")
        << QStringLiteral("locked.pdf") << makeFixturePdf({FixturePage{}}, "user-secret")
        << QStringLiteral("password");
}

void PdfServiceTest::failsToOpenBadFilesNamingThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);

    const QString path = contents.isEmpty() ? m_dir.filePath(name) : writeFixture(name, contents);
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-open")));
    PdfService service(temp);
    try {
        await(service.openDocument(path));
        // QFAIL records the failure and returns; it does not throw, so the handler below does not
        // swallow it.
        QFAIL("a bad file opened");
    } catch (const PdfRenderException &e) {
        // The name must stand in quotation marks in the message, so a user with several files can
        // tell which one failed.
        QVERIFY2(e.message().contains(QLatin1Char('"') + name + QLatin1Char('"')), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

void PdfServiceTest::failsAfterTheDocumentIsClosed()
{
    const QString pdf = writeFixture(QStringLiteral("closed.pdf"), makeFixturePdf({FixturePage{}}));
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-closed")));
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    document->close();
    // Closing is seen by the document itself, and the render is refused although the service and
    // its folder are still in order.
    QVERIFY(document->isClosed());
    QVERIFY_THROWS_EXCEPTION(PdfRenderException, await(service.renderPageToImage(document, 1)));
}

void PdfServiceTest::passesAWriteFailureOnAndStaysUsable()
{
    const QString pdf = writeFixture(QStringLiteral("write.pdf"), makeFixturePdf({FixturePage{}}));
    const QString open = m_dir.filePath(QStringLiteral("open-to-all"));
    // The umask trims the permissions mkdir gives, so they are set outright afterwards. A folder
    // open to all users is what makes the write fail.
    QVERIFY(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);
    TempFolder refusing(open);
    PdfService failing(refusing);
    const auto document = await(failing.openDocument(pdf));
    // The folder's own exception type must come through, not a PdfRenderException, so a caller can
    // tell a write failure from a page that could not be drawn.
    QVERIFY_THROWS_EXCEPTION(TempFolderError, await(failing.renderPageToImage(document, 1)));
    QVERIFY(filesIn(open).isEmpty());

    TempFolder good(m_dir.filePath(QStringLiteral("tmp-write")));
    PdfService service(good);
    // The same document, opened through the failing service, is drawn by another one, which shows
    // that the failed write did not spoil it.
    QVERIFY(QFile::remove(await(service.renderPageToImage(document, 1))));
}

void PdfServiceTest::aLongScanThatDoesNotFitTheRuntimeFolderGoesToDisk()
{
    // A runtime folder of 4 MB and a 40-page scan whose pages take about 8 MB.
    quendral::test::SmallDisk runtime(4 << 20);
    // Without the small disk there is no folder that fills up, so the test is skipped with the
    // reason instead of failing.
    if (!runtime.mounted())
        QSKIP(qPrintable(runtime.why()));
    constexpr int pages = 40;
    const QString pdf = m_dir.filePath(QStringLiteral("scan.pdf"));
    {
        // One inch square pages of grain: about 200 KB each as a 300-dpi page image.
        QPdfWriter writer(pdf);
        // At 300 dots an inch the one-inch page is 300 units wide, so each pixel of grain covers
        // exactly one unit.
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(1, 1), QPageSize::Inch));
        writer.setPageMargins(QMarginsF());
        // Declared after the writer, so it ends first when the block closes. The PDF is complete
        // only then, which is why the block must close before the service opens the file.
        QPainter painter(&writer);
        // Random pixels compress poorly, which keeps the page images large, and the fixed seed
        // makes the same grain on each run.
        QRandomGenerator random(11);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            QImage grain(300, 300, QImage::Format_RGB32);
            for (int y = 0; y < grain.height(); ++y)
                for (int x = 0; x < grain.width(); ++x)
                    grain.setPixel(x, y, random.generate() | 0xff000000u);
            painter.drawImage(QRect(0, 0, 300, 300), grain);
        }
    }
    const QString disk = m_dir.filePath(QStringLiteral("cache/quendral/pages"));
    // The first folder is the one in memory, the second the one on disk that takes a document too
    // large for it.
    TempFolder temp(runtime.filePath(QStringLiteral("quendral")), disk);
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    QCOMPARE(document->pageCount(), pages);
    QStringList written;
    for (int page = 1; page <= pages; ++page)
        written.append(await(service.renderPageToImage(document, page)));

    // Every page is there, whole; from the first on, the pages went to disk while the rest of
    // the document would not have fitted in the runtime folder.
    qint64 total = 0;
    for (const QString &path : std::as_const(written)) {
        QVERIFY2(readPageImage(path).ok(), qPrintable(path));
        total += QFileInfo(path).size();
    }
    // The shift binds tighter than the comparison, so this asks for more than 4194304 bytes: proof
    // that the pages together exceed the runtime folder.
    QVERIFY2(total > 4 << 20, qPrintable(QString::number(total)));
    // Even the first page must be on disk, so the choice was made while the runtime folder still
    // had room, not after a write had failed.
    QCOMPARE(QFileInfo(written.first()).path(), disk);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(disk).constData(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: page images on disk must be
    // open to their owner alone.
    QCOMPARE(st.st_mode & 0777, mode_t(0700));

    // A short document in the same folder stays in memory.
    const QString shortPdf = writeFixture(QStringLiteral("short.pdf"), makeFixturePdf({FixturePage{72, 72, 0, std::nullopt, {}}}));
    // The same service has just sent a long document to disk, so this shows that the choice is
    // made for each document afresh.
    const auto shortDocument = await(service.openDocument(shortPdf));
    QCOMPARE(QFileInfo(await(service.renderPageToImage(shortDocument, 1))).path(),
             runtime.filePath(QStringLiteral("quendral")));
}

void PdfServiceTest::damagedContentIsNoSilentBlankPage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QString>("outcome"); // "failed", "marked" or "clean"
    // A black rectangle from (72, 600) to (272, 650) in points. Rows that contain it can tell
    // whether drawing got that far.
    const QByteArray box = "0 0 0 rg 72 600 200 50 re f\n";
    // The stream claims a filter its bytes do not fit, so there are no operators to draw from.
    QTest::newRow("flate stream that is no flate data: nothing drawn, the page fails")
        << QByteArray("this is not flate data at all") << QByteArray("FlateDecode") << "failed";
    QTest::newRow("unknown operators after a drawing: drawn, and marked") << box + "zz qq\n" << QByteArray() << "marked";
    QTest::newRow("string cut off: drawn up to it, and marked") << box + "72 500 m (unterminated" << QByteArray()
                                                                << "marked";
    QTest::newRow("sound content: not marked") << box << QByteArray() << "clean";
    // 200 letters go past the 127 bytes the PDF standard sets as the limit for a name. BMC and EMC
    // only bracket content and draw nothing, so the box must still appear.
    QTest::newRow("a name past the length limit, which Poppler only warns of: not marked")
        << "/" + QByteArray(200, 'A') + " BMC\n" + box + "EMC\n" << QByteArray() << "clean";
}

void PdfServiceTest::damagedContentIsNoSilentBlankPage()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, filter);
    QFETCH(QString, outcome);
    const QString pdf = writeFixture(QStringLiteral("damaged.pdf"), quendral::test::handWrittenPdf(content, filter));
    TempFolder temp(m_dir.filePath(QStringLiteral("tmp-damaged")));
    PdfService service(temp);
    const auto document = await(service.openDocument(pdf));
    if (outcome == QLatin1String("failed")) {
        try {
            (void)await(service.renderPageToImage(document, 1));
            QFAIL("a page Poppler could not draw came back as an image");
        } catch (const PdfRenderException &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("Page 1 could not be drawn")), error.what());
        }
        // The failed row comes first, before other rows have written to this folder, and a failed
        // page must leave no file in it.
        QVERIFY(filesIn(temp.path()).isEmpty());
        return;
    }
    const QString image = await(service.renderPageToImage(document, 1));
    // At 300 dpi pixel (600, 700) is 144 points from the left and 168 from the top, so at y = 792
    // - 168 = 624, within the box's 600 to 650.
    QVERIFY(isDark(QImage(image).pixel(600, 700))); // inside the box drawn before the damage
    QCOMPARE(document->drewWithErrors(1), outcome == QLatin1String("marked"));
    // Drawn again, each render says for itself: a sound page on a reused document is not marked.
    const QString again = await(service.renderPageToImage(document, 1));
    QCOMPARE(document->drewWithErrors(1), outcome == QLatin1String("marked"));
    QFile::remove(image);
    QFile::remove(again);
}
