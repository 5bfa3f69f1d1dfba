#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <vector>

namespace quendral {

// The lines of small letters on a page that no word read accounts for, to be read again on their
// own: fine print that the recogniser's layout analysis lost beside larger type (a footer in
// 6-pt grey type under a form of 14-pt labels).
class UnreadInk {
public:
    struct Region {
        QRect box;          // in the page's pixels, the letters' boxes with a margin of paper
        double letters = 0; // how tall its letters stand (see LetterHeight)
        int count = 0;      // how many letters it holds
    };
    // At most this many regions a page, the ones of most letters, and at most this many pixels
    // of them once enlarged: a second read costs a small part of the first.
    static constexpr int mostRegions = 6;
    static constexpr double mostPixels = 4'000'000;
    // A line of fewer letters than this is a stray mark or two, not text left unread.
    static constexpr int fewestLetters = 4;
    // Letters this tall or taller are read well where they stand: the height Tesseract reads
    // best (LetterHeight::bestLetters). Reading larger ones again disturbed the boxes of a
    // turned table's words.
    static constexpr double tallestLetters = 22;

    // The regions of `pixels` (8-bit grey or RGB, dark ink on light paper) whose letters lie
    // outside every box of `read` and stand lower than `tallestLetters`, the lines of one region
    // no further apart than their letters are tall; most letters first.
    static QList<Region> of(const QImage &pixels, const QList<QRect> &read);
    // The same from the letters LetterHeight::lettersOf found on `pixels` before.
    static QList<Region> of(const QImage &pixels, const QList<QRect> &read, const std::vector<QRect> &letters);
};

} // namespace quendral
