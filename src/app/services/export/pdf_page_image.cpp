#include "pdf_page_image.h"

#include "pdf_write_exception.h"

#include "services/page_image_reader.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <QtEndian>

#include <algorithm>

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

// Takes a PNG as Qt's writer writes it and keeps only the data of its IDAT chunks, so a page
// is never held as a whole PNG besides. The zlib stream of a PNG is exactly a PDF Flate stream
// with PNG predictors (/Predictor 15): the IDAT chunks' data run together.
class IdatCollector final : public QIODevice {
public:
    IdatCollector() { open(QIODevice::WriteOnly); }

    // In pieces of a fixed size: a growing array would hold up to half as much again unused.
    QByteArrayList idat;
    QByteArray header; // the IHDR chunk's data

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        for (qint64 done = 0; done < length;) {
            const qint64 take = std::min<qint64>(length - done, m_left);
            switch (m_part) {
            case Part::signature:
            case Part::chunkHeader:
            case Part::crc:
                m_piece.append(data + done, take);
                break;
            case Part::chunkData:
                if (m_type == "IDAT")
                    appendIdat(data + done, take);
                else if (m_type == "IHDR")
                    header.append(data + done, take);
                break;
            }
            done += take;
            m_left -= take;
            if (m_left == 0 && !advance())
                return -1;
        }
        return length;
    }

private:
    enum class Part { signature, chunkHeader, chunkData, crc };
    static constexpr qsizetype pieceSize = 1 << 20;

    void appendIdat(const char *data, qint64 length)
    {
        while (length > 0) {
            if (idat.isEmpty() || idat.constLast().size() == pieceSize) {
                idat.append(QByteArray());
                idat.last().reserve(pieceSize);
            }
            const qint64 take = std::min<qint64>(length, pieceSize - idat.constLast().size());
            idat.last().append(data, take);
            data += take;
            length -= take;
        }
    }

    bool advance()
    {
        switch (m_part) {
        case Part::signature:
            if (m_piece != QByteArray("\x89PNG\r\n\x1A\n", 8))
                return false;
            return next(Part::chunkHeader, 8);
        case Part::chunkHeader:
            m_type = m_piece.mid(4, 4);
            return next(Part::chunkData, qFromBigEndian<quint32>(m_piece.constData())) || next(Part::crc, 4);
        case Part::chunkData:
            return next(Part::crc, 4);
        case Part::crc:
            return next(Part::chunkHeader, 8);
        }
        return false;
    }
    // Moves on to a part of the given length; false for an empty part, which is skipped.
    bool next(Part part, qint64 length)
    {
        m_piece.clear();
        m_part = part;
        m_left = length;
        return length > 0;
    }

    Part m_part = Part::signature;
    qint64 m_left = 8;
    QByteArray m_piece;
    QByteArray m_type;
};

// Only the plain form that a PDF image states is taken: 8 bits, grey or RGB, no palette, no
// interlace.
QByteArrayList encodeIdat(const QImage &image, int quality, bool grey)
{
    IdatCollector png;
    QImageWriter writer(&png, "png");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw PdfWriteException(QStringLiteral("Cannot compress the page image: %1").arg(writer.errorString()));
    const QByteArray &h = png.header;
    if (h.size() != 13 || qFromBigEndian<quint32>(h.constData()) != quint32(image.width())
        || qFromBigEndian<quint32>(h.constData() + 4) != quint32(image.height()) || h[8] != 8
        || h[9] != (grey ? 0 : 2) || h[12] != 0 || png.idat.isEmpty())
        throw PdfWriteException(QStringLiteral("The compressed page image has an unexpected form."));
    return std::move(png.idat);
}

QByteArrayList flateWithPredictors(const QImage &image, bool grey)
{
    const qint64 raw = qint64(image.bytesPerLine()) * image.height();
    QByteArrayList idat = encodeIdat(image, fastQuality, grey);
    if (PdfPageImage::sizeOf(idat) * 100 < raw * recompressBelowPercent) {
        idat.clear();
        idat = encodeIdat(image, compactQuality, grey);
    }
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

} // namespace

qint64 PdfPageImage::sizeOf(const QByteArrayList &pieces)
{
    qint64 size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    return size;
}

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
    if (head.startsWith("\xFF\xD8") && read.upright) {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw PdfWriteException(QStringLiteral("Cannot read the page image: %1").arg(file.errorString()));
        const int components = jpegComponents(bytes);
        if (components == 1 || components == 3) {
            PdfPageImage out;
            out.data = {std::move(bytes)};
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
