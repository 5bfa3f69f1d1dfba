/*
 * Encodes images as PNG in memory and damages the bytes in two ways that decoders must notice.
 */
#include "broken_images.h"

#include <QBuffer>
#include <QImageWriter>

namespace quendral::test {

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

QByteArray truncatedPng(const QImage &image)
{
    const QByteArray png = pngBytes(image);
    const qsizetype idat = png.indexOf("IDAT");
    return png.left(idat + (png.size() - idat) / 2);
}

QByteArray badCrcPng(const QImage &image)
{
    QByteArray png = pngBytes(image);
    const qsizetype idat = png.lastIndexOf("IDAT");
    // A PNG chunk stores its length big-endian in the four bytes before its type and its CRC right
    // after the data.
    const quint32 length = quint32(quint8(png[idat - 4])) << 24 | quint32(quint8(png[idat - 3])) << 16
                           | quint32(quint8(png[idat - 2])) << 8 | quint8(png[idat - 1]);
    const qsizetype crc = idat + 4 + qsizetype(length);
    // XOR with a non-zero value is certain to change the byte.
    png[crc] = char(png[crc] ^ 0x5A);
    return png;
}

} // namespace quendral::test
