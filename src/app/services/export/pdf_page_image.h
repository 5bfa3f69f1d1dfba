#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QImage>
#include <QString>

namespace quendral {

// One page image as it goes into the PDF: the bytes of its image stream and what a reader
// needs to decode them. Pixels are lossless, Flate-compressed with PNG row predictors, at their
// own depth: 8-bit grey when every pixel is grey, 1-bit when every pixel is black or white, else
// 8-bit RGB. JPEG files that show as they are keep their own bytes.
struct PdfPageImage {
    enum class Colours { bilevel, grey, rgb };
    enum class Encoding { flatePng, dct };

    QByteArrayList data; // the stream's bytes, in pieces to be written one after the other
    int width = 0;
    int height = 0;
    Colours colours = Colours::rgb;
    Encoding encoding = Encoding::flatePng;

    // Any decoded image; transparency is flattened onto white. Throws PdfWriteException.
    static PdfPageImage fromPixels(const QImage &image);

    // A JPEG or PNG page image file, decoded by the shared page image reader (which refuses
    // broken files and oversized images) before anything of it is embedded. A JPEG that a
    // reader shows upright as it is (no EXIF turn, grey or RGB) keeps its own bytes; anything
    // else is embedded as its decoded pixels. Throws PdfWriteException with the reader's reason.
    static PdfPageImage fromImageFile(const QString &path);

    static qint64 sizeOf(const QByteArrayList &pieces);

    // Whether every pixel of an RGB888 image has R = G = B.
    static bool isGrey(const QImage &rgb);
};

} // namespace quendral
