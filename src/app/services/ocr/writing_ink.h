#pragma once

#include <QtGlobal>

#include <vector>

namespace quendral {

// Which ink of a page looks like writing, typed or by hand: strokes of text height set side by
// side in a line, the way letters and words stand. Pictures and filled shapes (ink too tall or
// too solid for a letter), plotted lines, lone marks and rows of thin ticks (the cells of a
// comb field) are not writing, so a chart, a photograph or an empty form holds none.
//
// `ink` holds one byte per pixel (non-zero: ink) of a page `width` × `height`, with its rules
// already left out, and `contrast` each pixel's distance from the page's background (0 to 255);
// a letter's ground (the pixels in its box that are no ink) is on average no further from the
// background than `quietGround`, or than a third of its own contrast (a card's pattern under
// dark print). Every stroke is judged by its own height and its neighbours',
// not by the page's size: a card's large letters are writing as much as a form's small print.
struct WritingLines {
    // Per pixel, the line of writing its stroke belongs to, or -1.
    std::vector<int> line;
    int count = 0;
};
WritingLines writingLines(const std::vector<quint8> &ink, const std::vector<quint8> &contrast, int quietGround, int width,
                          int height);
// A byte per pixel: 1 where the pixel's stroke belongs to a line of writing.
std::vector<quint8> writingInk(const std::vector<quint8> &ink, const std::vector<quint8> &contrast, int quietGround,
                               int width, int height);

} // namespace quendral
