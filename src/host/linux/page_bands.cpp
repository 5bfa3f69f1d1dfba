#include "page_bands.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace quendral {

namespace {

// A pixel this far from the paper's grey is ink (or a speck): scanner noise stays within it.
constexpr int paperTolerance = 32;
// The slant searched, in degrees either way, and its step: a page laid on the glass by hand.
constexpr double maximumSlantDegrees = 3.0;
constexpr double slantStepDegrees = 0.1;
// A row along the slant is paper when no more than this share of its pixels is ink: a speck of
// dust here and there does not make a row of text.
constexpr int paperRowShare = 100; // one in a hundred
// Text lines this many rows thick at most (a 60-point heading at 300 dpi): taller runs of ink are
// pictures or text set sideways, which the page is not cut through.
constexpr int tallestLine = 250;
// And at least this many (a 4-point line at 300 dpi).
constexpr int shortestLine = 12;
constexpr double inkInLinesShare = 0.8;

int greyOf(const uchar *line, int x, bool rgb)
{
    if (!rgb)
        return line[x];
    const uchar *p = line + 3 * x;
    return (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
}

int medianOf(std::array<int, 256> &histogram, int count)
{
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[size_t(v)];
        if (2 * seen >= count)
            return v;
    }
    return 255;
}

struct Paper {
    int grey = 255;
    std::array<uchar, 3> colour{255, 255, 255};
};

Paper paperOf(const QImage &pixels, bool rgb)
{
    constexpr int step = 7;
    std::array<std::array<int, 256>, 3> channels{};
    std::array<int, 256> greys{};
    int count = 0;
    for (int y = 0; y < pixels.height(); y += step) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); x += step) {
            ++count;
            ++greys[size_t(greyOf(line, x, rgb))];
            if (rgb)
                for (size_t c = 0; c < 3; ++c)
                    ++channels[c][line[3 * x + int(c)]];
        }
    }
    Paper paper;
    if (count == 0)
        return paper;
    paper.grey = medianOf(greys, count);
    for (size_t c = 0; c < 3; ++c)
        paper.colour[c] = uchar(rgb ? medianOf(channels[c], count) : paper.grey);
    return paper;
}

// The slope (rows down per column right) along which the ink's rows are sharpest: the one that
// gathers the ink into the fewest, fullest rows.
double slopeOf(const QImage &pixels, bool rgb, int paper)
{
    std::vector<QPoint> ink;
    for (int y = 0; y < pixels.height(); y += 2) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); x += 4)
            if (std::abs(greyOf(line, x, rgb) - paper) > paperTolerance)
                ink.push_back(QPoint(x, y));
    }
    if (ink.empty())
        return 0;
    const int centre = pixels.width() / 2;
    const int reach = int(std::ceil(std::tan(qDegreesToRadians(maximumSlantDegrees)) * centre)) + 2;
    std::vector<int> rows(size_t(pixels.height() + 2 * reach) / 2 + 2);
    const size_t stride = std::max<size_t>(1, ink.size() / 150000);
    double bestSlope = 0;
    double bestScore = -1;
    const int steps = int(std::lround(maximumSlantDegrees / slantStepDegrees));
    for (int step = -steps; step <= steps; ++step) {
        const double slope = std::tan(qDegreesToRadians(step * slantStepDegrees));
        std::fill(rows.begin(), rows.end(), 0);
        for (size_t i = 0; i < ink.size(); i += stride) {
            const int row = ink[i].y() - int(std::lround(slope * (ink[i].x() - centre))) + reach;
            ++rows[size_t(std::clamp(row / 2, 0, int(rows.size()) - 1))];
        }
        double score = 0;
        for (const int n : rows)
            score += double(n) * n;
        // Level wins a tie: most pages lie straight.
        if (score > bestScore || (score == bestScore && step == 0)) {
            bestScore = score;
            bestSlope = slope;
        }
    }
    return bestSlope;
}

struct Run {
    int from = 0; // first row
    int to = 0;   // past the last
    int length() const { return to - from; }
};

struct LineShapes {
    // Lines with a stretch of paper wider than a line is high between their ink: columns side by
    // side, or a form's labels and values apart.
    std::vector<bool> spread;
    // Stretches of paper that run down through every line, between the page's first and last
    // ink: the gaps between lines of text set sideways (read across, they come out as short
    // lines of letters), or a table's columns.
    int gapsThroughAll = 0;
};

LineShapes shapesOf(const QImage &pixels, bool rgb, int paper, const std::vector<int> &shift, int reach,
                              const std::vector<Run> &lines, int lineHeight)
{
    const int width = pixels.width();
    std::vector<int> lineOf(size_t(pixels.height() + 2 * reach), -1);
    for (size_t i = 0; i < lines.size(); ++i)
        for (int row = lines[i].from; row < lines[i].to; ++row)
            lineOf[size_t(row)] = int(i);
    const int columns = (width + 1) / 2;
    std::vector<uchar> inkInColumn(lines.size() * size_t(columns));
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < width; x += 2) {
            const int index = lineOf[size_t(y - shift[size_t(x)] + reach)];
            if (index < 0 || std::abs(greyOf(line, x, rgb) - paper) <= paperTolerance)
                continue;
            uchar &count = inkInColumn[size_t(index) * size_t(columns) + size_t(x / 2)];
            count = uchar(std::min(255, count + 1));
        }
    }
    LineShapes shapes;
    std::vector<bool> &spread = shapes.spread;
    spread.resize(lines.size());
    std::vector<bool> inkSomewhere(static_cast<size_t>(columns));
    std::vector<std::pair<int, int>> extents(lines.size(), {-1, -1}); // first and last column of ink
    for (size_t i = 0; i < lines.size(); ++i) {
        const uchar *counts = inkInColumn.data() + i * size_t(columns);
        // A letter's stroke is wider than a column of samples; a speck of dust is not.
        const auto inked = [&](int column) {
            return column >= 0 && column < columns && counts[column] >= 3;
        };
        int last = -1;
        int widest = 0;
        for (int column = 0; column < columns; ++column) {
            if (!inked(column) || (!inked(column - 1) && !inked(column + 1)))
                continue;
            inkSomewhere[size_t(column)] = true;
            if (extents[i].first < 0)
                extents[i].first = column;
            extents[i].second = column;
            if (last >= 0)
                widest = std::max(widest, column - last - 1);
            last = column;
        }
        spread[i] = 2 * widest > lineHeight;
    }
    for (int column = 0; column < columns;) {
        while (column < columns && !inkSomewhere[size_t(column)])
            ++column;
        while (column < columns && inkSomewhere[size_t(column)])
            ++column;
        const int gapFrom = column;
        while (column < columns && !inkSomewhere[size_t(column)])
            ++column;
        // Two columns of samples, four pixels, with ink on both sides in most lines.
        if (column == columns || column - gapFrom < 2)
            continue;
        const auto across = std::count_if(extents.begin(), extents.end(), [&](const std::pair<int, int> &extent) {
            return extent.first < gapFrom && extent.second >= column;
        });
        if (4 * across >= 3 * qsizetype(lines.size()))
            ++shapes.gapsThroughAll;
    }
    return shapes;
}

} // namespace

QList<PageBands::Band> PageBands::cut(const QImage &pixels, int parts, int minimumLines)
{
    const bool rgb = pixels.format() == QImage::Format_RGB888;
    if (parts < 2 || pixels.isNull() || (!rgb && pixels.format() != QImage::Format_Grayscale8))
        return {};
    minimumLines = std::max(1, minimumLines);
    const int width = pixels.width();
    const int height = pixels.height();
    const Paper paper = paperOf(pixels, rgb);
    const double slope = slopeOf(pixels, rgb, paper.grey);

    // Every pixel's row along the slant, counted from the row through the page's centre column.
    const int centre = width / 2;
    std::vector<int> shift(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        shift[size_t(x)] = int(std::lround(slope * (x - centre)));
    const auto [lowest, highest] = std::minmax_element(shift.begin(), shift.end());
    const int reach = std::max(std::abs(*lowest), std::abs(*highest));
    // Ink along each slanted row, rows indexed from -reach.
    std::vector<int> ink(static_cast<size_t>(height + 2 * reach));
    for (int y = 0; y < height; ++y) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (std::abs(greyOf(line, x, rgb) - paper.grey) > paperTolerance)
                ++ink[size_t(y - shift[size_t(x)] + reach)];
    }
    const int allowance = std::max(2, width / paperRowShare);
    std::vector<Run> lines;
    for (int row = 0; row < int(ink.size());) {
        if (ink[size_t(row)] <= allowance) {
            ++row;
            continue;
        }
        Run run{row, row};
        while (run.to < int(ink.size()) && ink[size_t(run.to)] > allowance)
            ++run.to;
        // A row or two of ink is a speck or a rule's edge, not a line of text.
        if (run.length() >= 3)
            lines.push_back(run);
        row = run.to;
    }
    if (int(lines.size()) < 2 * minimumLines)
        return {};
    std::vector<int> lengths;
    for (const Run &run : lines)
        lengths.push_back(run.length());
    std::nth_element(lengths.begin(), lengths.begin() + qsizetype(lengths.size() / 2), lengths.end());
    const int lineHeight = lengths[lengths.size() / 2];
    // Most of the ink in lines of text, each as tall as letters are: text set sideways, read
    // across, gives thin runs of little ink with much of it between them.
    double inkInLines = 0;
    for (const Run &run : lines)
        for (int row = run.from; row < run.to; ++row)
            inkInLines += ink[size_t(row)];
    const double allInk = std::accumulate(ink.begin(), ink.end(), 0.0);
    if (lineHeight > tallestLine || lineHeight < shortestLine || inkInLines < inkInLinesShare * allInk)
        return {};
    parts = std::min(parts, int(lines.size()) / minimumLines);
    const int narrowestGap = std::max(3, lineHeight / 10);
    const LineShapes shapes = shapesOf(pixels, rgb, paper.grey, shift, reach, lines, lineHeight);
    if (shapes.gapsThroughAll >= 3)
        return {};
    const std::vector<bool> &spread = shapes.spread;

    // Where a cut may go: the middle of the paper between two lines, with the ink above it.
    struct Candidate {
        int row = 0;
        int linesAbove = 0;
        double inkAbove = 0;
    };
    std::vector<Candidate> candidates;
    double inkSoFar = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        for (int row = lines[i].from; row < lines[i].to; ++row)
            inkSoFar += ink[size_t(row)];
        // The longest stretch of rows of paper between them: a speck too small to be a line
        // may lie in the gap.
        int clearFrom = lines[i].to;
        int clearLength = 0;
        for (int row = lines[i].to, from = row; row <= lines[i + 1].from; ++row) {
            if (row == lines[i + 1].from || ink[size_t(row)] > allowance) {
                if (row - from > clearLength) {
                    clearFrom = from;
                    clearLength = row - from;
                }
                from = row + 1;
            }
        }
        // Beside a column of text, another goes on across the cut: read in bands, their lines
        // would come out interleaved.
        if (clearLength >= narrowestGap && !spread[i] && !spread[i + 1])
            candidates.push_back({clearFrom + clearLength / 2, int(i) + 1, inkSoFar});
    }
    for (int row = lines.back().from; row < lines.back().to; ++row)
        inkSoFar += ink[size_t(row)];

    std::vector<int> cuts; // rows along the slant, from -reach
    int linesTaken = 0;
    size_t next = 0;
    for (int part = 1; part < parts; ++part) {
        const double target = inkSoFar * part / parts;
        std::optional<size_t> best;
        for (size_t i = next; i < candidates.size(); ++i) {
            const Candidate &c = candidates[i];
            if (c.linesAbove - linesTaken < minimumLines || int(lines.size()) - c.linesAbove < minimumLines)
                continue;
            if (!best || std::abs(c.inkAbove - target) < std::abs(candidates[*best].inkAbove - target))
                best = i;
        }
        if (!best)
            break;
        cuts.push_back(candidates[*best].row - reach);
        linesTaken = candidates[*best].linesAbove;
        next = *best + 1;
    }
    if (cuts.empty())
        return {};

    // Each band with a margin of paper as deep as half a line, so that the recogniser sees its
    // first and last lines clear of the edge.
    const int margin = std::clamp(lineHeight / 2, 8, 64);
    const int bytesPerPixel = rgb ? 3 : 1;
    QList<Band> bands;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const int from = i == 0 ? std::numeric_limits<int>::min() / 2 : cuts[i - 1];
        const int to = i == cuts.size() ? std::numeric_limits<int>::max() / 2 : cuts[i];
        const int top = std::max(0, i == 0 ? 0 : from + *lowest);
        const int bottom = std::min(height - 1, i == cuts.size() ? height - 1 : to - 1 + *highest);
        QImage band(width, bottom - top + 1 + 2 * margin, pixels.format());
        if (band.isNull())
            return {};
        for (int y = 0; y < band.height(); ++y) {
            uchar *out = band.scanLine(y);
            if (rgb) {
                for (int x = 0; x < width; ++x)
                    std::memcpy(out + 3 * x, paper.colour.data(), 3);
            } else {
                std::memset(out, paper.grey, size_t(width));
            }
        }
        for (int y = top; y <= bottom; ++y) {
            const uchar *in = pixels.constScanLine(y);
            uchar *out = band.scanLine(y - top + margin);
            for (int x = 0; x < width; ++x) {
                const int row = y - shift[size_t(x)];
                if (row >= from && row < to)
                    std::memcpy(out + bytesPerPixel * x, in + bytesPerPixel * x, size_t(bytesPerPixel));
            }
        }
        bands.append({band, QPoint(0, top - margin)});
    }
    return bands;
}

} // namespace quendral
