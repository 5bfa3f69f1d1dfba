#pragma once

#include "services/page_rect.h"

#include <QList>
#include <QString>

#include <optional>

namespace quendral {

// One recognised word or line. A value: a changed element is a new copy.
struct OcrElement {
    QString text;
    PageRect rect;
    // Words only: the index of the word's line in the same result's lines, and the word's span
    // in that line's text (UTF-16 positions, end exclusive). Absent for lines.
    std::optional<int> lineIndex;
    std::optional<int> charStart;
    std::optional<int> charEnd;
    // Radians: a black-out for this element is the unrotated rect turned by this about its
    // centre. 0 for what the host reports; the crop's text angle for stamp elements.
    double angle = 0;
    // Words only: how sure the recogniser is of the word (0 to 1), where it says.
    std::optional<double> confidence;
};

// The OCR of one image file. Every word's lineIndex names an entry of the same result's lines.
struct OcrResult {
    QString fullText;
    QList<OcrElement> words;
    QList<OcrElement> lines;
    std::optional<double> textAngle; // degrees, as the recogniser reports it
    // False when the recogniser could not tell which way up the page lies (no turn of it read
    // well): what it read may be turned text misread. A recogniser that does not say is trusted.
    bool orientationKnown = true;
};

} // namespace quendral
