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
// background than `quietGround`. `textHeight` is the height of a line of its text in those pixels
// (of the words OCR read), or 0 when unknown: then the page's long side is taken as 11 inches and
// its text as 11 pt. Gives a byte per pixel: 1 where the pixel's stroke belongs to a line of
// writing.
std::vector<quint8> writingInk(const std::vector<quint8> &ink, const std::vector<quint8> &contrast, int quietGround,
                               int width, int height, double textHeight = 0);

} // namespace quendral
