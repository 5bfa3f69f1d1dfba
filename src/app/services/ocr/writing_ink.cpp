#include "services/ocr/writing_ink.h"

#include <algorithm>
#include <numeric>

namespace quendral {

namespace {

// A stroke lower than this many pixels is a speck, a dot or a comma; one taller than this share
// of the page's shorter side is a picture; a word written in one stroke is at most this many of
// its own heights wide.
constexpr int kLowestStroke = 5;
constexpr double kTallestStroke = 1.0 / 3;
constexpr double kWidestStroke = 16;
// At most this many times the height of the page's middle stroke.
constexpr double kTallerThanText = 5;
// A blob at least this thick both ways (of its height) and mostly solid is a filled shape (a
// bar, a legend square, a dot of a chart), not a letter.
constexpr double kSolidThickness = 0.4;
// A ground no darker than this share of the stroke's own contrast is a pattern under the ink,
// for a stroke at least this tall (grain makes small dark specks on a ground of any shade).
constexpr double kPatternShare = 0.35;
constexpr int kPatternStroke = 12;
// Small letters a photograph blurred stand on a ground their own soft edges make busy, yet far
// fainter than their ink (no more than this share of it), and just beyond their box (this many
// pixels out, one pixel wide) the paper is quiet again. Grain and a picture's shading stand on
// a ground as busy beyond them as within.
constexpr double kSoftEdgeShare = 0.45;
constexpr int kSurround = 2;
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
// An empty box to tick is at least this many pixels a side, at most this many times as wide as
// it is tall or as tall as it is wide, its outline inked along this share of each side.
constexpr int kTickBoxSide = 6;
constexpr double kTickBoxAspect = 1.5;
constexpr double kTickBoxSideShare = 0.85;
// A word written in one stroke inks at most this share of its box.
constexpr double kOneStrokeShare = 0.35;

struct Stroke {
    int left = 0;
    int top = 0;
    int right = 0; // exclusive
    int bottom = 0;
    qint64 pixels = 0;
    double groundContrast = 0; // the mean contrast of the pixels in its box that are no ink
    double inkContrast = 0;    // the mean contrast of its own pixels
    double surroundContrast = 0; // of the pixels that are no ink just beyond its box (see kSurround)
    bool emptyBox = false;     // the outline of a square with nothing inside: a box to tick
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

// The ground around a stroke: writing stands on a clean ground, or on a card's pattern far
// fainter than its ink, while grain and shading of a picture crossing the ink's threshold leave
// ragged marks on a ground almost as dark as they are.
void measureGround(std::vector<Stroke> &strokes, const std::vector<int> &labels, const std::vector<quint8> &ink,
                   const std::vector<quint8> &contrast, int width)
{
    const int height = int(ink.size() / std::size_t(width));
    for (std::size_t label = 0; label < strokes.size(); ++label) {
        Stroke &stroke = strokes[label];
        qint64 ground = 0;
        qint64 groundCount = 0;
        qint64 own = 0;
        qint64 ownCount = 0;
        for (int y = stroke.top; y < stroke.bottom; ++y) {
            const qsizetype row = qsizetype(y) * width;
            for (int x = stroke.left; x < stroke.right; ++x) {
                if (!ink[row + x]) {
                    ground += contrast[row + x];
                    ++groundCount;
                } else if (labels[row + x] == int(label)) {
                    own += contrast[row + x];
                    ++ownCount;
                }
            }
        }
        stroke.groundContrast = groundCount > 0 ? double(ground) / double(groundCount) : 0;
        stroke.inkContrast = ownCount > 0 ? double(own) / double(ownCount) : 0;
        // The ring kSurround pixels beyond the box, inside the page.
        qint64 surround = 0;
        qint64 surroundCount = 0;
        const auto take = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            const qsizetype at = qsizetype(y) * width + x;
            if (!ink[at]) {
                surround += contrast[at];
                ++surroundCount;
            }
        };
        const int left = stroke.left - kSurround, right = stroke.right - 1 + kSurround;
        const int top = stroke.top - kSurround, bottom = stroke.bottom - 1 + kSurround;
        for (int x = left; x <= right; ++x) {
            take(x, top);
            take(x, bottom);
        }
        for (int y = top + 1; y < bottom; ++y) {
            take(left, y);
            take(right, y);
        }
        // With nothing of the page around it, its surroundings are as busy as its box.
        stroke.surroundContrast = surroundCount > 0 ? double(surround) / double(surroundCount) : stroke.groundContrast;
    }
}

// Whether a stroke is an empty box to tick: squarish, its outline inked along most of every
// side and nothing of it in its middle. Letters as round as "O", "D" or "0" leave their corners
// or a side open; a box ticked by the stroke itself holds ink in its middle.
bool isEmptyTickBox(const Stroke &stroke, const std::vector<int> &labels, int width, int label)
{
    const int w = stroke.width();
    const int h = stroke.height();
    if (w < kTickBoxSide || h < kTickBoxSide || w > kTickBoxAspect * h || h > kTickBoxAspect * w)
        return false;
    const auto own = [&](int x, int y) { return labels[qsizetype(y) * width + x] == label; };
    // A side is inked where its outermost row (or column), or the one inside it, is ink.
    const auto sideShare = [&](bool horizontal, int at, int inward) {
        const int length = horizontal ? w : h;
        int inked = 0;
        for (int i = 0; i < length; ++i) {
            const int x = horizontal ? stroke.left + i : at;
            const int y = horizontal ? at : stroke.top + i;
            inked += own(x, y) || own(horizontal ? x : x + inward, horizontal ? y + inward : y) ? 1 : 0;
        }
        return double(inked) / length;
    };
    if (sideShare(true, stroke.top, 1) < kTickBoxSideShare || sideShare(true, stroke.bottom - 1, -1) < kTickBoxSideShare ||
        sideShare(false, stroke.left, 1) < kTickBoxSideShare || sideShare(false, stroke.right - 1, -1) < kTickBoxSideShare)
        return false;
    for (int y = stroke.top + h / 4; y < stroke.bottom - h / 4; ++y)
        for (int x = stroke.left + w / 4; x < stroke.right - w / 4; ++x)
            if (own(x, y))
                return false;
    return true;
}

bool letterSized(const Stroke &stroke, int shorterSide, int quietGround)
{
    if (stroke.emptyBox)
        return false;
    const bool onPattern = stroke.height() >= kPatternStroke && stroke.groundContrast <= kPatternShare * stroke.inkContrast;
    const bool softEdged = stroke.height() < kPatternStroke && stroke.groundContrast <= kSoftEdgeShare * stroke.inkContrast &&
                           stroke.surroundContrast <= quietGround;
    if (stroke.groundContrast > quietGround && !onPattern && !softEdged)
        return false;
    const int w = stroke.width();
    const int h = stroke.height();
    if (h < kLowestStroke || h > kTallestStroke * shorterSide || w > kWidestStroke * h)
        return false;
    const bool thick = std::min(w, h) >= kSolidThickness * h;
    return !(thick && double(stroke.pixels) > kSolidShare * double(w) * h);
}

// The page's own type, told by its strokes: a shape many times taller than most of them is a
// picture's (a hill, a face), not a letter; a signature's loops stand within it.
void dropTallerThanTheText(std::vector<int> &letters, const std::vector<Stroke> &strokes)
{
    if (letters.empty())
        return;
    std::vector<int> heights;
    heights.reserve(letters.size());
    for (const int i : letters)
        heights.push_back(strokes[i].height());
    const auto middle = heights.begin() + qsizetype(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    const double tallest = kTallerThanText * *middle;
    letters.erase(std::remove_if(letters.begin(), letters.end(), [&](int i) { return strokes[i].height() > tallest; }),
                  letters.end());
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

WritingLines writingLines(const std::vector<quint8> &ink, const std::vector<quint8> &contrast, int quietGround, int width,
                          int height)
{
    WritingLines writing;
    writing.line.assign(ink.size(), -1);
    if (width <= 0 || height <= 0 || ink.size() != std::size_t(width) * height || contrast.size() != ink.size())
        return writing;
    std::vector<int> labels;
    std::vector<Stroke> strokes = labelStrokes(ink, width, height, labels);
    measureGround(strokes, labels, ink, contrast, width);
    for (int i = 0; i < int(strokes.size()); ++i)
        strokes[size_t(i)].emptyBox = isEmptyTickBox(strokes[size_t(i)], labels, width, i);

    std::vector<int> letters;
    for (int i = 0; i < int(strokes.size()); ++i)
        if (letterSized(strokes[i], std::min(width, height), quietGround))
            letters.push_back(i);
    dropTallerThanTheText(letters, strokes);
    std::sort(letters.begin(), letters.end(), [&](int a, int b) { return strokes[a].left < strokes[b].left; });

    std::vector<int> parent(strokes.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Stroke &a = strokes[letters[i]];
        // A stroke of the same line is at most kHeightRatio times as tall as this one.
        const double reach = kLetterGap * kHeightRatio * a.height();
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
        double inkShare = 0; // of its first stroke's box
        bool writing = false;
    };
    std::vector<Line> lines(strokes.size());
    for (const int i : letters) {
        Line &line = lines[findRoot(parent, i)];
        const Stroke &s = strokes[i];
        if (line.heights.empty()) {
            line.left = s.left;
            line.right = s.right;
            line.inkShare = double(s.pixels) / (double(s.width()) * s.height());
        }
        line.left = std::min(line.left, s.left);
        line.right = std::max(line.right, s.right);
        line.heights.push_back(s.height());
        if (s.width() > kWideStroke * s.height())
            ++line.wide;
    }
    std::vector<int> lineOf(strokes.size(), -1);
    for (Line &line : lines) {
        if (line.heights.empty())
            continue;
        const auto middle = line.heights.begin() + qsizetype(line.heights.size() / 2);
        std::nth_element(line.heights.begin(), middle, line.heights.end());
        // A line of one stroke is a word written in one: a thin pen's trace, not a filled shape.
        line.writing = line.right - line.left >= kShortestLine * *middle &&
                       line.wide >= kWideShare * double(line.heights.size()) &&
                       (line.heights.size() > 1 || line.inkShare <= kOneStrokeShare);
    }
    std::vector<int> number(strokes.size(), -1);
    for (const int i : letters) {
        const int root = findRoot(parent, i);
        if (!lines[root].writing)
            continue;
        if (number[root] < 0)
            number[root] = writing.count++;
        lineOf[i] = number[root];
    }
    for (std::size_t p = 0; p < ink.size(); ++p)
        if (labels[p] >= 0)
            writing.line[p] = lineOf[labels[p]];
    return writing;
}

std::vector<quint8> writingInk(const std::vector<quint8> &ink, const std::vector<quint8> &contrast, int quietGround,
                               int width, int height)
{
    const WritingLines lines = writingLines(ink, contrast, quietGround, width, height);
    std::vector<quint8> writing(ink.size(), 0);
    for (std::size_t p = 0; p < ink.size(); ++p)
        writing[p] = lines.line[p] >= 0 ? 1 : 0;
    return writing;
}

} // namespace quendral
