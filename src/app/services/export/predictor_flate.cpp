#include "predictor_flate.h"

#include "pdf_write_exception.h"

#include <QIODevice>
#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <limits>

namespace quendral {

namespace {

// Measured on 300-dpi Letter pages against ImageMagick's PNG (zlib level 7, libpng's filters):
// photos and noisy colour scans are smallest at level 1 (0.91 of its bytes, less time than
// any other level); scanned letters, noisy grey paper, at level 1 with run-length matching
// only (1.00); clean text pages at level 8 (0.98), which costs little on data that compresses
// that well and much on data that does not. So the two quick settings are tried on a sample of
// the page, the thorough one only where the sample compresses to under a quarter.
struct Setting {
    int level;
    int strategy;
};
constexpr Setting quick = {1, Z_FILTERED};
constexpr Setting runs = {1, Z_RLE};
constexpr Setting thorough = {8, Z_FILTERED};
constexpr int thoroughBelowPercent = 25;
// Every sixteenth band of 16 rows; pages shorter than this are tried whole.
constexpr int sampleBand = 16;
constexpr int sampleEvery = 16;
constexpr int sampleFromHeight = sampleBand * sampleEvery * 4;

// Takes a PNG as libpng writes it and keeps only the data of its IDAT chunks, so a page is
// never held as a whole PNG besides. The zlib stream of a PNG is exactly a PDF Flate stream
// with PNG predictors: the IDAT chunks' data run together.
class IdatCollector final : public QIODevice {
public:
    explicit IdatCollector(bool keep) : m_keep(keep) { open(QIODevice::WriteOnly); }

    // In pieces of a fixed size: a growing array would hold up to half as much again unused.
    QByteArrayList idat;
    qint64 idatSize = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        for (qint64 done = 0; done < length;) {
            const qint64 take = std::min<qint64>(length - done, m_left);
            if (m_part == Part::chunkData) {
                if (m_type == "IDAT")
                    appendIdat(data + done, take);
            } else {
                m_piece.append(data + done, take);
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
        idatSize += length;
        while (m_keep && length > 0) {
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

    const bool m_keep;
    Part m_part = Part::signature;
    qint64 m_left = 8;
    QByteArray m_piece;
    QByteArray m_type;
};

struct PngContext {
    QIODevice *out;
    const char *error = nullptr;
};

void onWrite(png_structp png, png_bytep data, size_t length)
{
    auto *context = static_cast<PngContext *>(png_get_io_ptr(png));
    if (context->out->write(reinterpret_cast<const char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the compressed page could not be taken");
}

void onFlush(png_structp) {}

void onError(png_structp png, png_const_charp message)
{
    static_cast<PngContext *>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void writeRows(png_structp png, png_infop info, const QImage &image, Setting setting)
{
    const int depth = image.format() == QImage::Format_Mono ? 1 : 8;
    const int type = image.format() == QImage::Format_RGB888 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng leaves rows of under 8 bits unfiltered unless told; the filters pay there too.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, setting.level);
    png_set_compression_strategy(png, setting.strategy);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, image.constScanLine(y));
    png_write_end(png, nullptr);
}

// libpng reports its errors by a long jump back into this frame, which holds nothing with a
// destructor and changes nothing after the jump is set.
bool writePng(PngContext *context, const QImage *image, Setting setting)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, context, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, context, onWrite, onFlush);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    writeRows(png, info, *image, setting);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct Encoded {
    QByteArrayList idat;
    qint64 size = 0;
};

// keep: false only measures the size.
Encoded encode(const QImage &image, Setting setting, bool keep)
{
    IdatCollector collector(keep);
    PngContext context{&collector};
    if (!writePng(&context, &image, setting))
        throw PdfWriteException(QStringLiteral("Cannot compress the page image: %1")
                                    .arg(QString::fromUtf8(context.error ? context.error : "out of memory")));
    if (collector.idatSize == 0)
        throw PdfWriteException(QStringLiteral("The compressed page image has an unexpected form."));
    return {std::move(collector.idat), collector.idatSize};
}

// Every sixteenth band of rows, as one image of the page's width.
QImage sampleOf(const QImage &image)
{
    QImage sample(image.width(), image.height() / sampleEvery, image.format());
    if (sample.isNull())
        throw PdfWriteException(QStringLiteral("Not enough memory for a page of %1x%2 pixels.")
                                    .arg(image.width())
                                    .arg(image.height()));
    sample.setColorTable(image.colorTable());
    const qsizetype rowBytes = std::min(image.bytesPerLine(), sample.bytesPerLine());
    for (int y = 0; y < sample.height(); ++y) {
        const int from = (y / sampleBand) * sampleBand * sampleEvery + y % sampleBand;
        std::copy_n(image.constScanLine(from), rowBytes, sample.scanLine(y));
    }
    return sample;
}

Setting bestFor(const QImage &image)
{
    const QImage sample = image.height() >= sampleFromHeight ? sampleOf(image) : image;
    const qint64 raw = qint64(sample.bytesPerLine()) * sample.height();
    Setting best = quick;
    qint64 smallest = encode(sample, quick, false).size;
    if (const qint64 size = encode(sample, runs, false).size; size < smallest) {
        best = runs;
        smallest = size;
    }
    if (smallest * 100 < raw * thoroughBelowPercent && encode(sample, thorough, false).size < smallest)
        best = thorough;
    return best;
}

} // namespace

QByteArrayList PredictorFlate::compress(const QImage &image)
{
    Q_ASSERT(image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_Grayscale8
             || image.format() == QImage::Format_Mono);
    return std::move(encode(image, bestFor(image), true).idat);
}

} // namespace quendral
