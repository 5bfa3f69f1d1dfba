/*
 * Finds letters outside the boxes of words already read and returns them as regions worth a second
 * read. Letters are joined into lines, lines into regions, and the regions are then filtered by
 * letter height, ordered by letter count and chosen within a limit on their number and enlarged
 * pixels. Each step works on the result of the one before, and nothing is kept between calls. The
 * enlargement is only reckoned here: boxes stay in the coordinates of the given pixels.
 */
#include "unread_ink.h"

#include "letter_height.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace quendral {

namespace {

// Letters of one line: of about one height, overlapping in rows by half the lower one, at most
// two of the higher one's heights apart.
bool unreadInOneLine(const QRect &a, const QRect &b)
{
    const int lower = std::min(a.height(), b.height());
    const int higher = std::max(a.height(), b.height());
    if (higher > 2 * lower)
        return false;
    // QRect's bottom is the last row inside, hence the 1: letters 10 high with tops at 0 and 5
    // share 9 - 5 + 1 = 5 rows, just enough.
    const int rows = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    const int gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
    return 2 * rows >= lower && gap <= 2 * higher;
}

int unreadRoot(std::vector<int> &parent, int i)
{
    // Each step also points i at its grandparent, which keeps later searches short.
    while (parent[size_t(i)] != i)
        i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
}

// The letters that no word's box (grown by a quarter of its height) holds the middle of.
std::vector<QRect> lettersOutside(const std::vector<QRect> &letters, const QList<QRect> &read)
{
    std::vector<QRect> grown;
    grown.reserve(size_t(read.size()));
    for (const QRect &box : read) {
        // A quarter of the height, but at least 2 pixels: a box 20 high grows by 5, one 6 high by
        // 2.
        const int grow = std::max(2, box.height() / 4);
        grown.push_back(box.adjusted(-grow, -grow, grow, grow));
    }
    std::vector<QRect> outside;
    for (const QRect &letter : letters) {
        const QPoint middle = letter.center();
        if (std::none_of(grown.cbegin(), grown.cend(), [&middle](const QRect &box) { return box.contains(middle); }))
            outside.push_back(letter);
    }
    return outside;
}

// The letters gathered into lines.
std::vector<std::vector<QRect>> unreadLines(std::vector<QRect> letters)
{
    std::sort(letters.begin(), letters.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    std::vector<int> parent(letters.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t i = 0; i < letters.size(); ++i) {
        // Sorted by left edge, the search can stop here: a partner is at most twice this letter's
        // height, and the gap at most twice the partner's, so nothing beyond four heights can
        // join.
        const int reach = letters[i].right() + 4 * letters[i].height();
        for (size_t j = i + 1; j < letters.size() && letters[j].left() <= reach; ++j)
            if (unreadInOneLine(letters[i], letters[j]))
                parent[size_t(unreadRoot(parent, int(j)))] = unreadRoot(parent, int(i));
    }
    // One slot for each letter, filled only at the roots; the empty slots fall to the size filter
    // below along with the short lines.
    std::vector<std::vector<QRect>> lines(letters.size());
    for (size_t i = 0; i < letters.size(); ++i)
        lines[size_t(unreadRoot(parent, int(i)))].push_back(letters[i]);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::vector<QRect> &line) { return int(line.size()) < UnreadInk::fewestLetters; }),
                lines.end());
    return lines;
}

// Lines one above another, no further apart than their letters are tall, as one region.
QList<UnreadInk::Region> unreadRegions(const std::vector<std::vector<QRect>> &lines)
{
    QList<UnreadInk::Region> regions;
    for (const std::vector<QRect> &line : lines) {
        const QRect box = std::accumulate(line.cbegin(), line.cend(), QRect(), [](QRect sum, const QRect &r) { return sum | r; });
        regions.append({box, LetterHeight::medianHeight(line, 1), int(line.size())});
    }
    // A merge changes a region's box and letter height, so it may now reach regions it was too far
    // from before. The search therefore starts again after each merge and ends when a full pass
    // finds none.
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype i = 0; i < regions.size() && !merged; ++i) {
            for (qsizetype j = i + 1; j < regions.size() && !merged; ++j) {
                UnreadInk::Region &a = regions[i];
                const UnreadInk::Region &b = regions[j];
                const double tall = std::max(a.letters, b.letters);
                const bool stacked = std::min(a.box.right(), b.box.right()) >= std::max(a.box.left(), b.box.left());
                const int gap = std::max(a.box.top(), b.box.top()) - std::min(a.box.bottom(), b.box.bottom());
                if (!stacked || gap > tall || std::max(a.letters, b.letters) > 1.5 * std::min(a.letters, b.letters))
                    continue;
                // The mean is weighted by letters: 10 letters of height 12 and 30 of height 8 give
                // 360 / 40 = 9. It must be taken before the count is raised.
                a.letters = (a.letters * a.count + b.letters * b.count) / (a.count + b.count);
                a.count += b.count;
                a.box |= b.box;
                regions.removeAt(j);
                merged = true;
            }
        }
    }
    return regions;
}

} // namespace

QList<UnreadInk::Region> UnreadInk::of(const QImage &pixels, const QList<QRect> &read)
{
    return of(pixels, read, LetterHeight::lettersOf(pixels));
}

QList<UnreadInk::Region> UnreadInk::of(const QImage &pixels, const QList<QRect> &read, const std::vector<QRect> &letters)
{
    QList<Region> regions = unreadRegions(unreadLines(lettersOutside(letters, read)));
    // Applied after merging, so it is the region's mean height that decides, not that of a single
    // line.
    regions.removeIf([](const Region &region) { return region.letters >= UnreadInk::tallestLetters; });
    std::sort(regions.begin(), regions.end(), [](const Region &a, const Region &b) { return a.count > b.count; });
    QList<Region> chosen;
    double pixelsTaken = 0;
    for (Region region : std::as_const(regions)) {
        const int margin = int(std::ceil(region.letters));
        // A margin of one letter height, rounded up and cut off at the page's edge: letters 7.5
        // high get 8 pixels.
        region.box = region.box.adjusted(-margin, -margin, margin, margin).intersected(pixels.rect());
        const double scale = LetterHeight::partEnlargement(region.letters);
        const double enlarged = double(region.box.width()) * region.box.height() * scale * scale;
        if (chosen.size() == mostRegions)
            break;
        // A region too large for what is left is passed over, not the end of the choice: a smaller
        // one with fewer letters may still fit.
        if (pixelsTaken + enlarged > mostPixels)
            continue;
        pixelsTaken += enlarged;
        chosen.append(region);
    }
    return chosen;
}

} // namespace quendral
