#include "services/ocr/page_reading.h"

#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quendral {

namespace {

// The longest side measured: a 300 dpi Letter page at half size.
constexpr int kSampleSide = 1700;
// Shades and opacities this far from the background are ink; JPEG noise and paper grain stay
// well below it.
constexpr int kInkDistance = 64;
// About seven words of 10 pt body text at 150 dpi, as a share of a Letter page.
constexpr double kUnreadShare = 0.001;

struct Background {
    int shade = 255;
    int alpha = 255;
};

int shadeOf(QRgb pixel)
{
    return qGray(pixel);
}

Background backgroundOf(const QImage &image)
{
    // The most common (shade, opacity) cell, 8 levels wide each.
    std::array<int, 32 * 32> cells{};
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++cells[(shadeOf(line[x]) / 8) * 32 + qAlpha(line[x]) / 8];
    }
    const auto top = std::max_element(cells.cbegin(), cells.cend());
    const int cell = int(top - cells.cbegin());
    return Background{(cell / 32) * 8 + 4, (cell % 32) * 8 + 4};
}

bool isInk(QRgb pixel, const Background &ground)
{
    const int alpha = qAlpha(pixel);
    if (std::abs(alpha - ground.alpha) > kInkDistance)
        return true;
    // Under (nearly) no opacity a colour shows nothing.
    return alpha >= 128 && ground.alpha >= 128 && std::abs(shadeOf(pixel) - ground.shade) > kInkDistance;
}

// The length of the run of ink each pixel lies in, along rows (step 1) or columns (step width).
std::vector<quint16> runLengths(const std::vector<quint8> &ink, int width, int height, bool alongRows)
{
    std::vector<quint16> lengths(ink.size(), 0);
    const int lines = alongRows ? height : width;
    const int span = alongRows ? width : height;
    const qsizetype step = alongRows ? 1 : width;
    for (int line = 0; line < lines; ++line) {
        const qsizetype first = alongRows ? qsizetype(line) * width : line;
        int run = 0;
        for (int i = 0; i <= span; ++i) {
            if (i < span && ink[first + i * step]) {
                ++run;
                continue;
            }
            const quint16 length = quint16(std::min(run, 65535));
            for (int back = 1; back <= run; ++back)
                lengths[first + (i - back) * step] = length;
            run = 0;
        }
    }
    return lengths;
}

// Clears the ink of rules: runs longer than `longest` one way and no thicker than `thickest`
// the other (table lines, underlines). Filled areas and glyphs stay.
void dropRules(std::vector<quint8> &ink, int width, int height, int longest, int thickest)
{
    const std::vector<quint16> across = runLengths(ink, width, height, true);
    const std::vector<quint16> down = runLengths(ink, width, height, false);
    for (std::size_t i = 0; i < ink.size(); ++i) {
        if (ink[i] && ((across[i] > longest && down[i] <= thickest) || (down[i] > longest && across[i] <= thickest)))
            ink[i] = 0;
    }
}

} // namespace

bool PageReading::hasUnreadInk() const
{
    return samplePixels > 0 && double(unreadInk) >= kUnreadShare * double(samplePixels);
}

PageReading measurePageReading(const QImage &sample, double scale, const QList<OcrElement> &words)
{
    PageReading reading;
    reading.words = int(words.size());
    if (sample.isNull())
        return reading;
    const QImage image = sample.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    reading.samplePixels = qint64(width) * height;

    const Background ground = backgroundOf(image);
    std::vector<quint8> ink(std::size_t(reading.samplePixels), 0);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            ink[std::size_t(y) * width + x] = isInk(line[x], ground) ? 1 : 0;
    }
    // A glyph is never an inch long and thin; a rule is.
    const int side = std::max(width, height);
    dropRules(ink, width, height, side / 11, std::max(2, side / 200));

    // The words' boxes, grown by a quarter of their height for the glyphs' edges.
    std::vector<quint8> read(ink.size(), 0);
    for (const OcrElement &word : words) {
        const PageRect &r = word.rect;
        const double grow = std::max(1.0, r.height() / 4);
        const int left = std::clamp(int(std::floor((r.left - grow) * scale)), 0, width);
        const int right = std::clamp(int(std::ceil((r.right + grow) * scale)), 0, width);
        const int top = std::clamp(int(std::floor((r.top - grow) * scale)), 0, height);
        const int bottom = std::clamp(int(std::ceil((r.bottom + grow) * scale)), 0, height);
        for (int y = top; y < bottom; ++y)
            std::fill(read.begin() + qsizetype(y) * width + left, read.begin() + qsizetype(y) * width + right, 1);
    }
    for (std::size_t i = 0; i < ink.size(); ++i) {
        if (!ink[i])
            continue;
        if (read[i])
            ++reading.readInk;
        else
            ++reading.unreadInk;
    }
    return reading;
}

PageReading measurePageReading(const QString &imagePath, const QList<OcrElement> &words)
{
    QImageReader reader(imagePath);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isEmpty()) {
        PageReading none;
        none.words = int(words.size());
        return none;
    }
    const double factor = std::min(1.0, double(kSampleSide) / std::max(stored.width(), stored.height()));
    if (factor < 1.0)
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * factor))),
                                   std::max(1, int(std::lround(stored.height() * factor)))));
    const QImage sample = reader.read();
    if (sample.isNull()) {
        PageReading none;
        none.words = int(words.size());
        return none;
    }
    // The same factor on both sides; the turned image's width is the stored height.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const int uprightWidth = turned ? stored.height() : stored.width();
    return measurePageReading(sample, double(sample.width()) / uprightWidth, words);
}

} // namespace quendral
