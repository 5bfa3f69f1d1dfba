/*
 * Exports page images painted on the spot and then judges the PDF from outside, with command-line
 * tools, a search of its bytes and a rendering by Poppler. init() gives each run an empty folder
 * and a fixed clock, so file names can be predicted and leftovers counted. The service gets its
 * temporary and documents folders below that folder. Failing exports must throw and leave no file
 * in either place. LibraryService's own builder of PDFs from images is held to the same rule for
 * damaged PNGs and full disks.
 */
#include "tst_export_service.h"

#include "await.h"
#include "blackouts.h"
#include "box_geometry.h"
#include "broken_images.h"
#include "file_bytes.h"
#include "pdf_tools.h"
#include "small_disk.h"

#include "services/export/export_service.h"
#include "services/export/page_compositor.h"
#include "services/library/library_service.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace quendral;
using namespace quendral::test;

namespace {

// Strongly red, so that it can be told from white, grey and black even after blending at an edge.
const QColor kInk(200, 30, 30);
// Lies outside the box of each data row, so its colour must survive the export.
const QRect kMark(700, 1000, 40, 40);

// A white page with an ink box drawn where the black-out goes, turned the same way, and a
// mark of the same colour elsewhere.
QString writePageImage(const QString &path, QSize size, const PageRect &ink, double angle, QRect mark = {})
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(mark, kInk);
    // The origin moves to the box centre before the rotation, which makes the box turn about its
    // own centre. The mark is painted earlier, while plain page coordinates still apply; an empty
    // mark paints nothing.
    painter.translate(ink.centerX(), ink.centerY());
    // QPainter expects degrees: 0.5 rad becomes about 28.6.
    painter.rotate(angle * 180 / std::numbers::pi);
    painter.fillRect(QRectF(-ink.width() / 2, -ink.height() / 2, ink.width(), ink.height()), kInk);
    painter.end();
    // Without its input image a test would prove nothing, so the whole run is aborted.
    if (!page.save(path, "PNG"))
        qFatal("cannot write a page image");
    return path;
}

QString writeSolidImage(const QString &path, QSize size, QColor colour)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(colour);
    if (!page.save(path, "PNG"))
        qFatal("cannot write a page image");
    return path;
}

// Also catches ink mixed half and half: with black it is (100, 15, 15), with white about (227,
// 142, 142), and both pass the two limits. White, black and grey fail the second one, as their red
// does not lead green.
bool isInkColoured(QRgb c) { return qRed(c) > 90 && qRed(c) - qGreen(c) > 50; }

} // namespace

// Runs before each data row. Replacing the pointer deletes the previous folder with its content.
// The fixed time appears in output names as 20250307-090502.
void ExportServiceTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_clock.current = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2));
}

QString ExportServiceTest::tempPath() const { return m_dir->filePath(QStringLiteral("tmp")); }
QString ExportServiceTest::docsPath() const { return m_dir->filePath(QStringLiteral("Documents")); }

// In the temporary folder only the export's own files count, in the documents folder every file
// does, hidden ones included, so a half-written PDF under another name is found too. A folder that
// was never created adds nothing.
QStringList ExportServiceTest::leftovers() const
{
    QStringList found = QDir(tempPath()).entryList({QStringLiteral("quendral_export_*")}, QDir::Files);
    found += QDir(docsPath()).entryList(QDir::Files | QDir::Hidden);
    return found;
}

// The rows vary the turn, the position and whether colour remains outside the box, since each can
// leave ink at the border in a different way.
void ExportServiceTest::leavesNothingReadableUnderABlackOut_data()
{
    QTest::addColumn<PageRect>("box");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("colourElsewhere"); // a colour mark outside the box keeps the page RGB

    QTest::newRow("axis-aligned") << PageRect{200, 300, 500, 340} << 0.0 << true;
    QTest::newRow("0.1 rad") << PageRect{200, 300, 500, 340} << 0.1 << true;
    QTest::newRow("0.5 rad") << PageRect{200, 300, 500, 340} << 0.5 << true;
    // Coordinates ending in .5 run the box edges through the middle of pixels, where rounding
    // could leave a row uncovered.
    QTest::newRow("pi/2") << PageRect{200.5, 300.5, 500.5, 340.5} << std::numbers::pi / 2 << true;
    // The centre is (80, 620), so after the turn one corner lies near x = -2, outside the image,
    // and the fill has to be clipped there.
    QTest::newRow("turned box at the image edge") << PageRect{0, 600, 160, 640} << 0.35 << true;
    // Once the box is black nothing coloured is left, so the page should be stored without colour.
    QTest::newRow("only colour under the box: grey page") << PageRect{200, 300, 500, 340} << 0.1 << false;
}

// Paints ink exactly where the black-out goes, exports the page and searches the result for it in
// layers: text and fonts, the list of images, the embedded pixels, the metadata, and finally what
// a viewer displays. Each layer could give the content away even if the others are in order.
void ExportServiceTest::leavesNothingReadableUnderABlackOut()
{
    QFETCH(PageRect, box);
    QFETCH(double, angle);
    QFETCH(bool, colourElsewhere);

    // Letter at 100 dpi: large enough to show every fault, quick under the sanitizers.
    const QSize size(850, 1100);
    const QString image = writePageImage(m_dir->filePath(QStringLiteral("page.png")), size, box, angle,
                                         colourElsewhere ? kMark : QRect());
    TempFolder temp(tempPath());
    ExportService service(temp, m_clock, docsPath());
    // One page with one black-out, and an expected count of 1 to match. The last argument is false
    // because this is not an unredacted copy.
    const QString pdf =
        await(service.generateImagePdf({exportPage(image, {box}, {angle}, 1)}, QStringLiteral("scan.pdf"), {}, false));
    const QByteArray bytes = readAll(pdf);
    QVERIFY(!bytes.isEmpty());

    // The argument "-" sends the text to standard output. pdftotext ends a page with a form feed,
    // which trimmed() removes.
    QCOMPARE(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), QByteArray());
    const QByteArray fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    QCOMPARE(fonts.trimmed().split('\n').size(), 2); // the two heading lines, no font

    const QList<ListedImage> images = listImages(pdf);
    // A single image means that neither the original page nor a mask was stored next to the
    // composite.
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].type, QStringLiteral("image"));
    QCOMPARE(images[0].color, colourElsewhere ? QStringLiteral("rgb") : QStringLiteral("gray"));
    QCOMPARE(images[0].components, colourElsewhere ? 3 : 1);
    // Without the colour mark the page is white with a black box: one bit a pixel.
    QCOMPARE(images[0].bitsPerComponent, colourElsewhere ? 8 : 1);
    QCOMPARE(images[0].encoding, QStringLiteral("image"));
    QVERIFY(bytes.contains("/FlateDecode"));
    QVERIFY(!bytes.contains("/SMask"));
    // runTool() returns null for a non-zero exit code, so isNull() is the check for failure; the
    // amount of output does not matter.
    QVERIFY(!runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isNull());

    // The embedded image is the composite, pixel for pixel.
    const QString prefix = m_dir->filePath(QStringLiteral("extracted"));
    // pdfimages writes numbered files after the prefix, starting with -000.png.
    QVERIFY(!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}).isNull());
    // Both sides are compared as RGB888, because QImage treats images of different formats as
    // unequal, and the file may hold grey or one-bit pixels.
    const QImage embedded = QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(embedded, PageCompositor::composite(QImage(image), blackouts({box}, {angle})));

    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    // 850 x 1100 pixels at 100 dpi are 8.5 x 11 inches, which is 612 x 792 points.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))), qPrintable(info));
    QVERIFY(runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}).trimmed().isEmpty());
    QVERIFY(!bytes.contains("/Metadata"));

    const QList<QPair<QString, QString>> entries = infoEntries(bytes);
    // Checked before the entries are indexed: it keeps the access in range and makes a sixth entry
    // fail the test.
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries[0], qMakePair(QStringLiteral("Author"), QStringLiteral("Sovanto AI")));
    QCOMPARE(entries[1], qMakePair(QStringLiteral("Creator"), QStringLiteral("Quendral AI by Sovanto AI")));
    QCOMPARE(entries[2], qMakePair(QStringLiteral("Title"), QStringLiteral("Redacted document")));
    QCOMPARE(entries[3], qMakePair(QStringLiteral("Producer"), QStringLiteral("Quendral AI")));
    QCOMPARE(entries[4].first, QStringLiteral("CreationDate"));
    // Fourteen digits from year to second, and Z for UTC, so the entry does not reveal the local
    // time zone.
    QVERIFY2(QRegularExpression(QStringLiteral("^D:\\d{14}Z$")).match(entries[4].second).hasMatch(),
             qPrintable(entries[4].second));
    // One cross-reference start and one end marker show that the file has a single revision. A PDF
    // updated by appending would have more of both and could still contain the earlier content.
    QCOMPARE(bytes.count("startxref"), 1);
    QCOMPARE(bytes.count("%%EOF"), 1);

    // What a reader of the export sees: black over every point of the box, no ink anywhere.
    const QImage shown = renderWithPoppler(pdf, 1, 100);
    QCOMPARE(shown.size(), size);
    const QPolygonF original = turnedBox(box, angle);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            // Ink is refused everywhere, also just outside the box, where a blended fringe could
            // trace its outline. The mark is exempt with one extra pixel on each side for
            // blending.
            if (isInkColoured(c) && !(colourElsewhere && kMark.adjusted(-1, -1, 1, 1).contains(x, y)))
                QFAIL(qPrintable(QStringLiteral("ink survives at (%1, %2)").arg(x).arg(y)));
            // The centre of the pixel is tested, hence the added 0.5. Only pixels strictly inside
            // count, and values up to 40 pass as black to allow for resampling.
            if (outsideBy(original, QPointF(x + 0.5, y + 0.5)) < 0
                && (qRed(c) > 40 || qGreen(c) > 40 || qBlue(c) > 40))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) inside the box is not black").arg(x).arg(y)));
        }
    }
    // The finished PDF has to be the only file in both folders.
    QVERIFY(leftovers() == QStringList{QFileInfo(pdf).fileName()});
}

void ExportServiceTest::fitsAndCentresEveryPageOnLetter()
{
    // Mid grey differs clearly from the white bands and from the black box, so one sampled pixel
    // tells which of the three it hit.
    const QColor grey(128, 128, 128);
    const QString portrait = writeSolidImage(m_dir->filePath(QStringLiteral("p.png")), QSize(850, 1100), grey);
    const QString landscape = writeSolidImage(m_dir->filePath(QStringLiteral("l.png")), QSize(1100, 850), grey);
    TempFolder temp(tempPath());
    ExportService service(temp, m_clock, docsPath());
    // Small and close to the corner, so that none of the sampled points falls on it.
    const PageRect box{10, 10, 20, 20};
    const QString pdf = await(service.generateImagePdf({exportPage(portrait, {box}, {}, 1), exportPage(landscape, {box}, {}, 1)},
                                                       QStringLiteral("mixed.png"), {}, false));
    QCOMPARE(listImages(pdf).size(), 2);

    const auto isGrey = [](QRgb c) { return std::abs(qRed(c) - 128) < 8 && std::abs(qBlue(c) - 128) < 8; };
    // At 72 dpi one pixel is one point, so positions on the page can be read straight from the
    // image.
    const QImage first = renderWithPoppler(pdf, 1, 72);
    QCOMPARE(first.size(), QSize(612, 792));
    // Grey at two opposite corners shows that the portrait page fills the sheet without a border.
    QVERIFY(isGrey(first.pixel(1, 1)) && isGrey(first.pixel(610, 790)));

    // 1100 x 850 fits as 612 x 472.9 pt, with white bands of 159.5 pt above and below.
    const QImage second = renderWithPoppler(pdf, 2, 72);
    // The picture runs from y = 159.5 to 632.4. Rows 155 and 636 lie about 4 points outside it,
    // 164 and 627 about as far inside, which keeps the samples clear of blended edges.
    QCOMPARE(second.pixel(306, 155), qRgb(255, 255, 255));
    QVERIFY(isGrey(second.pixel(306, 164)));
    QVERIFY(isGrey(second.pixel(1, 396)) && isGrey(second.pixel(610, 396)));
    QVERIFY(isGrey(second.pixel(306, 627)));
    QCOMPARE(second.pixel(306, 636), qRgb(255, 255, 255));
}

// Exports three entries, the middle one without a path, as an unredacted copy, and checks the
// name, the title, the progress and the number of pages.
void ExportServiceTest::skipsEntriesWithoutAPathAndNamesTheFileByTheClock()
{
    const QString a = writeSolidImage(m_dir->filePath(QStringLiteral("a.png")), QSize(85, 110), Qt::white);
    const QString c = writeSolidImage(m_dir->filePath(QStringLiteral("c.png")), QSize(85, 110), Qt::white);
    TempFolder temp(tempPath());
    ExportService service(temp, m_clock, docsPath());
    QList<QPair<int, int>> progress;
    const QString pdf = await(service.generateImagePdf(
        {exportPage(a, {}), exportPage(QString(), {}, {}, 3), exportPage(c, {})}, QStringLiteral("C:\\Users\\me\\Scan 1.PDF"),
        [&progress](int done, int total) { progress.append({done, total}); }, true));

    // The Windows folders and the extension are gone from the source name, and the time is the one
    // set in init().
    QCOMPARE(pdf, QDir(docsPath()).filePath(QStringLiteral("unredacted_copy_20250307-090502-Scan 1.pdf")));
    // A copy without black-outs does not call itself redacted.
    QVERIFY(infoEntries(readAll(pdf)).contains(qMakePair(QStringLiteral("Title"), QStringLiteral("Unredacted copy"))));
    // Progress counts positions in the whole list, not exported pages. The entry without a path
    // gets no call of its own, so the count steps from 1 to 3 and still ends at the total.
    QCOMPARE(progress, (QList<QPair<int, int>>{{1, 3}, {3, 3}}));
    QCOMPARE(listImages(pdf).size(), 2);
    QCOMPARE(leftovers(), QStringList{QFileInfo(pdf).fileName()});
}

// Each row names a fault that the test function sets up, and a pattern for the message the user
// would see.
void ExportServiceTest::failsWholeAndLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message"); // a regular expression

    // The ".+" at the end demands a reason after the page number.
    QTest::newRow("missing second page image") << "missing page" << "^Failed to prepare page 2: .+";
    QTest::newRow("truncated PNG on page 2") << "truncated png" << "^Failed to prepare page 2: The image is damaged or incomplete";
    QTest::newRow("bad CRC in the last IDAT on page 2")
        << "bad crc png" << "^Failed to prepare page 2: The image is damaged or incomplete";
    QTest::newRow("missing page in the middle of a long export") << "long" << "^Failed to prepare page 20: .+";
    QTest::newRow("no entry has a path") << "no paths" << "^Nothing to export: no page has an image\\.$";
    QTest::newRow("documents folder cannot be created") << "docs under a file" << "^Cannot create the documents folder";
    QTest::newRow("final name taken by a folder") << "name taken" << "^Cannot write the PDF file";
    // The count expected for a page is compared with the black-outs that arrive, so a list lost on
    // the way stops the export.
    QTest::newRow("safety check on page 1")
        << "no rects"
        << "^Export safety check failed: page 1 expected 2 redaction rects but the export pipeline received 0\\. "
           "Aborting to prevent exporting unredacted content\\.$";
    // The list still holds one entry, but it is marked removed and so counts as 0 against the
    // expected 1.
    QTest::newRow("safety check counts only active black-outs")
        << "only removed" << "^Export safety check failed: page 1 expected 1 redaction rects but the export pipeline "
                             "received 0\\. ";
}

// Starts from two good pages, applies the one fault named by the row, and requires an exception
// with the right message and empty folders afterwards.
void ExportServiceTest::failsWholeAndLeavesNothingBehind()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);

    const QString good = writeSolidImage(m_dir->filePath(QStringLiteral("good.png")), QSize(85, 110), Qt::white);
    const ExportPage goodPage = exportPage(good, {PageRect{1, 1, 5, 5}}, {}, 1);
    QList<ExportPage> pages{goodPage, goodPage};
    QString docs = docsPath();
    if (failure == "missing page")
        pages[1].page.imagePath = m_dir->filePath(QStringLiteral("gone.png"));
    if (failure == "truncated png" || failure == "bad crc png") {
        const QImage page = QImage(good).convertToFormat(QImage::Format_RGB32);
        pages[1].page.imagePath = m_dir->filePath(QStringLiteral("broken.png"));
        QVERIFY(writeBytes(pages[1].page.imagePath, failure == "truncated png" ? truncatedPng(page) : badCrcPng(page)));
    }
    if (failure == "long") {
        pages = QList<ExportPage>(40, goodPage);
        // Index 19 is page 20, the number in the expected message.
        pages[19].page.imagePath = m_dir->filePath(QStringLiteral("gone.png"));
    }
    if (failure == "no paths")
        pages[0].page.imagePath = pages[1].page.imagePath = QString();
    // A plain file stands where a parent folder is needed, so the documents folder cannot be
    // created below it.
    if (failure == "docs under a file") {
        QFile blocker(m_dir->filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        docs = m_dir->filePath(QStringLiteral("a-file/Documents"));
    }
    // The name is known in advance from the fixed clock and the source name in.pdf. A folder that
    // already has it cannot be replaced by the finished file.
    if (failure == "name taken")
        QVERIFY(QDir().mkpath(QDir(docs).filePath(QStringLiteral("redacted_20250307-090502-in.pdf"))));
    if (failure == "no rects") {
        pages[0].expectedCount = 2;
        // Page 2 is made consistent, with none expected and none given, so that the error can only
        // be about page 1.
        pages[1].expectedCount = 0;
        pages[0].redactions = pages[1].redactions = {};
    }
    if (failure == "only removed")
        pages[0].redactions.first().state = RedactionState::removed;

    TempFolder temp(tempPath());
    ExportService service(temp, m_clock, docs);
    QList<int> progress;
    try {
        await(service.generateImagePdf(pages, QStringLiteral("in.pdf"),
                                       [&progress](int done, int) { progress.append(done); }, false));
        // Reached only if the export did not throw.
        QFAIL("the export succeeded");
    } catch (const ExportException &e) {
        QVERIFY2(QRegularExpression(message).match(e.message()).hasMatch(), qPrintable(e.message()));
    }
    QCOMPARE(QDir(tempPath()).entryList({QStringLiteral("quendral_export_*")}, QDir::Files), QStringList());
    // Only files are listed, so the folder set up for the "name taken" row is not mistaken for a
    // PDF.
    QCOMPARE(QDir(docs).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
    // Repeated without the name filter and with hidden files, to find partial output under any
    // other name.
    QCOMPARE(QDir(docs).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Page 1 was reported as done before page 2 failed, and nothing is reported after that.
    if (failure == "missing page")
        QCOMPARE(progress, QList<int>{1});
    // At most pages 1 to 19 can be done when page 20 fails; the rest must not be worked through.
    if (failure == "long")
        QVERIFY(progress.size() < 20);
}

void ExportServiceTest::embedsAMixedDocumentPageByPage()
{
    // Colour, grey (colour only under its black-out), colour: each page keeps its own form.
    const PageRect box{100, 100, 300, 140};
    const QSize size(425, 550);
    const QString colour = writePageImage(m_dir->filePath(QStringLiteral("c.png")), size, box, 0, QRect(10, 500, 20, 20));
    // No mark this time: the only ink lies under the box, so the composite has no colour left.
    const QString grey = writePageImage(m_dir->filePath(QStringLiteral("g.png")), size, box, 0);
    const QStringList paths{colour, grey, colour};
    TempFolder temp(tempPath());
    ExportService service(temp, m_clock, docsPath());
    QList<ExportPage> pages;
    for (const QString &path : paths)
        pages.append(exportPage(path, {box}, {}, 1));
    const QString pdf = await(service.generateImagePdf(pages, QStringLiteral("mixed.pdf"), {}, false));

    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 3);
    const QStringList colours{images[0].color, images[1].color, images[2].color};
    // The choice is made per page. One coloured page must not turn the others into RGB, nor a grey
    // one take the colour from its neighbours.
    QCOMPARE(colours, QStringList({"rgb", "gray", "rgb"}));
    const QString prefix = m_dir->filePath(QStringLiteral("mixed"));
    QVERIFY(!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}).isNull());
    for (int page = 0; page < 3; ++page) {
        // The page index is padded to three digits to match the files of pdfimages: -000, -001,
        // -002.
        const QImage embedded = QImage(prefix + QStringLiteral("-%1.png").arg(page, 3, 10, QLatin1Char('0')));
        QCOMPARE(embedded.convertToFormat(QImage::Format_RGB888), PageCompositor::composite(QImage(paths[page]), blackouts({box})));
    }
    QVERIFY(!runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isNull());
    QCOMPARE(infoEntries(readAll(pdf)).size(), 5);
    QCOMPARE(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), QByteArray());
}

void ExportServiceTest::libraryOriginalRefusesBrokenPngs_data()
{
    QTest::addColumn<bool>("truncated");
    QTest::newRow("truncated PNG") << true;
    QTest::newRow("bad CRC in the last IDAT") << false;
}

// The broken image comes second, after a good page has been accepted, so the builder fails with a
// document already begun and has to clean up after itself.
void ExportServiceTest::libraryOriginalRefusesBrokenPngs()
{
    QFETCH(bool, truncated);
    QImage page(300, 200, QImage::Format_RGB32);
    page.fill(QColor(30, 90, 160));
    const QString good = m_dir->filePath(QStringLiteral("good.png"));
    const QString broken = m_dir->filePath(QStringLiteral("broken.png"));
    QVERIFY(page.save(good));
    QVERIFY(writeBytes(broken, truncated ? truncatedPng(page) : badCrcPng(page)));
    const QString out = m_dir->filePath(QStringLiteral("original.pdf"));
    try {
        LibraryService::_buildPdfFromImages({good, broken}, out, QDateTime::currentDateTimeUtc());
        QFAIL("the build succeeded");
    } catch (const LibraryException &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Cannot add page image 2: The image is damaged or incomplete")),
                 qPrintable(e.message()));
    }
    // The trailing star also finds a temporary file whose name is the target's plus a suffix.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("original.pdf*")}, QDir::Files | QDir::Hidden), QStringList());
}

namespace {

// Reads the kernel's VmHWM line, the largest resident size the process has had so far; "VmHWM:
// 51200 kB" gives 51200. The value never falls during normal running. Returns -1 if the file or
// the line is not available.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// Exports 20 pages, then 200, and compares the peaks. The short run must come first: a peak only
// rises, so after the long run the short one could no longer be measured.
void ExportServiceTest::memoryDoesNotGrowWithThePageCount()
{
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    QSKIP("the memory high-water mark is measured in a release build without sanitizers");
#endif
    // A noisy 100-dpi scan: a few MB of pixels that compress poorly, as real scans do.
    const QSize size(850, 1100);
    QImage scan(size, QImage::Format_RGB32);
    // A fixed seed gives the same scan in each run.
    QRandomGenerator noise(11);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            scan.setPixel(x, y, qRgb(150 + int(noise.bounded(100)), 150 + int(noise.bounded(100)), 140));
    const QString image = m_dir->filePath(QStringLiteral("scan.jpg"));
    QVERIFY(scan.save(image, "JPEG", 92));
    TempFolder temp(tempPath());
    ExportService service(temp, m_clock, docsPath());
    const auto exportPages = [&](int pages) {
        const QString pdf = await(service.generateImagePdf(QList<ExportPage>(pages, exportPage(image, {})),
                                                           QStringLiteral("scan.pdf"), {}, false));
        // The fixed clock gives both exports the same file name, so the first is removed before
        // the second is written.
        QFile::remove(pdf);
    };
    exportPages(20);
    const qint64 afterShort = peakResidentKb();
    exportPages(200);
    const qint64 afterLong = peakResidentKb();
    // Rejects the -1 that stands for an unreadable peak, which would make the difference
    // meaningless.
    QVERIFY(afterShort > 0);
    // A page in flight holds its decoded image and its composite: 7 bytes a pixel.
    const qint64 pageKb = qint64(size.width()) * size.height() * 7 / 1024;
    // pageKb is 850 * 1100 * 7 / 1024 = 6391, so the peak may rise by less than 19173 kB. Keeping
    // the 180 additional pages in memory would take more than a million.
    QVERIFY2(afterLong - afterShort < 3 * pageKb,
             qPrintable(QStringLiteral("peak %1 kB after 20 pages, %2 kB after 200").arg(afterShort).arg(afterLong)));
}

void ExportServiceTest::buildsTheOutputName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("unredactedCopy");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");

    const QDateTime morning(QDate(2025, 3, 7), QTime(9, 5, 2));
    QTest::newRow("extension removed in any case, .pdf in lower case")
        << "Scan 1.PDF" << false << morning << "redacted_20250307-090502-Scan 1.pdf";
    QTest::newRow("unredacted copy prefix") << "Scan 1.PDF" << true << morning
                                            << "unredacted_copy_20250307-090502-Scan 1.pdf";
    QTest::newRow("only the last extension goes") << "a.b.jpeg" << false << morning << "redacted_20250307-090502-a.b.pdf";
    QTest::newRow("no dot stays whole") << "report" << false << morning << "redacted_20250307-090502-report.pdf";
    // A dot with nothing after it does not start an extension, so it is kept and .pdf is added
    // behind it.
    QTest::newRow("a final dot stays") << "report." << false << morning << "redacted_20250307-090502-report..pdf";
    // Only the text after the last separator of either kind is used, so a source name cannot lead
    // out of the documents folder.
    QTest::newRow("directories stripped on both slashes")
        << "../up\\C:\\x/../../etc/passwd.pdf" << false << morning << "redacted_20250307-090502-passwd.pdf";
    QTest::newRow("evening hours in 24-hour form")
        << "x.png" << false << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "redacted_20241231-235959-x.pdf";
}

void ExportServiceTest::buildsTheOutputName()
{
    QFETCH(QString, fileName);
    QFETCH(bool, unredactedCopy);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    // The path is built from text alone; the folder named here need not exist.
    QCOMPARE(ExportService::_buildOutputPath(QStringLiteral("/home/u/Documents"), fileName, unredactedCopy, now),
             QStringLiteral("/home/u/Documents/") + expected);
}

void ExportServiceTest::aFullDiskGivesNoPdf_data()
{
    QTest::addColumn<bool>("library"); // the library's PDF built from page images, else the export
    QTest::addColumn<int>("side");     // of the noise page: 20 fits Qt's write buffer whole
    QTest::addColumn<qint64>("shortBy"); // bytes the disk lacks for the whole PDF; 0: no room at all
    QTest::newRow("export, small PDF, disk full") << false << 20 << qint64(0);
    // The disk takes all but the last 5000 bytes, so the failure comes after most of the PDF has
    // been written.
    QTest::newRow("export, the tail does not fit") << false << 300 << qint64(5000);
    QTest::newRow("library copy, small PDF, disk full") << true << 20 << qint64(0);
    QTest::newRow("library copy, the tail does not fit") << true << 300 << qint64(5000);
}

// Writes the same PDF twice: once to the ordinary disk to learn its size, then to a small disk
// with a chosen amount of room, where it has to fail.
void ExportServiceTest::aFullDiskGivesNoPdf()
{
    QFETCH(bool, library);
    QFETCH(int, side);
    QFETCH(qint64, shortBy);
    SmallDisk disk(8 << 20);
    // A machine where the small disk cannot be mounted skips the test and says why.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    // Noise does not compress, so the PDF is as large as its pixels.
    QImage noise(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    const QString image = m_dir->filePath(QStringLiteral("noise.png"));
    QVERIFY(noise.save(image, "PNG"));

    // The temporary folder stays on the ordinary disk, so that only the target runs out of room.
    TempFolder temp(tempPath());
    const auto write = [&](const QString &folder) {
        if (library) {
            const QString path = QDir(folder).filePath(QStringLiteral("original.pdf"));
            LibraryService::_buildPdfFromImages({image}, path, m_clock.now());
            return path;
        }
        // The documents folder is fixed when the service is constructed, so each target needs a
        // new service.
        ExportService service(temp, m_clock, folder);
        return await(service.generateImagePdf({exportPage(image, {})}, QStringLiteral("scan.pdf"), {}, false));
    };
    const QString reference = m_dir->filePath(QStringLiteral("reference"));
    QVERIFY(QDir().mkpath(reference));
    // The size cannot be known beforehand, as it depends on compression and the PDF structure
    // around the pixels.
    const qint64 size = QFileInfo(write(reference)).size();
    QVERIFY(size > 0);

    // The folder is created before the disk is filled, when there is still room for it. Using a
    // subfolder also keeps the filler file out of the final listing.
    const QString target = disk.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(target));
    // For example, a PDF of 275000 bytes with shortBy 5000 leaves 270000 bytes free.
    QVERIFY(disk.fillLeaving(shortBy > 0 ? size - shortBy : 0));
    // The export and the library throw different types, so the common base is expected.
    QVERIFY_THROWS_EXCEPTION(std::exception, write(target));
    // Neither a short PDF under the name nor a half-written one beside it.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList());
}
