#include "tst_image_pdf_writer.h"

#include "file_bytes.h"
#include "pdf_tools.h"

#include "services/export/image_pdf_writer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

using namespace quendral;
using namespace quendral::test;

namespace {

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
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                                        // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12); // Orientation = 6
    tiff += QByteArray("\x00\x00\x00\x00", 4);                                // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

QString ImagePdfWriterTest::save(const QByteArray &pdf, const QString &name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        qFatal("cannot write a PDF");
    return path;
}

void ImagePdfWriterTest::passesAJpegThroughByteForByte()
{
    const QByteArray jpeg = encode(sample(300, 200), "jpeg");
    ImagePdfWriter writer;
    writer.addImageFilePage(jpeg);
    const QString pdf = save(writer.save(), QStringLiteral("jpeg.pdf"));

    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].encoding, QStringLiteral("jpeg"));
    const QString prefix = m_dir.filePath(QStringLiteral("jpeg"));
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
        QCOMPARE(QImageReader(&buffer).transformation(), QImageIOHandler::TransformationRotate90);
    }
    ImagePdfWriter writer;
    writer.addImageFilePage(turned);
    const QString pdf = save(writer.save(), QStringLiteral("exif.pdf"));

    // Embedded as pixels, upright: what every other reader of the image shows.
    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images[0].encoding, QStringLiteral("image"));
    QCOMPARE(QSize(images[0].width, images[0].height), QSize(200, 300));
    const QString prefix = m_dir.filePath(QStringLiteral("exif"));
    QVERIFY(!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}).isNull());
    const QImage embedded(prefix + QStringLiteral("-000.png"));
    // The blue corner block moved from the top left to the top right.
    QVERIFY(qBlue(embedded.pixel(195, 5)) > 120 && qRed(embedded.pixel(195, 5)) < 80);
    QCOMPARE(embedded.pixel(5, 5), qRgb(255, 255, 255));
}

void ImagePdfWriterTest::embedsAPngThroughLibharu()
{
    const QImage image = sample(120, 90);
    ImagePdfWriter writer;
    writer.addImageFilePage(encode(image, "png"));
    writer.addImageFilePage(encode(image, "png"));
    QCOMPARE(writer.pageCount(), 2);
    const QString pdf = save(writer.save(), QStringLiteral("png.pdf"));

    const QList<ListedImage> images = listImages(pdf);
    QCOMPARE(images.size(), 2);
    QCOMPARE(images[0].color, QStringLiteral("rgb"));
    const QString prefix = m_dir.filePath(QStringLiteral("png"));
    QVERIFY(!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}).isNull());
    QCOMPARE(QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32), image);
}

void ImagePdfWriterTest::keepsTheInfoEntriesInTheOrderSet()
{
    // The library's originals: no title.
    ImagePdfWriter writer;
    QVERIFY(writer.hasInfo());
    writer.setInfoText("Author", kPdfAuthor);
    writer.setInfoText("Creator", kPdfCreator);
    writer.setInfoText("Producer", kPdfProducer);
    writer.setInfoDate("CreationDate", QDateTime(QDate(2025, 3, 7), QTime(9, 15, 2), Qt::UTC));
    writer.addImageFilePage(encode(sample(10, 10), "png"));
    const QByteArray bytes = writer.save();

    const QList<QPair<QString, QString>> expected{{"Author", "Sovanto AI"},
                                                  {"Creator", "Quendral AI by Sovanto AI"},
                                                  {"Producer", "Quendral AI"},
                                                  {"CreationDate", "D:20250307091502Z"}};
    QCOMPARE(infoEntries(bytes), expected);
    QVERIFY(!bytes.contains("Haru"));
}

void ImagePdfWriterTest::refusesBytesThatAreNoImage()
{
    ImagePdfWriter writer;
    QVERIFY_THROWS_EXCEPTION(PdfWriteException, writer.addImageFilePage(QByteArray("not an image at all")));
    QVERIFY_THROWS_EXCEPTION(PdfWriteException, writer.addRgbPage(QByteArray(10, '\0'), 2, 2));
    QCOMPARE(writer.pageCount(), 0);
}
