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

// Marks every ink pixel that lies on a path of at least `length` ink pixels which advances one
// step along `outer` at a time and moves at most one step along `inner` with each: a rule that
// runs that way, straight or turned a little.
void markRules(const std::vector<std::uint8_t> &ink, std::vector<std::uint8_t> &rule, int outerCount,
               size_t outerStride, int innerCount, size_t innerStride, int length)
{
    // The longest path reaching each pixel from before, then, a line at a time from the far end,
    // the longest leaving it.
    std::vector<std::uint8_t> before(ink.size(), 0);
    for (int o = 0; o < outerCount; ++o) {
        for (int i = 0; i < innerCount; ++i) {
            const size_t at = size_t(o) * outerStride + size_t(i) * innerStride;
            if (!ink[at])
                continue;
            int longest = 0;
            if (o > 0) {
                const size_t previous = at - outerStride;
                longest = before[previous];
                if (i > 0)
                    longest = std::max<int>(longest, before[previous - innerStride]);
                if (i + 1 < innerCount)
                    longest = std::max<int>(longest, before[previous + innerStride]);
            }
            before[at] = std::uint8_t(std::min(longestCounted, longest + 1));
        }
    }
    std::vector<std::uint8_t> next(size_t(innerCount), 0);
    std::vector<std::uint8_t> current(size_t(innerCount), 0);
    for (int o = outerCount - 1; o >= 0; --o) {
        for (int i = 0; i < innerCount; ++i) {
            const size_t at = size_t(o) * outerStride + size_t(i) * innerStride;
            if (!ink[at]) {
                current[size_t(i)] = 0;
                continue;
            }
            int longest = 0;
            if (o + 1 < outerCount) {
                longest = next[size_t(i)];
                if (i > 0)
                    longest = std::max<int>(longest, next[size_t(i) - 1]);
                if (i + 1 < innerCount)
                    longest = std::max<int>(longest, next[size_t(i) + 1]);
            }
            current[size_t(i)] = std::uint8_t(std::min(longestCounted, longest + 1));
            if (before[at] + current[size_t(i)] - 1 >= length)
                rule[at] = 1;
        }
        std::swap(current, next);
    }
}

void removeRules(InkMask &mask, int length)
{
    const size_t w = size_t(mask.width);
    std::vector<std::uint8_t> rule(mask.ink.size(), 0);
    // Across, column after column (the rows of one column stay in the cache), then down.
    markRules(mask.ink, rule, mask.width, 1, mask.height, w, length);
    markRules(mask.ink, rule, mask.height, w, mask.width, 1, length);
    for (size_t at = 0; at < rule.size(); ++at)
        if (rule[at])
            mask.ink[at] = 0;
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
        for (int x = 0; x < mask.width; ++x) {
            const Background &background = tiles[x / tileSize];
            int dark = background.level[0] - line[x * channels];
            for (int c = 1; c < channels; ++c)
                dark = std::max(dark, background.level[size_t(c)] - line[x * channels + c]);
            out[x] = std::uint8_t(std::clamp(dark, 0, 255));
            ++tileHistograms[size_t(x / tileSize) * 256 + out[x]];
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
        for (int x = 0; x < mask.width; ++x)
            out[x] = dark[x] >= tiles[x / tileSize] ? 1 : 0;
    }
    removeRules(mask, std::min(ruleLength, 2 * longestCounted));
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
