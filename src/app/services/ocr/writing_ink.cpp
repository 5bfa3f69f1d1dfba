#include "services/ocr/writing_ink.h"

#include <algorithm>
#include <numeric>

namespace quendral {

namespace {

// Sizes in heights of a line of text. A letter stands between the x-height of small print and
// the loops of large handwriting; a word written in one stroke is not wider than a few inches.
constexpr double kLowestStroke = 0.27;
constexpr double kTallestStroke = 4;
constexpr double kWidestStroke = 16;
// A line of 11 pt text, in inches, where the page's words do not tell.
constexpr double kTextLine = 0.15;
// A blob at least this thick both ways and mostly solid is a filled shape (a bar, a legend
// square, a dot of a chart), not a letter.
constexpr double kSolidThickness = 0.4;
constexpr double kSolidShare = 0.75;
// Two strokes stand in one line when they overlap by half the smaller's height, are no more
// than three times as tall as each other and lie at most this many heights apart.
constexpr double kLetterGap = 1.2;
constexpr double kHeightRatio = 3.0;
// A line of writing is at least two of its heights long, and most of its strokes are more than
// a quarter as wide as they are tall (ticks of a comb field are not).
constexpr double kShortestLine = 2.0;
constexpr double kWideStroke = 0.25;
constexpr double kWideShare = 0.5;

struct Stroke {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
    qint64 pixels = 0;
    double groundContrast = 0; // the mean contrast of the pixels in its box that are no ink
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Connected ink (8 neighbours), as a label per pixel (-1 for no ink) and one stroke per label.
std::vector<Stroke> labelStrokes(const std::vector<quint8> &ink, int width, int height, std::vector<int> &labels)
{
    labels.assign(ink.size(), -1);
    std::vector<Stroke> strokes;
    std::vector<qsizetype> stack;
    for (qsizetype start = 0; start < qsizetype(ink.size()); ++start) {
        if (!ink[start] || labels[start] >= 0)
            continue;
        const int label = int(strokes.size());
        Stroke stroke{int(start % width), int(start / width), int(start % width) + 1, int(start / width) + 1, 0};
        labels[start] = label;
        stack.push_back(start);
        while (!stack.empty()) {
            const qsizetype at = stack.back();
            stack.pop_back();
            const int x = int(at % width);
            const int y = int(at / width);
            ++stroke.pixels;
            stroke.left = std::min(stroke.left, x);
            stroke.right = std::max(stroke.right, x + 1);
            stroke.top = std::min(stroke.top, y);
            stroke.bottom = std::max(stroke.bottom, y + 1);
            for (int dy = -1; dy <= 1; ++dy) {
                const int ny = y + dy;
                if (ny < 0 || ny >= height)
                    continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    if (nx < 0 || nx >= width)
                        continue;
                    const qsizetype next = qsizetype(ny) * width + nx;
                    if (ink[next] && labels[next] < 0) {
                        labels[next] = label;
                        stack.push_back(next);
                    }
                }
            }
        }
        strokes.push_back(stroke);
    }
    return strokes;
}

// The ground around a stroke: writing stands on a clean ground, while grain and shading of a
// picture crossing the ink's threshold leave ragged marks on a ground almost as dark as they are.
void measureGround(std::vector<Stroke> &strokes, const std::vector<quint8> &ink, const std::vector<quint8> &contrast,
                   int width)
{
    for (Stroke &stroke : strokes) {
        qint64 sum = 0;
        qint64 count = 0;
        for (int y = stroke.top; y < stroke.bottom; ++y) {
            const qsizetype row = qsizetype(y) * width;
            for (int x = stroke.left; x < stroke.right; ++x) {
                if (!ink[row + x]) {
                    sum += contrast[row + x];
                    ++count;
                }
            }
        }
        stroke.groundContrast = count > 0 ? double(sum) / double(count) : 0;
    }
}

bool letterSized(const Stroke &stroke, double line, int quietGround)
{
    if (stroke.groundContrast > quietGround)
        return false;
    const int w = stroke.width();
    const int h = stroke.height();
    if (h < kLowestStroke * line || h > kTallestStroke * line || w > kWidestStroke * line)
        return false;
    const bool thick = std::min(w, h) >= kSolidThickness * line;
    return !(thick && double(stroke.pixels) > kSolidShare * double(w) * h);
}

bool sameLine(const Stroke &a, const Stroke &b)
{
    const int lower = std::min(a.height(), b.height());
    const int higher = std::max(a.height(), b.height());
    if (double(higher) > kHeightRatio * lower)
        return false;
    const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (2 * overlap < lower)
        return false;
    const int gap = std::max(a.left, b.left) - std::min(a.right, b.right);
    return gap <= kLetterGap * higher;
}

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

std::vector<quint8> writingInk(const std::vector<quint8> &ink, const std::vector<quint8> &contrast, int quietGround,
                                int width, int height, double textHeight)
{
    std::vector<quint8> writing(ink.size(), 0);
    if (width <= 0 || height <= 0 || ink.size() != std::size_t(width) * height || contrast.size() != ink.size())
        return writing;
    const double line = textHeight > 0 ? textHeight : kTextLine * std::max(width, height) / 11.0;
    std::vector<int> labels;
    std::vector<Stroke> strokes = labelStrokes(ink, width, height, labels);
    measureGround(strokes, ink, contrast, width);

    std::vector<int> letters;
    int tallest = 0;
    for (int i = 0; i < int(strokes.size()); ++i) {
        if (letterSized(strokes[i], line, quietGround)) {
            letters.push_back(i);
            tallest = std::max(tallest, strokes[i].height());
        }
    }
    std::sort(letters.begin(), letters.end(), [&](int a, int b) { return strokes[a].left < strokes[b].left; });

    std::vector<int> parent(strokes.size());
    std::iota(parent.begin(), parent.end(), 0);
    const double reach = kLetterGap * tallest;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Stroke &a = strokes[letters[i]];
        for (std::size_t j = i + 1; j < letters.size(); ++j) {
            const Stroke &b = strokes[letters[j]];
            if (b.left > a.right + reach)
                break;
            if (sameLine(a, b))
                parent[findRoot(parent, letters[j])] = findRoot(parent, letters[i]);
        }
    }

    struct Line {
        int left = 0;
        int right = 0;
        std::vector<int> heights;
        int wide = 0;
        bool writing = false;
    };
    std::vector<Line> lines(strokes.size());
    for (const int i : letters) {
        Line &line = lines[findRoot(parent, i)];
        const Stroke &s = strokes[i];
        if (line.heights.empty()) {
            line.left = s.left;
            line.right = s.right;
        }
        line.left = std::min(line.left, s.left);
        line.right = std::max(line.right, s.right);
        line.heights.push_back(s.height());
        if (s.width() > kWideStroke * s.height())
            ++line.wide;
    }
    std::vector<quint8> written(strokes.size(), 0);
    for (Line &line : lines) {
        if (line.heights.empty())
            continue;
        const auto middle = line.heights.begin() + qsizetype(line.heights.size() / 2);
        std::nth_element(line.heights.begin(), middle, line.heights.end());
        line.writing = line.right - line.left >= kShortestLine * *middle &&
                       line.wide >= kWideShare * double(line.heights.size());
    }
    for (const int i : letters)
        written[i] = lines[findRoot(parent, i)].writing ? 1 : 0;
    for (std::size_t p = 0; p < ink.size(); ++p)
        if (labels[p] >= 0 && written[labels[p]])
            writing[p] = 1;
    return writing;
}

} // namespace quendral
