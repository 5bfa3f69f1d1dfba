#pragma once

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRect>

#include <climits>
#include <cstdint>
#include <vector>

namespace quendral {

// A word as the recogniser boxed it, with the baseline it read the word on (a null line when
// it gave none).
struct InkWord {
    QRect box;
    QLineF baseline;
};

struct InkMask;

// Fits recognised word boxes to the ink of the page they were read from. A black-out is the
// word's box, and a recogniser's box can stop short of the last glyph or reach over the rows
// around the word; the fitted box takes every glyph of the word whole and, of what the
// recogniser's box held, nothing that another word owns.
// The ink (see InkMask) is labelled into connected components once per page.
class InkBoxFitter {
public:
    // 8-bit grey or RGB pixels (other formats are converted), as recognised; `textHeight` is a
    // typical word box's height on the page, which tells the strokes of glyphs from rules.
    InkBoxFitter(const QImage &page, int textHeight);

    // The boxes of the page's words, line by line in the order given. A word takes the
    // components that cross its baseline inside its box, then every component in reach that
    // continues the word: across a gap of at most a fraction of the word's height, never into
    // the box of a neighbour on the line, and above or below only as far as accents and
    // descenders go. Every component taken is taken whole. Then each word also takes what its
    // own box holds of the ink that no word took: a glyph whose middle lies in it whole, the
    // rest as far as the box goes. Last, a fitted box that ends just short of a rule reaches over
    // it where it runs along the box: the tips of tall glyphs and dots that touched the rule went
    // out with it. A word with no ink keeps its box.
    // The recogniser's boundary between two words on a line drifts by a letter or two (more so
    // when a page is read in parts): where two neighbours' glyphs meet at a letter gap while a
    // clearly wider gap, a space, lies near, their glyphs are split at the space.
    QList<QList<QRect>> fitPage(const QList<QList<InkWord>> &lines) const;

private:
    struct Box {
        int left = 0;
        int top = 0;
        int right = 0; // exclusive
        int bottom = 0; // exclusive
        bool speck = false;
    };

    struct Fit {
        QRect box;
        bool found = false; // false: no ink, the given box is kept
        std::vector<int> taken;
        // Where its glyphs were split from a neighbour's at a space: its box's edge on that side.
        int leftSplit = INT_MIN;
        int rightSplit = INT_MAX;
    };
    Fit fitWord(const InkWord &word, int leftLimit, int rightLimit) const;
    void splitLinesAtWordGaps(const QList<QList<InkWord>> &lines, std::vector<Fit> &fits) const;
    void splitAtWordGap(Fit &left, Fit &right, int reach) const;
    std::vector<int> componentsIn(const Box &area) const;
    QRect overRules(const QRect &box) const;
    void labelComponents(const InkMask &mask);

    int m_width = 0;
    int m_height = 0;
    int m_textHeight = 0;
    std::vector<Box> m_components;
    std::vector<std::uint8_t> m_rule; // InkMask::rule

    // Components by the cells of a coarse grid that they overlap, for finding them near a word.
    int m_cellColumns = 0;
    int m_cellRows = 0;
    std::vector<std::vector<int>> m_cells;
};

} // namespace quendral
