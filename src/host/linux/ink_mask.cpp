#include "ink_mask.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace quendral {

namespace {

constexpr int tileSize = 64;
// Ink stands out from its background by at least this much on some channel (anti-aliased
// edges a little lighter than that stay outside, the export's margin covers them) ...
constexpr int minimumContrast = 40;
// ... and by more than this many times the background's own noise.
constexpr double noiseFactor = 5;
// On a patterned ground ink must reach this share of the contrast of the darkest ink around: a
// card's guilloche, a tinted pattern or a watermark is fainter than its print, and taken as ink
// it would tie the glyphs together and be cut out with them as rules. A ground is patterned
// where this share of its pixels is faintly dark (around print on plain paper only the glyphs'
// soft edges are).
constexpr double shareOfStrongest = 0.45;
constexpr double patternedShare = 0.1;
// The strongest ink of a window: the darkness that this share of its pixels reach.
constexpr double strongestShare = 0.003;
// Every other pixel of every other row is enough to know a tile's background.
constexpr int sampleStep = 2;
// Path lengths are counted in bytes.
constexpr int longestCounted = 255;
// A rule is at most a twentieth of its shortest length thick (a quarter of the text's height
// for the box fitter's rules of five text heights), and never held to less than this many pixels.
constexpr int kRuleThinness = 20;
constexpr int kThinnestRuleLimit = 4;

struct Background {
    std::array<int, 3> level{255, 255, 255};
    int threshold = minimumContrast;
};

int percentile(const std::uint32_t *histogram, std::uint32_t count, double fraction)
{
    const auto wanted = std::uint32_t(std::ceil(fraction * count));
    std::uint32_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen >= wanted && seen > 0)
            return v;
    }
    return 255;
}

// Per tile: the background's level on each channel and the contrast that counts as ink, from
// the 3 x 3 tiles around it, since a tile inside a word can hold more ink than paper. The
// background is the 75th percentile (up to three quarters of a window may be ink); its noise
// is read from how far the 90th lies above it.
std::vector<Background> estimateBackground(const QImage &pixels, int channels, int columns, int rows)
{
    std::vector<std::uint32_t> histograms(size_t(columns) * size_t(rows) * size_t(channels) * 256, 0);
    std::vector<std::uint32_t> counts(size_t(columns) * size_t(rows), 0);
    for (int y = 0; y < pixels.height(); y += sampleStep) {
        const uchar *line = pixels.constScanLine(y);
        const size_t tileRow = size_t(y / tileSize) * size_t(columns);
        for (int x = 0; x < pixels.width(); x += sampleStep) {
            const size_t tile = tileRow + size_t(x / tileSize);
            std::uint32_t *h = &histograms[tile * size_t(channels) * 256];
            for (int c = 0; c < channels; ++c)
                ++h[c * 256 + line[x * channels + c]];
            ++counts[tile];
        }
    }

    std::vector<Background> backgrounds(size_t(columns) * size_t(rows));
    std::array<std::uint32_t, 256> window{};
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < columns; ++tx) {
            Background &background = backgrounds[size_t(ty) * size_t(columns) + size_t(tx)];
            double noise = 0;
            for (int c = 0; c < channels; ++c) {
                window.fill(0);
                std::uint32_t count = 0;
                for (int ny = std::max(0, ty - 1); ny <= std::min(rows - 1, ty + 1); ++ny) {
                    for (int nx = std::max(0, tx - 1); nx <= std::min(columns - 1, tx + 1); ++nx) {
                        const size_t tile = size_t(ny) * size_t(columns) + size_t(nx);
                        const std::uint32_t *h = &histograms[(tile * size_t(channels) + size_t(c)) * 256];
                        for (int v = 0; v < 256; ++v)
                            window[size_t(v)] += h[v];
                        count += counts[tile];
                    }
                }
                const int level = percentile(window.data(), count, 0.75);
                const int high = percentile(window.data(), count, 0.90);
                // For a normal distribution the two percentiles lie 0.61 standard deviations apart.
                noise = std::max(noise, (high - level) / 0.61);
                background.level[size_t(c)] = level;
            }
            background.threshold = std::max(minimumContrast, int(std::ceil(noiseFactor * noise)));
        }
    }
    return backgrounds;
}

// One step of a path: the longest path through a pixel is one longer than the longest through
// the three pixels before it, when it is ink (0 or 1). Branch-free, so that whole rows go at once.
inline std::uint8_t pathStep(std::uint8_t ink, std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    const std::uint8_t longest = std::max(a, std::max(b, c));
    const std::uint8_t longer = std::uint8_t(longest + (longest < longestCounted ? 1 : 0));
    return std::uint8_t(longer & std::uint8_t(-ink));
}

// `out` for a row of `width` pixels from the row before it. The rows do not overlap; the inner
// run of a fixed 32 pixels is what the compiler turns into vector code.
void pathRow(const std::uint8_t *__restrict ink, const std::uint8_t *__restrict before, std::uint8_t *__restrict out,
             int width)
{
    if (width == 1) {
        out[0] = pathStep(ink[0], 0, before[0], 0);
        return;
    }
    out[0] = pathStep(ink[0], 0, before[0], before[1]);
    constexpr int run = 32;
    int x = 1;
    for (; x + run < width; x += run)
        for (int k = 0; k < run; ++k)
            out[x + k] = pathStep(ink[x + k], before[x + k - 1], before[x + k], before[x + k + 1]);
    for (; x + 1 < width; ++x)
        out[x] = pathStep(ink[x], before[x - 1], before[x], before[x + 1]);
    out[width - 1] = pathStep(ink[width - 1], before[width - 2], before[width - 1], 0);
}

// Marks the pixels of a row whose paths from above and downwards make one of `length` or more.
void markLongPaths(const std::uint8_t *__restrict above, const std::uint8_t *__restrict below, std::uint8_t *__restrict rule,
                   int width, int length)
{
    for (int x = 0; x < width; ++x)
        rule[x] |= std::uint8_t(below[x] > 0 && int(above[x]) + int(below[x]) > length);
}

// Marks every ink pixel of a `width` x `height` mask (row by row) that lies on a path of at least
// `length` ink pixels which goes down a row at a time and moves at most one column with each: a
// rule down the page, straight or turned a little.
void markRulesDown(const std::uint8_t *ink, std::uint8_t *rule, int width, int height, int length)
{
    const size_t w = size_t(width);
    // The longest path reaching each pixel from above, then, a row at a time from the bottom,
    // the longest leaving it downwards.
    std::vector<std::uint8_t> above(w * size_t(height));
    const std::vector<std::uint8_t> none(w, 0);
    for (int y = 0; y < height; ++y)
        pathRow(ink + size_t(y) * w, y > 0 ? &above[size_t(y - 1) * w] : none.data(), &above[size_t(y) * w], width);
    std::vector<std::uint8_t> next(none), current(w);
    for (int y = height - 1; y >= 0; --y) {
        const size_t row = size_t(y) * w;
        pathRow(ink + row, next.data(), current.data(), width);
        markLongPaths(&above[row], current.data(), &rule[row], width, length);
        std::swap(current, next);
    }
}

// `from` (`width` x `height`) turned into `height` x `width`: its columns become rows.
std::vector<std::uint8_t> transposed(const std::vector<std::uint8_t> &from, int width, int height)
{
    constexpr int block = 64;
    std::vector<std::uint8_t> to(from.size());
    for (int y0 = 0; y0 < height; y0 += block)
        for (int x0 = 0; x0 < width; x0 += block)
            for (int y = y0; y < std::min(height, y0 + block); ++y)
                for (int x = x0; x < std::min(width, x0 + block); ++x)
                    to[size_t(x) * size_t(height) + size_t(y)] = from[size_t(y) * size_t(width) + size_t(x)];
    return to;
}

// How much darker than their tile's background the pixels of a run within the tile are, on the
// channel where they are darkest.
void greyDarkness(const uchar *__restrict grey, std::uint8_t *__restrict dark, int count, int level)
{
    for (int x = 0; x < count; ++x)
        dark[x] = std::uint8_t(std::clamp(level - grey[x], 0, 255));
}

void colourDarkness(const uchar *__restrict rgb, std::uint8_t *__restrict dark, int count, const std::array<int, 3> &level)
{
    for (int x = 0; x < count; ++x) {
        const int red = level[0] - rgb[3 * x], green = level[1] - rgb[3 * x + 1], blue = level[2] - rgb[3 * x + 2];
        dark[x] = std::uint8_t(std::clamp(std::max(red, std::max(green, blue)), 0, 255));
    }
}

// The pixels of a run within one tile that are dark enough to be ink.
void thresholdRun(const std::uint8_t *__restrict dark, std::uint8_t *__restrict ink, int count, int threshold)
{
    for (int x = 0; x < count; ++x)
        ink[x] = dark[x] >= threshold ? 1 : 0;
}

// Keeps of the pixels marked on paths down a `width` x `height` mask (see markRulesDown) those
// whose run of ink along their row is at most `thickest`: a rule is thin across its length,
// while a path down a word whose glyphs the blur of a photograph ran together crosses ink as
// wide as the word, which stays.
void keepThin(std::vector<std::uint8_t> &rule, const std::vector<std::uint8_t> &ink, int width, int height, int thickest)
{
    const size_t w = size_t(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = &ink[size_t(y) * w];
        std::uint8_t *marked = &rule[size_t(y) * w];
        size_t x = 0;
        while (x < w) {
            if (!row[x]) {
                ++x;
                continue;
            }
            size_t end = x;
            while (end < w && row[end])
                ++end;
            if (end - x > size_t(thickest))
                std::fill(marked + x, marked + end, std::uint8_t(0));
            x = end;
        }
    }
}

void removeRules(InkMask &mask, int length, int thickest)
{
    // Rules across are rules down the page turned a quarter: the mask is turned so that every
    // pass runs along its rows.
    const std::vector<std::uint8_t> turnedInk = transposed(mask.ink, mask.width, mask.height);
    std::vector<std::uint8_t> turnedRule(turnedInk.size(), 0);
    markRulesDown(turnedInk.data(), turnedRule.data(), mask.height, mask.width, length);
    keepThin(turnedRule, turnedInk, mask.height, mask.width, thickest);
    std::vector<std::uint8_t> rule = transposed(turnedRule, mask.height, mask.width);
    std::vector<std::uint8_t> across(rule.size(), 0);
    markRulesDown(mask.ink.data(), across.data(), mask.width, mask.height, length);
    keepThin(across, mask.ink, mask.width, mask.height, thickest);
    for (size_t at = 0; at < rule.size(); ++at) {
        rule[at] |= across[at];
        if (rule[at])
            mask.ink[at] = 0;
    }
    mask.rule = std::move(rule);
}

} // namespace

InkMask InkMask::of(const QImage &pixels, int ruleLength)
{
    InkMask mask;
    mask.width = pixels.width();
    mask.height = pixels.height();
    if (mask.width <= 0 || mask.height <= 0)
        return mask;
    const int channels = pixels.format() == QImage::Format_Grayscale8 ? 1 : 3;
    const int columns = (mask.width + tileSize - 1) / tileSize;
    const int rows = (mask.height + tileSize - 1) / tileSize;
    const std::vector<Background> backgrounds = estimateBackground(pixels, channels, columns, rows);

    // Each pixel's darkness against its tile's background, and per tile how dark it gets.
    std::vector<std::uint8_t> darkness(size_t(mask.width) * size_t(mask.height), 0);
    std::vector<std::uint32_t> histograms(size_t(columns) * size_t(rows) * 256, 0);
    for (int y = 0; y < mask.height; ++y) {
        const uchar *line = pixels.constScanLine(y);
        std::uint8_t *out = &darkness[size_t(y) * size_t(mask.width)];
        const Background *tiles = &backgrounds[size_t(y / tileSize) * size_t(columns)];
        std::uint32_t *tileHistograms = &histograms[size_t(y / tileSize) * size_t(columns) * 256];
        for (int x0 = 0; x0 < mask.width; x0 += tileSize) {
            const int count = std::min(tileSize, mask.width - x0);
            const Background &background = tiles[x0 / tileSize];
            if (channels == 1)
                greyDarkness(line + x0, out + x0, count, background.level[0]);
            else
                colourDarkness(line + 3 * x0, out + x0, count, background.level);
            std::uint32_t *histogram = tileHistograms + size_t(x0 / tileSize) * 256;
            for (int x = x0; x < x0 + count; ++x)
                ++histogram[out[x]];
        }
    }
    std::vector<int> thresholds(backgrounds.size());
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < columns; ++tx) {
            std::array<std::uint32_t, 256> window{};
            std::uint32_t count = 0;
            for (int ny = std::max(0, ty - 1); ny <= std::min(rows - 1, ty + 1); ++ny)
                for (int nx = std::max(0, tx - 1); nx <= std::min(columns - 1, tx + 1); ++nx) {
                    const std::uint32_t *h = &histograms[(size_t(ny) * size_t(columns) + size_t(nx)) * 256];
                    for (int v = 0; v < 256; ++v) {
                        window[size_t(v)] += h[v];
                        count += h[v];
                    }
                }
            const auto wanted = std::uint32_t(std::ceil(strongestShare * count));
            int strongest = 0;
            std::uint32_t seen = 0;
            for (int v = 255; v > 0; --v) {
                seen += window[size_t(v)];
                if (seen >= wanted && seen > 0) {
                    strongest = v;
                    break;
                }
            }
            const size_t tile = size_t(ty) * size_t(columns) + size_t(tx);
            const int minimum = backgrounds[tile].threshold;
            const int print = std::max(minimum, int(std::ceil(shareOfStrongest * strongest)));
            std::uint32_t faint = 0;
            for (int v = minimum; v < print; ++v)
                faint += window[size_t(v)];
            thresholds[tile] = faint > patternedShare * count ? print : minimum;
        }
    }

    mask.ink.assign(size_t(mask.width) * size_t(mask.height), 0);
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t *dark = &darkness[size_t(y) * size_t(mask.width)];
        std::uint8_t *out = &mask.ink[size_t(y) * size_t(mask.width)];
        const int *tiles = &thresholds[size_t(y / tileSize) * size_t(columns)];
        for (int x0 = 0; x0 < mask.width; x0 += tileSize)
            thresholdRun(dark + x0, out + x0, std::min(tileSize, mask.width - x0), tiles[x0 / tileSize]);
    }
    removeRules(mask, std::min(ruleLength, 2 * longestCounted), std::max(kThinnestRuleLimit, ruleLength / kRuleThinness));
    return mask;
}

} // namespace quendral

namespace quendral {

namespace {

struct MaskPixFree {
    void operator()(PIX *pix) const { pixDestroy(&pix); }
};
struct MaskBoxesFree {
    void operator()(BOXA *boxa) const { boxaDestroy(&boxa); }
};

} // namespace

std::vector<QRect> InkMask::components() const
{
    const std::unique_ptr<PIX, MaskPixFree> pix(pixCreate(width, height, 1));
    if (!pix)
        throw std::runtime_error("Not enough memory to label the ink of the page.");
    l_uint32 *data = pixGetData(pix.get());
    const int wordsPerLine = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = &ink[size_t(y) * size_t(width)];
        l_uint32 *bits = data + size_t(y) * size_t(wordsPerLine);
        for (int x = 0; x < width; ++x)
            if (row[x])
                bits[x >> 5] |= 0x80000000u >> (x & 31);
    }
    const std::unique_ptr<BOXA, MaskBoxesFree> boxes(pixConnCompBB(pix.get(), 8));
    if (!boxes)
        throw std::runtime_error("The ink of the page could not be labelled.");
    std::vector<QRect> found;
    const int count = boxaGetCount(boxes.get());
    found.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) == 0)
            found.emplace_back(x, y, w, h);
    }
    return found;
}

} // namespace quendral
