#include "services/page_image_reader.h"

#include "channel/page_image_limits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quendral {

namespace {

void raiseAllocationLimit()
{
    static std::once_flag raised;
    std::call_once(raised, [] {
        if (QImageReader::allocationLimit() < pageImageAllocationLimitMb)
            QImageReader::setAllocationLimit(pageImageAllocationLimitMb);
    });
}

// Checks format and size from the header; an empty text when the image may be decoded.
QString refusal(QImageReader &reader)
{
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return QStringLiteral("The file is not a readable image: %1").arg(reader.errorString());
    if (format != "png" && format != "jpeg")
        return QStringLiteral("The file is a %1 image, not a PNG or JPEG image.").arg(QString::fromLatin1(format).toUpper());
    const QSize size = reader.size();
    if (size.isEmpty())
        return QStringLiteral("The image has no pixels.");
    if (qint64(size.width()) * size.height() > maxPageImagePixels)
        return QStringLiteral("The image is too large (%1 × %2 pixels).").arg(size.width()).arg(size.height());
    return {};
}

// Whether the JPEG's segments and scans run on to its end marker. libjpeg decodes a file cut
// short with only a warning and paints the missing rows grey, so that is checked here: from
// each start of scan the entropy-coded data runs to the next marker that is neither a stuffed
// 0xFF nor a restart; the last one must be the end of image.
bool jpegReachesItsEnd(const QByteArray &bytes)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const qsizetype size = bytes.size();
    if (size < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype i = 2;
    for (;;) {
        // Fill bytes may come before a marker.
        while (i < size && at(i) == 0xFF && i + 1 < size && at(i + 1) == 0xFF)
            ++i;
        if (i + 1 >= size || at(i) != 0xFF)
            return false;
        const unsigned char marker = at(i + 1);
        i += 2;
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (i + 1 >= size)
            return false;
        const qsizetype length = (qsizetype(at(i)) << 8) | at(i + 1);
        if (length < 2 || i + length > size)
            return false;
        i += length;
        if (marker != 0xDA)
            continue;
        while (i + 1 < size && !(at(i) == 0xFF && at(i + 1) != 0x00 && !(at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7)))
            ++i;
        if (i + 1 >= size)
            return false;
    }
}

// Qt's PNG reader gives a null image, never a partial one, for a file cut short or with a bad
// CRC; the intake's tests hold it to that. A JPEG cut short is checked for before decoding.
PageImageRead readFrom(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    PageImageRead result;
    result.error = refusal(reader);
    if (!result.error.isEmpty())
        return result;
    if (reader.format() == "jpeg" && reader.device()) {
        QIODevice *device = reader.device();
        const qint64 position = device->pos();
        const bool whole = device->seek(0) && jpegReachesItsEnd(device->readAll());
        if (!device->seek(position) || !whole) {
            result.error = QStringLiteral("The image is damaged or incomplete (the JPEG data ends early).");
            return result;
        }
    }
    result.upright = reader.transformation() == QImageIOHandler::TransformationNone;
    result.image = reader.read();
    if (result.image.isNull())
        result.error = QStringLiteral("The image is damaged or incomplete (%1).").arg(reader.errorString());
    return result;
}

} // namespace

PageImageRead readPageImage(const QString &path)
{
    raiseAllocationLimit();
    QImageReader reader(path);
    return readFrom(reader);
}

PageImageRead readPageImageData(const QByteArray &bytes)
{
    raiseAllocationLimit();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFrom(reader);
}

PageImageRead readPageImageScaled(const QString &path, int maxWidth, QSize *fullSize)
{
    raiseAllocationLimit();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    PageImageRead result;
    result.error = refusal(reader);
    if (!result.error.isEmpty())
        return result;
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    if (fullSize)
        *fullSize = upright;
    if (maxWidth > 0 && upright.width() > maxWidth) {
        const double scale = double(maxWidth) / upright.width();
        const QSize shown(std::max(1, int(std::lround(upright.width() * scale))),
                          std::max(1, int(std::lround(upright.height() * scale))));
        reader.setScaledSize(turned ? shown.transposed() : shown);
    }
    result.image = reader.read();
    if (result.image.isNull())
        result.error = QStringLiteral("The image is damaged or incomplete (%1).").arg(reader.errorString());
    return result;
}

QSize readPageImageSize(const QString &path, QString *error)
{
    raiseAllocationLimit();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QString reason = refusal(reader);
    if (error)
        *error = reason;
    if (!reason.isEmpty())
        return {};
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

} // namespace quendral
