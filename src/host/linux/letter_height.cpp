#include "letter_height.h"

#include "ink_mask.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quendral {

namespace {

// Strokes longer than this are rules, whatever the type's size: far longer than a small letter.
constexpr int letterRuleLength = 80;
// A mark lower than this is a speck, a dot or a comma; one more than this many times as wide as
// it is high is a rule, an underline or a picture's edge (small type runs a word's letters
// together, so a mark may be a whole word).
constexpr int lowestMark = 3;
constexpr double widestMark = 10;
// Two marks stand in a row as glyphs do: heights within this ratio, feet level, at most this
// many of the higher one's heights apart; a glyph has at least this many such neighbours.
constexpr double rowHeightRatio = 1.6;
constexpr double rowGap = 1.5;
constexpr int rowNeighbours = 2;
// Fewer marks in rows than this tell nothing of a page's type.
constexpr int fewestLetters = 12;

struct Mark {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

std::vector<Mark> marksOf(const QImage &pixels)
{
    const InkMask mask = InkMask::of(pixels, letterRuleLength);
    std::vector<Mark> marks;
    for (const QRect &box : mask.components()) {
        const Mark m{box.x(), box.y(), box.width(), box.height()};
        if (m.height >= lowestMark && m.height <= mask.height / 3 && m.width <= widestMark * m.height)
            marks.push_back(m);
    }
    return marks;
}

// Glyphs of a line stand on one baseline: of about one height, their feet level.
bool inOneRow(const Mark &a, const Mark &b)
{
    const int lower = std::min(a.height, b.height);
    const int higher = std::max(a.height, b.height);
    if (higher > rowHeightRatio * lower)
        return false;
    const int feet = std::abs((a.top + a.height) - (b.top + b.height));
    const int gap = std::max(a.left, b.left) - std::min(a.left + a.width, b.left + b.width);
    return feet <= std::max(1, lower / 6) && gap <= rowGap * higher;
}

} // namespace

double LetterHeight::of(const QImage &pixels)
{
    return of(lettersOf(pixels));
}

double LetterHeight::of(const std::vector<QRect> &letters)
{
    return medianHeight(letters, fewestLetters);
}

double LetterHeight::medianHeight(const std::vector<QRect> &letters, int fewest)
{
    if (int(letters.size()) < std::max(1, fewest))
        return 0;
    std::vector<int> heights;
    heights.reserve(letters.size());
    for (const QRect &letter : letters)
        heights.push_back(letter.height());
    const auto middle = heights.begin() + qsizetype(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

std::vector<QRect> LetterHeight::lettersOf(const QImage &pixels)
{
    if (pixels.isNull() || (pixels.format() != QImage::Format_Grayscale8 && pixels.format() != QImage::Format_RGB888))
        return {};
    std::vector<Mark> marks = marksOf(pixels);
    std::sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) { return a.left < b.left; });
    // How many marks stand in a row with each: grain and a pattern's specks rarely line up
    // with two others on one baseline, glyphs do.
    std::vector<int> beside(marks.size(), 0);
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark &a = marks[i];
        // Marks further right than the widest gap a row allows cannot stand beside this one.
        const double reach = a.left + a.width + rowGap * rowHeightRatio * a.height;
        for (size_t j = i + 1; j < marks.size() && marks[j].left <= reach; ++j) {
            if (inOneRow(a, marks[j])) {
                ++beside[i];
                ++beside[j];
            }
        }
    }
    std::vector<QRect> letters;
    for (size_t i = 0; i < marks.size(); ++i)
        if (beside[i] >= rowNeighbours)
            letters.emplace_back(marks[i].left, marks[i].top, marks[i].width, marks[i].height);
    return letters;
}

double LetterHeight::enlargement(double letters, QSize size)
{
    if (letters <= 0 || letters >= smallLetters || size.isEmpty())
        return 1;
    const double bySize = std::sqrt(largestEnlargedPixels / (double(size.width()) * size.height()));
    return std::max(1.0, std::min({bestLetters / letters, largestEnlargement, bySize}));
}

double LetterHeight::partEnlargement(double letters)
{
    if (letters <= 0 || letters >= bestLetters)
        return 1;
    return std::min(bestLetters / letters, largestEnlargement);
}

} // namespace quendral
