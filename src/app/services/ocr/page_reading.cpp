#include "services/ocr/page_reading.h"

#include "services/ocr/text_layer.h"
#include "services/ocr/word_shape.h"
#include "services/ocr/writing_ink.h"
#include "services/page_image_reader.h"

#include <QRegularExpression>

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
// A couple of words written by hand, or about seven words of 10 pt print, at 150 dpi as a share of
// a Letter page.
constexpr double kUnreadShare = 0.0004;

// Below this confidence a word may be a misreading of what is there.
constexpr double kSureWord = 0.6;
// A line of writing is read when this share of its ink lies in words that vouch for it: the
// glyphs' edges, a dash or a box beside a word read are no text left unread.
constexpr double kReadLine = 0.7;
// A word read with this confidence is no misreading of noise, whatever its letters.
constexpr double kConfidentWord = 0.9;

struct Background {
    int shade = 255;
    int alpha = 255;
};

// The page reduced by whole blocks of step × step pixels, each the mean shade and opacity of
// its block: a thin stroke still shows as a mid shade. Read straight from the scan lines, since
// Qt's own scaling and conversions hand large images to the global thread pool.
struct Sample {
    int width = 0;
    int height = 0;
    std::vector<quint8> shade;
    std::vector<quint8> alpha;
};

// One scan line's shades and opacities, as qGray and qAlpha tell them.
void readLine(const QImage &page, int y, std::vector<quint8> &shade, std::vector<quint8> &alpha)
{
    const int width = page.width();
    const uchar *line = page.constScanLine(y);
    switch (page.format()) {
    case QImage::Format_Grayscale8:
        std::copy(line, line + width, shade.begin());
        std::fill(alpha.begin(), alpha.end(), quint8(255));
        return;
    case QImage::Format_RGB888:
        for (int x = 0; x < width; ++x, line += 3)
            shade[std::size_t(x)] = quint8(qGray(line[0], line[1], line[2]));
        std::fill(alpha.begin(), alpha.end(), quint8(255));
        return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        const auto *pixels = reinterpret_cast<const QRgb *>(line);
        const bool premultiplied = page.format() == QImage::Format_ARGB32_Premultiplied;
        const bool opaque = page.format() == QImage::Format_RGB32;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = premultiplied ? qUnpremultiply(pixels[x]) : pixels[x];
            shade[std::size_t(x)] = quint8(qGray(pixel));
            alpha[std::size_t(x)] = opaque ? quint8(255) : quint8(qAlpha(pixel));
        }
        return;
    }
    default:
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = page.pixel(x, y);
            shade[std::size_t(x)] = quint8(qGray(pixel));
            alpha[std::size_t(x)] = quint8(qAlpha(pixel));
        }
    }
}

Sample reduce(const QImage &page, int step)
{
    Sample sample;
    sample.width = (page.width() + step - 1) / step;
    sample.height = (page.height() + step - 1) / step;
    const std::size_t cells = std::size_t(sample.width) * sample.height;
    std::vector<quint32> shadeSum(cells, 0);
    std::vector<quint32> alphaSum(cells, 0);
    std::vector<quint8> shade(std::size_t(page.width()));
    std::vector<quint8> alpha(std::size_t(page.width()));
    for (int y = 0; y < page.height(); ++y) {
        readLine(page, y, shade, alpha);
        quint32 *shades = shadeSum.data() + std::size_t(y / step) * sample.width;
        quint32 *alphas = alphaSum.data() + std::size_t(y / step) * sample.width;
        for (int cell = 0, x = 0; cell < sample.width; ++cell) {
            const int end = std::min(page.width(), x + step);
            for (; x < end; ++x) {
                shades[cell] += shade[std::size_t(x)];
                alphas[cell] += alpha[std::size_t(x)];
            }
        }
    }
    sample.shade.resize(cells);
    sample.alpha.resize(cells);
    // Blocks at the right and bottom edges hold fewer pixels.
    for (int cy = 0; cy < sample.height; ++cy) {
        const quint32 rows = quint32(std::min(page.height(), (cy + 1) * step) - cy * step);
        for (int cx = 0; cx < sample.width; ++cx) {
            const quint32 count = rows * quint32(std::min(page.width(), (cx + 1) * step) - cx * step);
            const std::size_t i = std::size_t(cy) * sample.width + cx;
            sample.shade[i] = quint8(shadeSum[i] / count);
            sample.alpha[i] = quint8(alphaSum[i] / count);
        }
    }
    return sample;
}

// The most common (shade, opacity) of the cells from (left, top) to (right, bottom), exclusive,
// 8 levels wide each.
Background commonestOf(const Sample &sample, int left, int top, int right, int bottom)
{
    std::array<int, 32 * 32> cells{};
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t i = std::size_t(y) * sample.width + x;
            ++cells[(sample.shade[i] / 8) * 32 + sample.alpha[i] / 8];
        }
    }
    const auto most = std::max_element(cells.cbegin(), cells.cend());
    const int cell = int(most - cells.cbegin());
    return Background{(cell / 32) * 8 + 4, (cell % 32) * 8 + 4};
}

bool isInk(int shade, int alpha, const Background &ground)
{
    if (std::abs(alpha - ground.alpha) > kInkDistance)
        return true;
    // Under (nearly) no opacity a colour shows nothing.
    return alpha >= 128 && ground.alpha >= 128 && std::abs(shade - ground.shade) > kInkDistance;
}

// The ground each part of the page stands on. Mostly one ground, the page's own; where much of
// the page stands out from it (a card photographed beside its black back, a sheet on a table),
// each tile of the page has the most common shade of its own, so the print of each part stands
// out from the ground it is printed on.
class Grounds {
public:
    explicit Grounds(const Sample &sample)
        : m_width(sample.width)
    {
        const std::size_t cells = sample.shade.size();
        const Background page = commonestOf(sample, 0, 0, sample.width, sample.height);
        qint64 onPage = 0;
        for (std::size_t i = 0; i < cells; ++i)
            onPage += isInk(sample.shade[i], sample.alpha[i], page) ? 0 : 1;
        if (double(onPage) >= kOneGroundShare * double(cells)) {
            m_tiles = {page};
            return;
        }
        m_tile = std::max(kSmallestTile, std::max(sample.width, sample.height) / kTilesAlong);
        m_across = (sample.width + m_tile - 1) / m_tile;
        const int down = (sample.height + m_tile - 1) / m_tile;
        for (int ty = 0; ty < down; ++ty) {
            for (int tx = 0; tx < m_across; ++tx)
                m_tiles.push_back(commonestOf(sample, tx * m_tile, ty * m_tile, std::min(sample.width, (tx + 1) * m_tile),
                                              std::min(sample.height, (ty + 1) * m_tile)));
        }
    }

    const Background &at(std::size_t cell) const
    {
        if (m_tiles.size() == 1)
            return m_tiles.front();
        const int x = int(cell % std::size_t(m_width));
        const int y = int(cell / std::size_t(m_width));
        return m_tiles[std::size_t((y / m_tile) * m_across + x / m_tile)];
    }

private:
    // One ground holds at least this share of a page printed on one, however dense its print.
    static constexpr double kOneGroundShare = 0.6;
    // Tiles of a page of many grounds: this many along its longer side, at least this many cells a side.
    static constexpr int kTilesAlong = 12;
    static constexpr int kSmallestTile = 24;
    int m_width = 0;
    int m_tile = 1;
    int m_across = 1;
    std::vector<Background> m_tiles;
};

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

// A word read with little confidence did not read its ink (handwriting comes out as such
// words), nor did a confident word that reads as no word or value (a misreading of noise).
bool vouchesForItsInk(const OcrElement &word)
{
    if (word.confidence && *word.confidence < kSureWord)
        return false;
    // A surname of letters the word lists do not teach ("Okonkwo"), read with high confidence.
    static const QRegularExpression name(QStringLiteral("^\\p{Lu}[\\p{L}'\u2019-]+[.,:;]?$"));
    if (readsAsWordOrValue(word.text))
        return true;
    // A mark of print read with high confidence: a bracket, a dash, an ampersand.
    const bool marksOnly = std::none_of(word.text.cbegin(), word.text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return word.confidence.value_or(0) >= kConfidentWord && (marksOnly || name.match(word.text).hasMatch());
}

} // namespace

bool PageReading::hasUnreadInk() const
{
    return samplePixels > 0 && double(unreadInk) >= kUnreadShare * double(samplePixels);
}

bool PageReading::holdsWriting() const
{
    return samplePixels > 0 && double(readInk + unreadInk) >= kUnreadShare * double(samplePixels);
}

PageReading measurePageReading(const QImage &page, const QList<OcrElement> &words, const QList<TextLayerWord> &textLayer)
{
    PageReading reading;
    reading.words = int(words.size());
    if (page.isNull())
        return reading;
    const int step = std::max(1, (std::max(page.width(), page.height()) + kSampleSide - 1) / kSampleSide);
    const Sample sample = reduce(page, step);
    const int width = sample.width;
    const int height = sample.height;
    const double scale = 1.0 / step;
    reading.samplePixels = qint64(width) * height;

    const Grounds grounds(sample);
    std::vector<quint8> ink(std::size_t(reading.samplePixels), 0);
    std::vector<quint8> contrast(ink.size(), 0);
    for (std::size_t i = 0; i < ink.size(); ++i) {
        const Background &ground = grounds.at(i);
        ink[i] = isInk(sample.shade[i], sample.alpha[i], ground) ? 1 : 0;
        contrast[i] = quint8(std::max(std::abs(sample.shade[i] - ground.shade), std::abs(sample.alpha[i] - ground.alpha)));
    }
    // A glyph is never an inch long and thin; a rule is.
    const int side = std::max(width, height);
    dropRules(ink, width, height, side / 11, std::max(2, side / 200));
    const WritingLines writing = writingLines(ink, contrast, kInkDistance / 2, width, height);

    // The boxes of the words that vouch for their ink (1) and of the other words read with high
    // confidence (2), grown by a quarter of their height for the glyphs' edges. A word the PDF's
    // own text layer holds at its place was read truly, however unsure OCR was of it.
    std::vector<quint8> read(ink.size(), 0);
    for (const OcrElement &word : words) {
        const quint8 mark = vouchesForItsInk(word) || textLayerConfirms(word, textLayer) ? 1
                            : word.confidence.value_or(0) >= kConfidentWord                ? 2
                                                                                           : 0;
        if (mark == 0)
            continue;
        const PageRect &r = word.rect;
        const double grow = std::max(1.0, r.height() / 4);
        const int left = std::clamp(int(std::floor((r.left - grow) * scale)), 0, width);
        const int right = std::clamp(int(std::ceil((r.right + grow) * scale)), 0, width);
        const int top = std::clamp(int(std::floor((r.top - grow) * scale)), 0, height);
        const int bottom = std::clamp(int(std::ceil((r.bottom + grow) * scale)), 0, height);
        for (int y = top; y < bottom; ++y) {
            quint8 *row = read.data() + qsizetype(y) * width;
            for (int x = left; x < right; ++x)
                row[x] = row[x] == 1 ? 1 : mark;
        }
    }
    std::vector<qint64> lineInk(std::size_t(writing.count), 0);
    std::vector<qint64> lineRead(std::size_t(writing.count), 0);
    std::vector<qint64> lineSure(std::size_t(writing.count), 0);
    for (std::size_t i = 0; i < ink.size(); ++i) {
        const int line = writing.line[i];
        if (line < 0)
            continue;
        ++lineInk[std::size_t(line)];
        lineRead[std::size_t(line)] += read[i] == 1 ? 1 : 0;
        lineSure[std::size_t(line)] += read[i] != 0 ? 1 : 0;
    }
    for (std::size_t line = 0; line < lineInk.size(); ++line) {
        // A line of words read with high confidence, one of which at least reads as a word, was
        // read whole, names of letters the word lists do not teach among them.
        const bool wholeLineRead = double(lineRead[line]) >= kReadLine * double(lineInk[line]) ||
                                   (lineRead[line] > 0 && double(lineSure[line]) >= kReadLine * double(lineInk[line]));
        reading.readInk += wholeLineRead ? lineInk[line] : lineRead[line];
        reading.unreadInk += wholeLineRead ? 0 : lineInk[line] - lineRead[line];
    }
    return reading;
}

PageReading measurePageReading(const QString &imagePath, const QList<OcrElement> &words, const QImage &decoded,
                               const QList<TextLayerWord> &textLayer)
{
    if (!decoded.isNull())
        return measurePageReading(decoded, words, textLayer);
    const PageImageRead read = readPageImage(imagePath);
    if (read.ok())
        return measurePageReading(read.image, words, textLayer);
    PageReading none;
    none.words = int(words.size());
    return none;
}

} // namespace quendral
