#include "page_bands.h"

#include "grey_histogram.h"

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
// And at least this many (a 4-point line at 300 dpi): text set sideways, read across, gives
// shorter runs of ink between its letters.
constexpr int shortestLine = 12;

constexpr double inkInLinesShare = 0.8;
// A page with this many spread lines one after another (columns side by side, a form's labels and
// values, a table's rows) is read whole: the recogniser finds such columns from the whole page,
// and cut off from the lines across above or below them, a band reads them in other lines (a
// label and its value apart where the page reads them as one line, or the other way round).
constexpr int spreadLinesInARow = 3;

bool hasColumns(const std::vector<bool> &spread)
{
    int inARow = 0;
    for (const bool line : spread)
        if ((inARow = line ? inARow + 1 : 0) >= spreadLinesInARow)
            return true;
    return false;
}

int greyOf(const uchar *line, int x, bool rgb)
{
    if (!rgb)
        return line[x];
    const uchar *p = line + 3 * x;
    return (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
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
    paper.grey = histogramMedian(greys, count);
    for (size_t c = 0; c < 3; ++c)
        paper.colour[c] = uchar(rgb ? histogramMedian(channels[c], count) : paper.grey);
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
    // Each sampled column's rows down along the slant, worked out once a slope rather than once
    // an ink pixel.
    std::vector<int> shift(size_t(pixels.width()));
    for (int step = -steps; step <= steps; ++step) {
        const double slope = std::tan(qDegreesToRadians(step * slantStepDegrees));
        for (int x = 0; x < pixels.width(); x += 4)
            shift[size_t(x)] = int(std::lround(slope * (x - centre)));
        std::fill(rows.begin(), rows.end(), 0);
        for (size_t i = 0; i < ink.size(); i += stride) {
            const int row = ink[i].y() - shift[size_t(ink[i].x())] + reach;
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

// The page's pixels along its slant: the ink of each slanted row, and the runs of rows that
// hold lines of text.
struct SlantedRows {
    std::vector<int> shift; // each column's rows down from the centre column's, along the slant
    int lowest = 0, highest = 0; // of shift
    int reach = 0;               // rows are indexed from -reach
    std::vector<int> ink;
    std::vector<Run> lines;
    int allowance = 0; // ink pixels a row of paper may hold
    int lineHeight = 0;

    double inkOf(const Run &run) const
    {
        double sum = 0;
        for (int row = run.from; row < run.to; ++row)
            sum += ink[size_t(row)];
        return sum;
    }
};

SlantedRows slantedRowsOf(const QImage &pixels, bool rgb, int paper, double slope)
{
    SlantedRows rows;
    const int width = pixels.width();
    const int centre = width / 2;
    rows.shift.resize(size_t(width));
    for (int x = 0; x < width; ++x)
        rows.shift[size_t(x)] = int(std::lround(slope * (x - centre)));
    const auto [lowest, highest] = std::minmax_element(rows.shift.begin(), rows.shift.end());
    rows.lowest = *lowest;
    rows.highest = *highest;
    rows.reach = std::max(std::abs(rows.lowest), std::abs(rows.highest));
    rows.ink.resize(size_t(pixels.height() + 2 * rows.reach));
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (std::abs(greyOf(line, x, rgb) - paper) > paperTolerance)
                ++rows.ink[size_t(y - rows.shift[size_t(x)] + rows.reach)];
    }
    rows.allowance = std::max(2, width / paperRowShare);
    for (int row = 0; row < int(rows.ink.size());) {
        if (rows.ink[size_t(row)] <= rows.allowance) {
            ++row;
            continue;
        }
        Run run{row, row};
        while (run.to < int(rows.ink.size()) && rows.ink[size_t(run.to)] > rows.allowance)
            ++run.to;
        // A row or two of ink is a speck or a rule's edge, not a line of text.
        if (run.length() >= 3)
            rows.lines.push_back(run);
        row = run.to;
    }
    if (rows.lines.empty())
        return rows;
    std::vector<int> lengths;
    for (const Run &run : rows.lines)
        lengths.push_back(run.length());
    std::nth_element(lengths.begin(), lengths.begin() + qsizetype(lengths.size() / 2), lengths.end());
    rows.lineHeight = lengths[lengths.size() / 2];
    return rows;
}

// Most of the ink in lines of text, each as tall as letters are: text set sideways, read
// across, gives thin runs of little ink with much of it between them.
bool holdsLinesOfText(const SlantedRows &rows)
{
    double inkInLines = 0;
    for (const Run &run : rows.lines)
        inkInLines += rows.inkOf(run);
    const double allInk = std::accumulate(rows.ink.begin(), rows.ink.end(), 0.0);
    return rows.lineHeight <= tallestLine && rows.lineHeight >= shortestLine && inkInLines >= inkInLinesShare * allInk;
}

// Where a cut may go: the middle of the paper between two lines, with the ink above it.
struct Candidate {
    int row = 0;
    int linesAbove = 0;
    double inkAbove = 0;
};

std::vector<Candidate> candidatesOf(const SlantedRows &rows, const std::vector<bool> &spread)
{
    const std::vector<Run> &lines = rows.lines;
    const int narrowestGap = std::max(3, rows.lineHeight / 10);
    std::vector<Candidate> candidates;
    double inkSoFar = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        inkSoFar += rows.inkOf(lines[i]);
        // The longest stretch of rows of paper between them: a speck too small to be a line
        // may lie in the gap.
        int clearFrom = lines[i].to;
        int clearLength = 0;
        for (int row = lines[i].to, from = row; row <= lines[i + 1].from; ++row) {
            if (row == lines[i + 1].from || rows.ink[size_t(row)] > rows.allowance) {
                if (row - from > clearLength) {
                    clearFrom = from;
                    clearLength = row - from;
                }
                from = row + 1;
            }
        }
        const int row = clearFrom + clearLength / 2;
        // Beside a column of text, another may go on across the cut: read in bands, their lines
        // would come out interleaved.
        if (clearLength >= narrowestGap && !spread[i] && !spread[i + 1])
            candidates.push_back({row, int(i) + 1, inkSoFar});
    }
    return candidates;
}

// Up to `parts` - 1 cuts that share the ink out evenly, each band holding `minimumLines` lines.
std::vector<int> cutsAmong(const std::vector<Candidate> &candidates, const SlantedRows &rows, int parts,
                           int minimumLines)
{
    double allInk = 0;
    for (const Run &run : rows.lines)
        allInk += rows.inkOf(run);
    const int lineCount = int(rows.lines.size());
    std::vector<int> cuts; // rows along the slant, from -reach
    int linesTaken = 0;
    size_t next = 0;
    for (int part = 1; part < parts; ++part) {
        const double target = allInk * part / parts;
        std::optional<size_t> best;
        for (size_t i = next; i < candidates.size(); ++i) {
            const Candidate &c = candidates[i];
            if (c.linesAbove - linesTaken < minimumLines || lineCount - c.linesAbove < minimumLines)
                continue;
            if (!best || std::abs(c.inkAbove - target) < std::abs(candidates[*best].inkAbove - target))
                best = i;
        }
        if (!best)
            break;
        cuts.push_back(candidates[*best].row - rows.reach);
        linesTaken = candidates[*best].linesAbove;
        next = *best + 1;
    }
    return cuts;
}

// Each band with a margin of paper as deep as half a line, so that the recogniser sees its
// first and last lines clear of the edge.
QList<PageBands::Band> bandsAlong(const QImage &pixels, bool rgb, const Paper &paper, const SlantedRows &rows,
                                  const std::vector<int> &cuts)
{
    const int width = pixels.width();
    const int height = pixels.height();
    const int margin = std::clamp(rows.lineHeight / 2, 8, 64);
    const int bytesPerPixel = rgb ? 3 : 1;
    QList<PageBands::Band> bands;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const int from = i == 0 ? std::numeric_limits<int>::min() / 2 : cuts[i - 1];
        const int to = i == cuts.size() ? std::numeric_limits<int>::max() / 2 : cuts[i];
        const int top = std::max(0, i == 0 ? 0 : from + rows.lowest);
        const int bottom = std::min(height - 1, i == cuts.size() ? height - 1 : to - 1 + rows.highest);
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
                const int row = y - rows.shift[size_t(x)];
                if (row >= from && row < to)
                    std::memcpy(out + bytesPerPixel * x, in + bytesPerPixel * x, size_t(bytesPerPixel));
            }
        }
        bands.append({band, QPoint(0, top - margin)});
    }
    return bands;
}

} // namespace

std::atomic<bool> PageBands::readFormsWhole{true};

QList<PageBands::Band> PageBands::cut(const QImage &pixels, int parts, int minimumLines)
{
    const bool rgb = pixels.format() == QImage::Format_RGB888;
    if (parts < 2 || pixels.isNull() || (!rgb && pixels.format() != QImage::Format_Grayscale8))
        return {};
    minimumLines = std::max(1, minimumLines);
    const Paper paper = paperOf(pixels, rgb);
    const SlantedRows rows = slantedRowsOf(pixels, rgb, paper.grey, slopeOf(pixels, rgb, paper.grey));
    if (int(rows.lines.size()) < 2 * minimumLines || !holdsLinesOfText(rows))
        return {};
    parts = std::min(parts, int(rows.lines.size()) / minimumLines);
    const LineShapes shapes = shapesOf(pixels, rgb, paper.grey, rows.shift, rows.reach, rows.lines, rows.lineHeight);
    if (shapes.gapsThroughAll >= 3 || (readFormsWhole.load() && hasColumns(shapes.spread)))
        return {};
    const std::vector<int> cuts = cutsAmong(candidatesOf(rows, shapes.spread), rows, parts, minimumLines);
    if (cuts.empty())
        return {};
    return bandsAlong(pixels, rgb, paper, rows, cuts);
}

} // namespace quendral
