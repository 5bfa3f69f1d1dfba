#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

namespace quendral {

// How tall the letters of an image stand in its own pixels, judged from its ink alone (not from
// its size, which says nothing of a screenshot's or a photo's type), and how far to enlarge it so
// that the recogniser sees letters of the height it reads best.
class LetterHeight {
public:
    // Letters at least this many pixels high (the middle of x-height and cap height) are read as
    // they stand; Tesseract's layout analysis loses lines and words below it.
    static constexpr double smallLetters = 12;
    // What smaller letters are enlarged to: about 20 px x-height, 27 px capitals.
    static constexpr double bestLetters = 22;
    static constexpr double largestEnlargement = 4;
    // An enlarged image holds at most this many pixels: a 300-dpi Legal page and a little more.
    static constexpr double largestEnlargedPixels = 20'000'000;

    // The median height of the marks that stand in a row beside marks of about their own height,
    // as glyphs do: specks, rules, pictures and lone marks do not count. 0 when the image holds
    // too few such marks to tell. `pixels`: 8-bit grey or RGB, dark ink on light paper.
    static double of(const QImage &pixels);
    // The same from the boxes lettersOf found.
    static double of(const std::vector<QRect> &letters);
    // The boxes of those marks: what on the image looks like letters of a line.
    static std::vector<QRect> lettersOf(const QImage &pixels);
    // The middle of their heights; 0 for fewer than `fewest`.
    static double medianHeight(const std::vector<QRect> &letters, int fewest);
    // By how much to enlarge an image of `size` whose letters stand `letters` pixels high; 1 when
    // they are tall enough or unknown.
    static double enlargement(double letters, QSize size);
    // By how much to enlarge a part of a page whose letters stand `letters` pixels high so that
    // they stand as high as Tesseract reads best; 1 when they do already or are unknown.
    static double partEnlargement(double letters);
};

} // namespace quendral
