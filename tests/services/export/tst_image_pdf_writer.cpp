/*
 * Builds small images in memory, has ImagePdfWriter turn them into PDFs, and checks the result
 * with outside tools rather than with the writer's own code. The helpers at the top make pages
 * with known pixels, and the tests write bytes into one shared temporary directory so that
 * pdfimages, qpdf and the others can open them. Failure tests go through the writer's writeFile()
 * instead of save(), because they also check that no output file remains. The last tests call the
 * page image reader directly, with whole JPEGs it has to accept.
 */
#include "tst_image_pdf_writer.h"

#include "broken_images.h"
#include "file_bytes.h"
#include "pdf_tools.h"

#include "services/export/image_pdf_writer.h"
#include "services/page_image_reader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace quendral;
using namespace quendral::test;

namespace {

// The block sits in one corner only, so a turned or mirrored page can be told from an upright one.
QImage sample(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height / 8, QColor(20, 40, 160));
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// The JPEG with an APP1 Exif segment stating orientation 6 (turn 90 degrees clockwise).
QByteArray withExifOrientation6(const QByteArray &jpeg)
{
    // The explicit lengths are needed because these literals contain zero bytes, at which a plain
    // C string would end. MM means big-endian, and the last four bytes place the first directory
    // at offset 8, right after this header.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                                        // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12); // Orientation = 6
    tiff += QByteArray("\x00\x00\x00\x00", 4);                                // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. Here the payload is 6 +
    // 26 = 32 bytes, so the length is 34, written as 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The segment goes directly after the two-byte start marker, which has to stay first.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Grey noise with black-outs: R = G = B everywhere.
QImage greyPage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator noise(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Values run from 180 to 255, so the noise never reaches black and the page needs more
            // than one bit per pixel.
            const int v = 180 + int(noise.bounded(76));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    QPainter(&image).fillRect(10, 10, width / 2, 8, Qt::black);
    return image;
}

QImage colourPage(int width, int height)
{
    QImage image = greyPage(width, height);
    // This is the last pixel in row order, so a check for grey that stops early would miss it.
    image.setPixel(width - 1, height - 1, qRgb(200, 201, 200)); // one pixel off grey is colour
    return image;
}

// Black marks on white, as a fax or a black-and-white scan, with a black-out.
QImage bilevelPage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRandomGenerator marks(5);
    // Positions may repeat, so this is an upper bound on the marks: 301 by 157 gives 1181 draws.
    for (int i = 0; i < width * height / 40; ++i)
        image.setPixel(int(marks.bounded(width)), int(marks.bounded(height)), qRgb(0, 0, 0));
    // Starts at x = 3 and, for a width of 301, ends after x = 153, so neither edge falls on a byte
    // boundary once eight pixels are packed into a byte.
    QPainter(&image).fillRect(3, height / 3, width / 2 + 1, 9, Qt::black);
    return image;
}

QImage translucentPage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, width / 2, height, QColor(0, 128, 0, 255));
    return image;
}

// Gives the expected pixels for a comparison: the image painted over white, in a format without
// alpha. Opaque images keep their colours.
QImage flattened(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

QImage extractedImage(const QString &pdf, const QString &prefix, int index)
{
    if (runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}).isNull())
        return {};
    // pdfimages numbers its files with at least three digits, so index 0 is read from
    // prefix-000.png. If that file can't be loaded the result is a null image, which fails the
    // caller's comparison.
    return QImage(prefix + QStringLiteral("-%1.png").arg(index, 3, 10, QLatin1Char('0')));
}

} // namespace

void ImagePdfWriterTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Checked before the tests, since a failure here makes Qt skip them all and names the absent
    // tool.
    for (const char *tool : {"pdfimages", "pdfinfo", "pdftotext", "pdffonts", "qpdf"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
}

QString ImagePdfWriterTest::save(const QByteArray &pdf, const QString &name)
{
    return writeFile(name, pdf);
}

// QVERIFY can't be used here because it returns without a value, so a failed write ends the whole
// run through qFatal. An existing file of the same name is overwritten.
QString ImagePdfWriterTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a file");
    return path;
}

void ImagePdfWriterTest::passesAJpegThroughByteForByte()
{
    const QByteArray jpeg = encode(sample(300, 200), "jpeg");
    ImagePdfWriter writer;
    writer.addImageFilePage(writeFile(QStringLiteral("plain.jpg"), jpeg));
    const QString pdf = save(writer.save(), QStringLiteral("jpeg.pdf"));

    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].encoding, QStringLiteral("jpeg"));
    QCOMPARE(QSize(images[0].width, images[0].height), QSize(300, 200));
    const QString prefix = m_dir.filePath(QStringLiteral("jpeg"));
    // With -j, pdfimages writes a JPEG stream out as it is stored, so equal bytes prove that the
    // picture was not compressed again.
    QVERIFY(!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, prefix}).isNull());
    QCOMPARE(readAll(prefix + QStringLiteral("-000.jpg")), jpeg);
}

void ImagePdfWriterTest::decodesAJpegWithAnExifOrientation()
{
    const QByteArray turned = withExifOrientation6(encode(sample(300, 200), "jpeg"));
    {
        QBuffer buffer;
        buffer.setData(turned);
        buffer.open(QIODevice::ReadOnly);
        // Proves first that Qt sees the orientation in the handmade segment; otherwise the checks
        // below would rest on a faulty input.
        QCOMPARE(QImageReader(&buffer).transformation(), QImageIOHandler::TransformationRotate90);
    }
    ImagePdfWriter writer;
    writer.addImageFilePage(writeFile(QStringLiteral("turned.jpg"), turned));
    const QString pdf = save(writer.save(), QStringLiteral("exif.pdf"));

    // Embedded as pixels, upright: what every other reader of the image shows.
    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].encoding, QStringLiteral("image"));
    QCOMPARE(QSize(images[0].width, images[0].height), QSize(200, 300));
    const QImage embedded = extractedImage(pdf, m_dir.filePath(QStringLiteral("exif")), 0);
    // The blue corner block moved from the top left to the top right.
    QVERIFY(qBlue(embedded.pixel(195, 5)) > 120 && qRed(embedded.pixel(195, 5)) < 80);
    QCOMPARE(embedded.pixel(5, 5), qRgb(255, 255, 255));
}

void ImagePdfWriterTest::embedsPixelsLosslesslyInGreyOrColour_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("bits");

    QImage almostBilevel = bilevelPage(301, 157);
    // A single mid-grey pixel in the very last position is enough to rule out one bit per pixel.
    almostBilevel.setPixel(300, 156, qRgb(128, 128, 128));
    QTest::newRow("grey with black-outs as DeviceGray") << greyPage(301, 157) << "gray" << 8;
    QTest::newRow("one pixel off grey stays RGB") << colourPage(301, 157) << "rgb" << 8;
    QTest::newRow("transparency flattened onto white") << translucentPage(64, 40) << "rgb" << 8;
    // The blue block of a 40 by 30 sample is 10 by 3, so this cut from (20, 20) holds nothing but
    // white.
    QTest::newRow("plain white page in one bit") << QImage(sample(40, 30)).copy(20, 20, 20, 10) << "gray" << 1;
    // Rows of a width that is no multiple of 8 end inside a byte.
    QTest::newRow("black and white in one bit") << bilevelPage(301, 157) << "gray" << 1;
    // Same expectation from a one-channel input. 77 pixels take 10 bytes a row, the last one
    // holding only 5 pixels.
    QTest::newRow("a grey image's black and white in one bit")
        << bilevelPage(77, 40).convertToFormat(QImage::Format_Grayscale8) << "gray" << 1;
    QTest::newRow("one grey pixel keeps eight bits") << almostBilevel << "gray" << 8;
    // Pages this tall choose their compression on a sample of their rows.
    QTest::newRow("tall colour page") << colourPage(123, 700) << "rgb" << 8;
    QTest::newRow("tall black and white page") << bilevelPage(203, 700) << "gray" << 1;
    // Pages of more than a megabyte are deflated in bands, each reaching back into the one
    // before: the joins must decode to the same pixels, in noise and in long repeats.
    QTest::newRow("noisy colour page in bands") << colourPage(700, 1100) << "rgb" << 8;
    QTest::newRow("repeating colour page in bands") << sample(1200, 1300) << "rgb" << 8;
    QTest::newRow("grey page in bands") << greyPage(1300, 1000) << "gray" << 8;
    // One bit per pixel needs a far larger page to pass a megabyte: 4001 pixels take 501 bytes,
    // and 2300 such rows make 1,152,300 bytes.
    QTest::newRow("black and white page in bands") << bilevelPage(4001, 2300) << "gray" << 1;
}

void ImagePdfWriterTest::embedsPixelsLosslesslyInGreyOrColour()
{
    QFETCH(QImage, image);
    QFETCH(QString, colour);
    QFETCH(int, bits);

    ImagePdfWriter writer;
    writer.addImagePage(image);
    const QByteArray bytes = writer.save();
    const QString pdf = save(bytes, QStringLiteral("pixels.pdf"));

    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].color, colour);
    QCOMPARE(images[0].components, colour == QLatin1String("gray") ? 1 : 3);
    QCOMPARE(images[0].bitsPerComponent, bits);
    QVERIFY(bytes.contains("/Predictor 15"));
    // The predictor works out its row length from its own depth and colour count, so these must
    // agree with the image. Matching up to /Colors picks out the entry in the decode parameters.
    QVERIFY(bytes.contains("/BitsPerComponent " + QByteArray::number(bits) + " /Colors"));
    const QImage embedded = extractedImage(pdf, m_dir.filePath(QStringLiteral("pixels")), 0);
    // pdfimages may return a grey or one-bit PNG, so both sides are brought to RGB888 before the
    // exact comparison.
    QCOMPARE(embedded.convertToFormat(QImage::Format_RGB888), flattened(image));
}

void ImagePdfWriterTest::writesOneCleanRevisionWithTheInfoInTheOrderSet()
{
    // The library's originals: no title.
    ImagePdfWriter writer;
    QVERIFY(!writer.hasInfo());
    writer.setInfoText("Producer", "set early, moved to the end");
    writer.setInfoText("Author", kPdfAuthor);
    writer.setInfoText("Creator", kPdfCreator);
    // Setting a key again replaces its value and moves it to the end: Producer was set first, yet
    // it is expected after Author and Creator.
    writer.setInfoText("Producer", kPdfProducer);
    // A UTC time is expected with a closing Z in place of an offset.
    writer.setInfoDate("CreationDate", QDateTime(QDate(2025, 3, 7), QTime(9, 15, 2), Qt::UTC));
    QVERIFY(writer.hasInfo());
    writer.addImagePage(greyPage(30, 20));
    writer.addImagePage(colourPage(20, 30));
    const QByteArray bytes = writer.save();
    const QString pdf = save(bytes, QStringLiteral("info.pdf"));

    const QList<QPair<QString, QString>> expected{{"Author", "Sovanto AI"},
                                                  {"Creator", "Quendral AI by Sovanto AI"},
                                                  {"Producer", "Quendral AI"},
                                                  {"CreationDate", "D:20250307091502Z"}};
    QCOMPARE(infoEntries(bytes), expected);
    QVERIFY(!runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isNull());
    // An incremental update would append a second startxref and end marker, so one of each means a
    // single revision.
    QCOMPARE(bytes.count("startxref"), 1);
    QCOMPARE(bytes.count("%%EOF"), 1);
    QVERIFY(!bytes.contains("/Metadata"));
    QVERIFY(!bytes.contains("qpdf") && !bytes.contains("QPDF"));
    QCOMPARE(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), QByteArray());
    // pdffonts prints two heading lines even when it finds nothing, so exactly two lines mean no
    // fonts.
    QCOMPARE(runTool(QStringLiteral("pdffonts"), {pdf}).trimmed().split('\n').size(), 2);
    QCOMPARE(listImages(pdf).size(), 2);
    // Parentheses delimit strings in PDF; the writer refuses such a value instead of escaping it.
    QVERIFY_THROWS_EXCEPTION(PdfWriteException, writer.setInfoText("Title", "a (parenthesis"));
}

void ImagePdfWriterTest::writesPagesInOrderWhileMakingThemInParallel()
{
    // Later pages are quicker to make, so they finish first; the file keeps the given order.
    constexpr int pages = 12;
    ImagePdfWriter writer;
    std::atomic_int running = 0;
    std::atomic_int mostAtOnce = 0;
    for (int page = 0; page < pages; ++page) {
        // The counters are captured by reference, which works because save() runs while they are
        // still in scope; the page number has to be copied, as the loop changes it.
        writer.addPage([page, &running, &mostAtOnce] {
            const int now = ++running;
            int seen = mostAtOnce.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // once this thread has stored its count or another has stored one at least as high.
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
            }
            // The first page sleeps 60 ms and the last 5 ms.
            QThread::msleep(ulong(5 * (pages - page)));
            // The width, from 10 to 21, identifies the page in the finished file.
            QImage image(10 + page, 10, QImage::Format_RGB32);
            image.fill(qRgb(page * 20, 0, 0));
            --running;
            return PdfPageImage::fromPixels(image);
        });
    }
    QList<int> written;
    // The list has no lock, so the callback must not run on two threads at once. It receives the
    // number of pages done, counted from 1.
    writer.setPageWritten([&written](int done) { written.append(done); });
    const QString pdf = save(writer.save(), QStringLiteral("order.pdf"));

    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), pages);
    for (int page = 0; page < pages; ++page) {
        QCOMPARE(images[page].page, page + 1);
        QCOMPARE(images[page].width, 10 + page);
    }
    QCOMPARE(written, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // With a single thread there can be no overlap to look for.
    if (QThread::idealThreadCount() > 1)
        QVERIFY(mostAtOnce.load() > 1);
    QVERIFY(mostAtOnce.load() <= QThread::idealThreadCount());
}

void ImagePdfWriterTest::failsAtTheFirstFailingPageAndLeavesNoFile()
{
    ImagePdfWriter writer;
    for (int page = 1; page <= 40; ++page) {
        writer.addPage([page] {
            // Page 5 may fail before page 3 does, yet the error of the earlier page must be the
            // one reported. Its type and text have to reach the caller unchanged.
            if (page == 3 || page == 5)
                throw std::runtime_error(QStringLiteral("page %1 broke").arg(page).toStdString());
            return PdfPageImage::fromPixels(greyPage(40, 40));
        });
    }
    const QString out = m_dir.filePath(QStringLiteral("never.pdf"));
    try {
        writer.writeFile(out);
        QFAIL("the write succeeded");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("page 3 broke"));
    }
    QVERIFY(!QFileInfo::exists(out));
    // The wildcard also finds a temporary file named after the target with a suffix.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("never.pdf*")}, QDir::Files | QDir::Hidden), QStringList());

    // A cancelled write stops the same way.
    auto cancelled = std::make_shared<std::atomic_bool>(true);
    ImagePdfWriter stopped;
    stopped.addImagePage(greyPage(4, 4));
    // The flag is already set when the write begins, so even a single valid page must end in an
    // exception.
    stopped.setCancelFlag(cancelled);
    QVERIFY_THROWS_EXCEPTION(PdfWriteException, stopped.writeFile(out));
    QVERIFY(!QFileInfo::exists(out));
}

void ImagePdfWriterTest::refusesBrokenImageFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a part of the message

    const QImage image = colourPage(200, 120);
    QTest::newRow("truncated PNG") << truncatedPng(image) << "damaged or incomplete";
    QTest::newRow("bad CRC in the last IDAT") << badCrcPng(image) << "damaged or incomplete";
    // Noise, so the scan data is long and cutting it loses rows.
    QImage noise(200, 120, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xff000000u);
    const QByteArray jpeg = encode(noise, "jpeg");
    QTest::newRow("JPEG cut in half") << jpeg.left(jpeg.size() / 2) << "damaged or incomplete";
    // The two bytes cut off are the end marker alone. The picture data is still complete, but the
    // file has to be refused all the same.
    QTest::newRow("JPEG without its end marker") << jpeg.chopped(2) << "damaged or incomplete";
    QTest::newRow("no image at all") << QByteArray("not an image at all") << "not a readable image";
    // The length of 14 keeps the zero bytes in the literal. The signature marks it as a GIF, hence
    // a different message from the row above.
    QTest::newRow("GIF") << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14) << "not a PNG or JPEG";
}

void ImagePdfWriterTest::refusesBrokenImageFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    ImagePdfWriter writer;
    // A good page comes first, so the failure strikes a document that already has valid content.
    writer.addImagePage(sample(20, 20));
    // The name ends in .png for every row, JPEG and GIF bytes included, so the extension says
    // nothing about the content.
    writer.addImageFilePage(writeFile(QStringLiteral("broken.png"), bytes));
    const QString out = m_dir.filePath(QStringLiteral("broken.pdf"));
    try {
        writer.writeFile(out);
        QFAIL("the write succeeded");
    } catch (const PdfWriteException &e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QVERIFY(!QFileInfo::exists(out));
}

void ImagePdfWriterTest::acceptsEveryWholeJpeg_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QImage image = sample(120, 80);
    const QByteArray plain = encode(image, "jpeg");
    QTest::newRow("baseline") << plain;
    // Trailing zeros mean that the end marker can't be looked for in the last two bytes alone.
    QTest::newRow("bytes after the end marker") << plain + QByteArray(64, '\0');
    QTest::newRow("Exif orientation") << withExifOrientation6(plain);
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // encode() has no switch for progressive output, so this row sets up its own writer.
    writer.setProgressiveScanWrite(true);
    QVERIFY(writer.write(image));
    QTest::newRow("progressive, several scans") << progressive;
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("grey") << encode(grey, "jpeg");
}

void ImagePdfWriterTest::acceptsEveryWholeJpeg()
{
    QFETCH(QByteArray, bytes);
    // The same bytes go through both ways in, from memory and from a file, and both have to accept
    // them.
    const PageImageRead fromMemory = readPageImageData(bytes);
    QVERIFY2(fromMemory.ok(), qPrintable(fromMemory.error));
    const PageImageRead fromFile = readPageImage(writeFile(QStringLiteral("whole.jpg"), bytes));
    QVERIFY2(fromFile.ok(), qPrintable(fromFile.error));
}
