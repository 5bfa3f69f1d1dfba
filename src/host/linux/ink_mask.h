#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace quendral {

// Which pixels of a page are ink: one byte per pixel, row by row, 1 for ink.
//
// Ink stands out from the local background (per 64-pixel tile, judged from the 3 x 3 tiles
// around it, so a light page, a grey scan and coloured paper each have their own) by more than
// a fixed contrast and more than the background's noise, on any channel: red and blue inks count.
// On a patterned ground (a card's guilloche, a tint) it must also reach about half the contrast
// of the darkest ink around, so the pattern is no ink.
//
// Rules are taken out: every pixel on a thin stroke of at least `ruleLength` pixels that runs
// across the page, also when the page is turned a little (a path that moves at most one row per
// column), at most a twentieth of that length thick. Glyphs that touch a table's rule or an
// underline come apart from it; a word whose glyphs a photograph's blur ran together stays ink.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;
    // 1 for the ink taken out as rules (with the tips of glyphs that touched them).
    std::vector<std::uint8_t> rule;

    // 8-bit grey or RGB pixels.
    static InkMask of(const QImage &pixels, int ruleLength);
    // The boxes of the ink's connected parts (8 neighbours). Throws std::runtime_error when
    // there is no memory for them.
    std::vector<QRect> components() const;
};

} // namespace quendral
