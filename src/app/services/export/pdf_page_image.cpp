/*
 * Turns a page image into the stream bytes and description that a PDF embeds. A file is decoded
 * first, whatever happens next; a JPEG that qualifies then keeps its original bytes, and the rest
 * goes through fromPixels. There the pixels are flattened to RGB unless already 8-bit grey, tested
 * for colour, then for pure black and white, and compressed at the smallest depth that loses
 * nothing. Failures surface as PdfWriteException.
 */
#include "pdf_page_image.h"

#include "pdf_write_exception.h"
#include "predictor_flate.h"

#include "services/page_image_reader.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

namespace quendral {

namespace {

// Every pixel black or white, as on a fax or a page scanned in black and white.
bool isBilevel(const QImage &grey)
{
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        // The range ends at width, not at the scan line's end, because rows may carry padding
        // bytes with arbitrary values.
        if (std::any_of(row, row + grey.width(), [](uchar v) { return v != 0 && v != 255; }))
            return false;
    }
    return true;
}

// One bit a pixel, 1 for white, the first pixel in the byte's highest bit: a PDF's 1-bit DeviceGray.
QImage monoOf(const QImage &grey)
{
    QImage mono(grey.size(), QImage::Format_Mono);
    if (mono.isNull())
        throw PdfWriteException(
            QStringLiteral("Not enough memory for a page of %1x%2 pixels.").arg(grey.width()).arg(grey.height()));
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Starting from all zeros lets the loop set white bits only, and leaves the unused bits of a
    // row's last byte at 0.
    mono.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *in = grey.constScanLine(y);
        uchar *out = mono.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            // Any non-zero sample becomes white, which is exact only after isBilevel has passed.
            // Pixel 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
            if (in[x])
                out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return mono;
}

// A grey page at its own depth: one bit a pixel when it is black and white only.
void setGrey(PdfPageImage &out, const QImage &grey)
{
    if (isBilevel(grey)) {
        out.colours = PdfPageImage::Colours::bilevel;
        out.data = PredictorFlate::compress(monoOf(grey));
    } else {
        out.colours = PdfPageImage::Colours::grey;
        out.data = PredictorFlate::compress(grey);
    }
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

// Copies the red sample alone, so the input must already have passed isGrey; the grey values then
// stay exact, with no weighting or rounding.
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
    // Starts after the two-byte start-of-image marker.
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size()) {
        const quint16 tag = quint16(byteAt(pos) << 8 | byteAt(pos + 1));
        const quint16 size = quint16(byteAt(pos + 2) << 8 | byteAt(pos + 3));
        // These are the baseline, extended and progressive frame headers. After marker and length
        // come one byte of precision, two each of height and width, then the component count at
        // offset 9. A precision other than 8 bits gives 0.
        if (tag == 0xFFC0 || tag == 0xFFC1 || tag == 0xFFC2)
            return pos + 9 < bytes.size() && byteAt(pos + 4) == 8 ? byteAt(pos + 9) : 0;
        if ((tag & 0xFF00) != 0xFF00 || size < 2)
            return 0;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // leads to 20. A length below 2 was refused above.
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
        // Computed from the width, so row padding is not compared as if it were pixels.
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
        setGrey(out, image);
        return out;
    }
    const QImage rgb = opaqueRgb(image);
    if (isGrey(rgb)) {
        setGrey(out, greyOf(rgb));
    } else {
        out.colours = Colours::rgb;
        out.data = PredictorFlate::compress(rgb);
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
    // Peeking leaves the read position at the start, so readAll below still returns the whole
    // file. If the file does not open, head stays empty and the decoded pixels are used.
    if (file.open(QIODevice::ReadOnly))
        head = file.peek(2);
    if (head.startsWith("\xFF\xD8") && read.upright) {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw PdfWriteException(QStringLiteral("Cannot read the page image: %1").arg(file.errorString()));
        const int components = jpegComponents(bytes);
        // Other counts, such as four-component JPEGs or 0 from an unreadable header, fall through
        // to the decoded pixels.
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
