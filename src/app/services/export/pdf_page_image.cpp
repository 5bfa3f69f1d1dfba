#include "pdf_page_image.h"

#include "pdf_write_exception.h"

#include "services/page_image_reader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <QtEndian>

namespace quendral {

namespace {

// Qt's PNG writer maps quality q to the zlib level (100 - q) * 9 / 91. Measured on 300-dpi
// Letter pages: past level 1 a noisy scan gains under 1 % for twice the time or more, while
// a mostly white text page halves again at level 6 (and costs little, being quick to
// compress). So every page is tried at level 1 first and one that shrank below a tenth of its
// pixels is compressed again at level 6.
constexpr int fastQuality = 85;    // level 1
constexpr int compactQuality = 35; // level 6
constexpr int recompressBelowPercent = 10;

QByteArray encodePng(const QImage &image, int quality)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw PdfWriteException(QStringLiteral("Cannot compress the page image: %1").arg(writer.errorString()));
    return png;
}

// The zlib stream of a PNG is exactly a PDF Flate stream with PNG predictors (/Predictor 15):
// the IDAT chunks' data run together. Only the plain form that such a stream can state is
// taken: 8 bits, grey or RGB, no palette, no interlace.
QByteArray idatOf(const QByteArray &png, int width, int height, bool grey)
{
    const auto fail = [] { return PdfWriteException(QStringLiteral("The compressed page image has an unexpected form.")); };
    if (!png.startsWith("\x89PNG\r\n\x1A\n"))
        throw fail();
    QByteArray idat;
    bool headerSeen = false;
    qsizetype pos = 8;
    while (pos + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + pos);
        const QByteArray type = png.mid(pos + 4, 4);
        if (length > quint32(png.size() - pos - 12))
            throw fail();
        const char *data = png.constData() + pos + 8;
        if (type == "IHDR") {
            if (length != 13 || qFromBigEndian<quint32>(data) != quint32(width)
                || qFromBigEndian<quint32>(data + 4) != quint32(height) || data[8] != 8 || data[9] != (grey ? 0 : 2)
                || data[12] != 0)
                throw fail();
            headerSeen = true;
        } else if (type == "IDAT") {
            idat.append(data, length);
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + qsizetype(length);
    }
    if (!headerSeen || idat.isEmpty())
        throw fail();
    return idat;
}

QByteArray flateWithPredictors(const QImage &image, bool grey)
{
    const qint64 raw = qint64(image.bytesPerLine()) * image.height();
    QByteArray idat = idatOf(encodePng(image, fastQuality), image.width(), image.height(), grey);
    if (idat.size() * 100 < raw * recompressBelowPercent)
        idat = idatOf(encodePng(image, compactQuality), image.width(), image.height(), grey);
    return idat;
}

QImage opaqueRgb(const QImage &image)
{
    if (image.format() == QImage::Format_RGB888)
        return image;
    QImage flat(image.size(), QImage::Format_RGB888);
    if (flat.isNull())
        throw PdfWriteException(
            QStringLiteral("Not enough memory for a page of %1x%2 pixels.").arg(image.width()).arg(image.height()));
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QImage greyOf(const QImage &rgb)
{
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        throw PdfWriteException(
            QStringLiteral("Not enough memory for a page of %1x%2 pixels.").arg(rgb.width()).arg(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = in[3 * x];
    }
    return grey;
}

// The component count of the first frame header, or 0 when the segments do not lead to one.
int jpegComponents(const QByteArray &bytes)
{
    const auto byteAt = [&](qsizetype i) { return quint8(bytes.at(i)); };
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size()) {
        const quint16 tag = quint16(byteAt(pos) << 8 | byteAt(pos + 1));
        const quint16 size = quint16(byteAt(pos + 2) << 8 | byteAt(pos + 3));
        if (tag == 0xFFC0 || tag == 0xFFC1 || tag == 0xFFC2)
            return pos + 9 < bytes.size() && byteAt(pos + 4) == 8 ? byteAt(pos + 9) : 0;
        if ((tag & 0xFF00) != 0xFF00 || size < 2)
            return 0;
        pos += 2 + size;
    }
    return 0;
}

bool upright(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.transformation() == QImageIOHandler::TransformationNone;
}

} // namespace

bool PdfPageImage::isGrey(const QImage &rgb)
{
    Q_ASSERT(rgb.format() == QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *row = rgb.constScanLine(y);
        const uchar *end = row + qsizetype(rgb.width()) * 3;
        for (; row != end; row += 3) {
            if (row[0] != row[1] || row[0] != row[2])
                return false;
        }
    }
    return true;
}

PdfPageImage PdfPageImage::fromPixels(const QImage &image)
{
    if (image.isNull())
        throw PdfWriteException(QStringLiteral("The page image is empty."));
    PdfPageImage out;
    out.width = image.width();
    out.height = image.height();
    if (image.format() == QImage::Format_Grayscale8) {
        out.colours = Colours::grey;
        out.data = flateWithPredictors(image, true);
        return out;
    }
    const QImage rgb = opaqueRgb(image);
    if (isGrey(rgb)) {
        out.colours = Colours::grey;
        out.data = flateWithPredictors(greyOf(rgb), true);
    } else {
        out.colours = Colours::rgb;
        out.data = flateWithPredictors(rgb, false);
    }
    return out;
}

PdfPageImage PdfPageImage::fromImageFile(const QString &path)
{
    PageImageRead read = readPageImage(path);
    if (!read.ok())
        throw PdfWriteException(read.error);
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.peek(2);
    if (head.startsWith("\xFF\xD8") && upright(path)) {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw PdfWriteException(QStringLiteral("Cannot read the page image: %1").arg(file.errorString()));
        const int components = jpegComponents(bytes);
        if (components == 1 || components == 3) {
            PdfPageImage out;
            out.data = std::move(bytes);
            out.width = read.image.width();
            out.height = read.image.height();
            out.colours = components == 1 ? Colours::grey : Colours::rgb;
            out.encoding = Encoding::dct;
            return out;
        }
    }
    file.close();
    return fromPixels(read.image);
}

} // namespace quendral
