#pragma once

#include <QByteArrayList>
#include <QImage>

namespace quendral {

// Page pixels as the data of a PDF Flate stream with PNG predictors (/Predictor 15): every row
// gets the PNG filter that suits it best, as libpng chooses, and the rows are deflated with
// the zlib settings that compress a sample of the page's rows best, in bands on idle cores. Lossless at the image's
// own depth: Format_RGB888 (8-bit RGB), Format_Grayscale8 (8-bit grey) or Format_Mono with
// index 1 white (1-bit grey, as a PDF's DeviceGray reads it). Throws PdfWriteException.
class PredictorFlate {
public:
    static QByteArrayList compress(const QImage &image);

    // What a reader needs besides the data.
    static int colours(const QImage &image) { return image.format() == QImage::Format_RGB888 ? 3 : 1; }
    static int bitsPerComponent(const QImage &image) { return image.format() == QImage::Format_Mono ? 1 : 8; }
};

} // namespace quendral
