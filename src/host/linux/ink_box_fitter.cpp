#include "ink_box_fitter.h"

#include "ink_mask.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace quendral {

namespace {

constexpr int gridCell = 64;
// Rules are strokes longer than this many text heights, and never shorter than this.
constexpr int ruleFactorOfText = 5;
constexpr int minimumRule = 120;
// Of the word's height above its baseline (`ascent`): the widest gap between two glyphs of one
// word (tabular digits such as "1 1" in a serif face reach about a third), how far accents rise
// above the baseline and how far descenders and low marks reach below it.
constexpr double gapFactor = 0.6;
constexpr double aboveFactor = 1.8;
constexpr double belowFactor = 0.8;
// How close above or below the glyphs taken an accent, a dot or a low mark lies; rows of text
// above and below are further off.
constexpr double markFactor = 0.3;
// A mark is no wider than a dash.
constexpr double markWidthFactor = 2;
// A component crossing the baseline that is taller than this is a rule, not a glyph.
constexpr double ruleFactor = 2.5;
// Of the fitted box's height: how far above or below it a rule counts as touching the word.
constexpr int ruleReachFactor = 8;
// Of the box's height: a component taller than this is none of the word's own glyphs.
constexpr int seedFactor = 3;


} // namespace

InkBoxFitter::InkBoxFitter(const QImage &page, int textHeight)
{
    QImage pixels = page;
    if (pixels.format() != QImage::Format_Grayscale8 && pixels.format() != QImage::Format_RGB888)
        pixels = pixels.convertToFormat(pixels.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    m_width = pixels.width();
    m_height = pixels.height();
    m_textHeight = textHeight;
    if (m_width <= 0 || m_height <= 0)
        return;
    // Far longer than any stroke of the page's text, and shorter than a table's rules.
    InkMask mask = InkMask::of(pixels, std::max(minimumRule, ruleFactorOfText * textHeight));
    labelComponents(mask);
    m_rule = std::move(mask.rule);

    m_cellColumns = (m_width + gridCell - 1) / gridCell;
    m_cellRows = (m_height + gridCell - 1) / gridCell;
    m_cells.assign(size_t(m_cellColumns) * size_t(m_cellRows), {});
    for (size_t i = 0; i < m_components.size(); ++i) {
        const Box &c = m_components[i];
        for (int cy = c.top / gridCell; cy <= (c.bottom - 1) / gridCell; ++cy)
            for (int cx = c.left / gridCell; cx <= (c.right - 1) / gridCell; ++cx)
                m_cells[size_t(cy) * size_t(m_cellColumns) + size_t(cx)].push_back(int(i));
    }
}

void InkBoxFitter::labelComponents(const InkMask &mask)
{
    const std::vector<QRect> boxes = mask.components();
    m_components.reserve(boxes.size());
    for (const QRect &b : boxes) {
        // Specks are smaller than any mark of a glyph at 300 dpi: noise, dust, or a fleck split
        // off a glyph's edge.
        m_components.push_back(Box{b.x(), b.y(), b.x() + b.width(), b.y() + b.height(), b.width() <= 2 && b.height() <= 2});
    }
}

std::vector<int> InkBoxFitter::componentsIn(const Box &area) const
{
    std::vector<int> found;
    if (m_cells.empty())
        return found;
    const int firstColumn = std::clamp(area.left / gridCell, 0, m_cellColumns - 1);
    const int lastColumn = std::clamp((area.right - 1) / gridCell, 0, m_cellColumns - 1);
    const int firstRow = std::clamp(area.top / gridCell, 0, m_cellRows - 1);
    const int lastRow = std::clamp((area.bottom - 1) / gridCell, 0, m_cellRows - 1);
    for (int cy = firstRow; cy <= lastRow; ++cy)
        for (int cx = firstColumn; cx <= lastColumn; ++cx) {
            const std::vector<int> &cell = m_cells[size_t(cy) * size_t(m_cellColumns) + size_t(cx)];
            found.insert(found.end(), cell.begin(), cell.end());
        }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](int i) {
                                   const Box &c = m_components[size_t(i)];
                                   return c.right <= area.left || c.left >= area.right || c.bottom <= area.top
                                          || c.top >= area.bottom;
                               }),
                found.end());
    return found;
}

QList<QList<QRect>> InkBoxFitter::fitPage(const QList<QList<InkWord>> &lines) const
{
    // First every word's own glyphs and what continues them, then, of what the recogniser's
    // box held, all that no other word took.
    std::vector<Fit> fits;
    for (const QList<InkWord> &words : lines)
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QRect box = words[i].box.normalized();
            // The neighbours' own boxes bound the growth: a word never takes what lies in them.
            int leftLimit = INT_MIN;
            int rightLimit = INT_MAX;
            for (qsizetype j = 0; j < words.size(); ++j) {
                const QRect other = words[j].box.normalized();
                if (j == i || other.isEmpty())
                    continue;
                if (other.center().x() < box.center().x())
                    leftLimit = std::max(leftLimit, other.x() + other.width());
                else
                    rightLimit = std::min(rightLimit, other.x());
            }
            leftLimit = std::min(leftLimit, box.x());
            rightLimit = std::max(rightLimit, box.x() + box.width());
            fits.push_back(fitWord(InkWord{box, words[i].baseline}, leftLimit, rightLimit));
        }

    splitLinesAtWordGaps(lines, fits);

    constexpr int nobody = -1;
    constexpr int several = -2;
    std::vector<int> owner(m_components.size(), nobody);
    for (size_t w = 0; w < fits.size(); ++w)
        for (int c : fits[w].taken)
            owner[size_t(c)] = owner[size_t(c)] == nobody || owner[size_t(c)] == int(w) ? int(w) : several;

    QList<QList<QRect>> boxes;
    size_t w = 0;
    for (const QList<InkWord> &words : lines) {
        QList<QRect> &line = boxes.emplace_back();
        for (qsizetype i = 0; i < words.size(); ++i, ++w) {
            const Fit &fit = fits[w];
            if (!fit.found) {
                line.append(fit.box);
                continue;
            }
            const QRect given = words[i].box.normalized();
            // A split at a space moves the box's edge there: the marks of glyphs moved across are
            // the neighbour's, and those of glyphs moved in are the word's.
            const Box box{fit.leftSplit != INT_MIN ? fit.leftSplit : given.x(), given.y(),
                          fit.rightSplit != INT_MAX ? fit.rightSplit : given.x() + given.width(), given.y() + given.height()};
            QRect grown = fit.box;
            // A recogniser's box that spans several rows of a turned page holds more than the
            // word: only what lies near the word's own glyphs is its.
            const int nearTop = fit.box.top() - fit.box.height() / 2;
            const int nearBottom = fit.box.y() + fit.box.height() + fit.box.height() / 2;
            for (int c : componentsIn(box)) {
                const Box &k = m_components[size_t(c)];
                if (owner[size_t(c)] != nobody || k.speck || k.bottom <= nearTop || k.top >= nearBottom)
                    continue;
                // A glyph that lies in the box is the word's whole, whatever else is only cut.
                const double cx = (k.left + k.right) / 2.0;
                const double cy = (k.top + k.bottom) / 2.0;
                const bool whole = k.bottom - k.top <= seedFactor * given.height() && k.right - k.left <= given.width()
                                   && cx >= box.left && cx < box.right && cy >= box.top && cy < box.bottom;
                const Box part = whole ? k
                                       : Box{std::max(k.left, box.left), std::max(k.top, box.top), std::min(k.right, box.right),
                                             std::min(k.bottom, box.bottom)};
                grown |= QRect(part.left, part.top, part.right - part.left, part.bottom - part.top);
            }
            line.append(overRules(grown));
        }
    }
    return boxes;
}

void InkBoxFitter::splitLinesAtWordGaps(const QList<QList<InkWord>> &lines, std::vector<Fit> &fits) const
{
    // Neighbours on a line, left to right, share their glyphs out at the space between them.
    size_t first = 0;
    for (const QList<InkWord> &words : lines) {
        std::vector<size_t> order(size_t(words.size()));
        std::iota(order.begin(), order.end(), first);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fits[a].box.x() < fits[b].box.x(); });
        for (size_t k = 1; k < order.size(); ++k) {
            const QRect &a = words[qsizetype(order[k - 1] - first)].box;
            const QRect &b = words[qsizetype(order[k] - first)].box;
            splitAtWordGap(fits[order[k - 1]], fits[order[k]], std::max(a.height(), b.height()));
        }
        first += size_t(words.size());
    }
}

void InkBoxFitter::splitAtWordGap(Fit &left, Fit &right, int reach) const
{
    if (!left.found || !right.found || left.taken.empty() || right.taken.empty())
        return;
    std::vector<int> glyphs = left.taken;
    glyphs.insert(glyphs.end(), right.taken.begin(), right.taken.end());
    std::sort(glyphs.begin(), glyphs.end(), [&](int a, int b) { return m_components[size_t(a)].left < m_components[size_t(b)].left; });
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    // Where the two words' glyphs meet now: the gap between them, below zero where they overlap.
    const int leftEnd = left.box.x() + left.box.width();
    const int rightStart = right.box.x();
    const int middle = (leftEnd + rightStart) / 2;
    // The widest gap between columns of their ink near there.
    int widest = 0;
    int split = 0;
    int reached = INT_MIN;
    for (const int g : glyphs) {
        const Box &c = m_components[size_t(g)];
        if (c.speck)
            continue;
        if (reached != INT_MIN && c.left - reached > widest && std::abs((c.left + reached) / 2 - middle) <= reach) {
            widest = c.left - reached;
            split = (c.left + reached) / 2;
        }
        reached = std::max(reached, c.right);
    }
    // A space is clearly wider than the gap between two letters; a split already at it stays.
    const int now = std::max(0, rightStart - leftEnd);
    if (widest < 3 || 2 * widest < 3 * now + 2)
        return;
    std::vector<int> toLeft;
    std::vector<int> toRight;
    for (const int g : glyphs) {
        const Box &c = m_components[size_t(g)];
        ((c.left + c.right) / 2 < split ? toLeft : toRight).push_back(g);
    }
    if (toLeft.empty() || toRight.empty())
        return;
    const auto around = [this](const std::vector<int> &taken) {
        Box fit{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (const int g : taken) {
            const Box &c = m_components[size_t(g)];
            fit = Box{std::min(fit.left, c.left), std::min(fit.top, c.top), std::max(fit.right, c.right), std::max(fit.bottom, c.bottom)};
        }
        return QRect(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top);
    };
    left.taken = std::move(toLeft);
    right.taken = std::move(toRight);
    left.box = around(left.taken);
    right.box = around(right.taken);
    left.rightSplit = split;
    right.leftSplit = split;
}

QRect InkBoxFitter::overRules(const QRect &box) const
{
    if (m_rule.empty() || box.isEmpty())
        return box;
    // Rule removal eats into a glyph that touches the rule about as far as its stroke is wide; a
    // rule is never thicker than a few strokes.
    const int reach = std::clamp(box.height() / ruleReachFactor, 3, 8);
    const int thickest = 2 * reach;
    const int left = std::max(0, box.left());
    const int right = std::min(m_width, box.left() + box.width());
    const auto ruleAt = [&](int x, int y) { return y >= 0 && y < m_height && m_rule[size_t(y) * size_t(m_width) + size_t(x)]; };
    int top = box.top();
    int bottom = box.top() + box.height(); // exclusive
    for (int x = left; x < right; ++x) {
        for (int y = box.top() - 1; y >= box.top() - reach && y >= 0; --y) {
            if (!ruleAt(x, y))
                continue;
            int far = y;
            while (far > y - thickest && ruleAt(x, far - 1))
                --far;
            top = std::min(top, far);
            break;
        }
        for (int y = box.top() + box.height(); y < box.top() + box.height() + reach && y < m_height; ++y) {
            if (!ruleAt(x, y))
                continue;
            int far = y;
            while (far < y + thickest && ruleAt(x, far + 1))
                ++far;
            bottom = std::max(bottom, far + 1);
            break;
        }
    }
    return QRect(box.left(), top, box.width(), bottom - top);
}

InkBoxFitter::Fit InkBoxFitter::fitWord(const InkWord &word, int leftLimit, int rightLimit) const
{
    const QRect &given = word.box;
    const Fit unfitted{given, false, {}};
    if (given.isEmpty())
        return unfitted;
    const Box box{given.x(), given.y(), given.x() + given.width(), given.y() + given.height()};
    const int height = given.height();
    // A glyph the box cut off lies within about an em of its edge; three boxes' heights leave room
    // for two.
    const Box reach{std::max({0, leftLimit, box.left - 3 * height}), std::max(0, box.top - height),
                    std::min({m_width, rightLimit, box.right + 3 * height}), std::min(m_height, box.bottom + height)};
    if (reach.left >= reach.right || reach.top >= reach.bottom)
        return unfitted;
    const std::vector<int> nearby = componentsIn(reach);
    const auto intersectsBox = [&box](const Box &c) {
        return c.left < box.right && c.right > box.left && c.top < box.bottom && c.bottom > box.top;
    };

    // The baseline, y at x: the recogniser's own when it is usable, else where most of the ink in
    // the box ends below.
    double slope = 0;
    double baseX = 0;
    double baseY = 0;
    const QLineF &baseline = word.baseline;
    const bool useBaseline = !baseline.isNull() && std::abs(baseline.dx()) >= 1
                             && std::abs(baseline.dy() / baseline.dx()) <= 0.25;
    if (useBaseline) {
        slope = baseline.dy() / baseline.dx();
        baseX = baseline.x1();
        baseY = baseline.y1();
    }
    const auto baseAt = [&](double x) { return baseY + (x - baseX) * slope; };
    const auto middle = [](const Box &c) { return (c.left + c.right) / 2.0; };
    // A glyph stands on the baseline: it crosses the row of pixels just above it.
    const double crossing = 2 + height / 20.0;
    const auto crossesBaseline = [&](const Box &c) {
        const double y = baseAt(middle(c)) - crossing;
        return c.top < y && c.bottom > y;
    };

    // The word's own glyphs: what stands on its baseline inside its box. Of a box that reaches
    // over the rows around, only the row on the word's baseline.
    // A frame or a rule left whole is larger than any glyph of the word.
    const auto glyphSized = [&](const Box &c) {
        return !c.speck && c.bottom - c.top <= seedFactor * height
               && c.right - c.left <= given.width() + seedFactor * height;
    };
    std::vector<int> seeds;
    if (useBaseline)
        for (int i : nearby) {
            const Box &c = m_components[size_t(i)];
            if (glyphSized(c) && intersectsBox(c) && crossesBaseline(c))
                seeds.push_back(i);
        }
    if (seeds.empty()) {
        for (int i : nearby) {
            const Box &c = m_components[size_t(i)];
            const double cx = middle(c);
            const double cy = (c.top + c.bottom) / 2.0;
            if (glyphSized(c) && cx >= box.left && cx < box.right && cy >= box.top && cy < box.bottom)
                seeds.push_back(i);
        }
        if (seeds.empty())
            return unfitted;
        std::vector<int> bottoms;
        for (int i : seeds)
            bottoms.push_back(m_components[size_t(i)].bottom);
        std::nth_element(bottoms.begin(), bottoms.begin() + qsizetype(bottoms.size() / 2), bottoms.end());
        slope = 0;
        baseX = 0;
        baseY = bottoms[bottoms.size() / 2];
    }
    // Taken whole, a seed must be a glyph: no taller than a few of the word's glyphs, or of the
    // page's text where the word has one (the remnant of a turned rule that crosses the baseline
    // of a box spanning several rows is far taller).
    {
        std::vector<int> heights;
        for (int i : seeds)
            heights.push_back(m_components[size_t(i)].bottom - m_components[size_t(i)].top);
        std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
        const int tallest = seedFactor * std::min(height, std::max(heights[heights.size() / 2], m_textHeight));
        seeds.erase(std::remove_if(seeds.begin(), seeds.end(),
                                   [&](int i) { return m_components[size_t(i)].bottom - m_components[size_t(i)].top > tallest; }),
                    seeds.end());
        if (seeds.empty())
            return unfitted;
    }

    // The word's height above its baseline, set by its taller glyphs (capitals, digits,
    // ascenders) rather than by a stray low mark; the gaps that the word may bridge scale with it.
    std::vector<double> rises;
    for (int i : seeds) {
        const Box &c = m_components[size_t(i)];
        rises.push_back(baseAt(middle(c)) - c.top);
    }
    std::sort(rises.begin(), rises.end());
    // The upper quarter, rounded up: of two glyphs ("M.") the taller.
    const double ascent = std::max(2.0, rises[rises.size() * 3 / 4]);
    const double gap = std::max(2.0, gapFactor * ascent);
    const double markGap = std::max(2.0, markFactor * ascent);
    const double markWidth = markWidthFactor * ascent;
    const double markHeight = ascent;

    // Marks are looked for only in the band that accents and descenders stay in; what is taken
    // is taken whole, never cut to the band: a glyph cut is a glyph left partly readable.
    // Nor further above or below the recogniser's box than half its height: the box holds the
    // word's accents and descenders, and marks strung beyond it are a pattern's flecks or the
    // row above (a card's lines lie close).
    const auto withinBand = [&](const Box &c) {
        const double y = baseAt(middle(c));
        return c.top >= y - aboveFactor * ascent && c.bottom <= y + belowFactor * ascent
               && c.top >= box.top - height / 2 && c.bottom <= box.bottom + height / 2;
    };

    Box fit{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    Fit result{given, true, {}};
    std::vector<char> taken(nearby.size(), 0);
    const auto take = [&](size_t k) {
        taken[k] = 1;
        const Box &c = m_components[size_t(nearby[k])];
        result.taken.push_back(nearby[k]);
        fit = Box{std::min(fit.left, c.left), std::min(fit.top, c.top), std::max(fit.right, c.right),
                  std::max(fit.bottom, c.bottom)};
        return true;
    };
    bool grew = false;
    for (size_t k = 0; k < nearby.size(); ++k)
        if (std::find(seeds.begin(), seeds.end(), nearby[k]) != seeds.end())
            grew = take(k) || grew;
    if (!grew)
        return unfitted;

    // A component beside the word continues it when the gap to it is narrow, and narrower than
    // the gap to the neighbour's box on that side: ink between two words goes to the nearer.
    const auto continuesAcross = [&](const Box &c, double widest) {
        if (c.left >= fit.right) {
            const double ours = c.left - fit.right;
            return ours <= widest && (rightLimit == INT_MAX || ours < double(rightLimit) - c.right);
        }
        if (c.right <= fit.left) {
            const double ours = fit.left - c.right;
            return ours <= widest && (leftLimit == INT_MIN || ours < double(c.left) - leftLimit);
        }
        return true;
    };
    const auto verticalGap = [&](const Box &c) {
        return std::max({0, c.top - fit.bottom, fit.top - c.bottom});
    };
    while (grew) {
        grew = false;
        for (size_t k = 0; k < nearby.size(); ++k) {
            if (taken[k])
                continue;
            const Box &c = m_components[size_t(nearby[k])];
            bool continues = false;
            if (c.speck)
                // A fleck that a turn or a scan split off a glyph's edge.
                continues = continuesAcross(c, 2) && verticalGap(c) <= 2 && withinBand(c);
            else if (crossesBaseline(c) && c.bottom - c.top <= ruleFactor * ascent)
                continues = continuesAcross(c, gap);
            else if (c.right - c.left <= markWidth && c.bottom - c.top <= markHeight)
                // Accents, dots, dashes and quotes: close above, below or beside the glyphs taken.
                // (Rules and underlines are no marks: they are wider.)
                continues = continuesAcross(c, gap) && verticalGap(c) <= markGap && withinBand(c);
            if (continues)
                grew = take(k) || grew;
        }
    }
    result.box = QRect(fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top);
    return result;
}

} // namespace quendral
