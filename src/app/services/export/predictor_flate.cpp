#include "predictor_flate.h"

#include "band_deflate.h"
#include "png_row_filter.h"
#include "pdf_write_exception.h"

#include <zlib.h>

#include <new>

namespace quendral {

namespace {

// Measured on 300-dpi Letter pages against ImageMagick's PNG (zlib level 7, libpng's filters):
// photos and noisy colour scans are smallest at level 1 (0.93 of its bytes, less time than
// any other level); scanned letters, noisy grey paper, at level 1 with run-length matching
// only (1.00); rendered text pages (as their JPEG gives them back) at level 6, grey ones with
// the filtered strategy (1.01), coloured ones with the default (0.95). Levels past 6 save
// another 2 % there for three times the time. So the quick settings are tried on a sample of
// the page's filtered rows, the thorough ones only where the sample compresses to under a
// quarter, and the page is deflated once, with the setting that won.
constexpr DeflateSetting quick = {1, Z_DEFAULT_STRATEGY};
constexpr DeflateSetting runs = {1, Z_RLE};
constexpr DeflateSetting thoroughFiltered = {6, Z_FILTERED};
constexpr DeflateSetting thoroughDefault = {6, Z_DEFAULT_STRATEGY};
constexpr int thoroughBelowPercent = 25;
// Every sixteenth band of 16 rows; pages shorter than this are tried whole.
constexpr int sampleBand = 16;
constexpr int sampleEvery = 16;
constexpr int sampleFromHeight = sampleBand * sampleEvery * 4;

// The filtered rows of every sixteenth band, each row filtered against the one above it in
// the page, as the page's own stream has it.
QByteArray sampleOf(const PngRowFilter &rows, int height)
{
    const bool whole = height < sampleFromHeight;
    const int count = whole ? height : height / sampleEvery;
    QByteArray sample(qsizetype(count) * rows.filteredRowBytes(), Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const int y = whole ? i : (i / sampleBand) * sampleBand * sampleEvery + i % sampleBand;
        rows.filter(y, reinterpret_cast<uchar *>(sample.data()) + qsizetype(i) * rows.filteredRowBytes());
    }
    return sample;
}

DeflateSetting bestFor(const PngRowFilter &rows, int height)
{
    const QByteArray sample = sampleOf(rows, height);
    DeflateSetting best = quick;
    qint64 smallest = deflatedSize(sample, quick);
    if (const qint64 size = deflatedSize(sample, runs); size < smallest) {
        best = runs;
        smallest = size;
    }
    if (smallest * 100 >= sample.size() * thoroughBelowPercent)
        return best;
    for (const DeflateSetting setting : {thoroughFiltered, thoroughDefault}) {
        if (const qint64 size = deflatedSize(sample, setting); size < smallest) {
            best = setting;
            smallest = size;
        }
    }
    return best;
}

} // namespace

QByteArrayList PredictorFlate::compress(const QImage &image)
{
    Q_ASSERT(image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_Grayscale8
             || image.format() == QImage::Format_Mono);
    if (image.isNull())
        throw PdfWriteException(QStringLiteral("The page image is empty."));
    try {
        const PngRowFilter rows(image);
        return deflateRows(rows, image.height(), bestFor(rows, image.height()));
    } catch (const std::bad_alloc &) {
        throw PdfWriteException(QStringLiteral("Cannot compress the page image: out of memory"));
    }
}

} // namespace quendral
