#pragma once

#include "detection/ocr_page.h"
#include "services/ocr/ocr_result.h"

#include <QList>
#include <QString>

#include <optional>

namespace quendral {

// An identity card prints a field's label on a line of its own and its value on the line under
// it ("SURNAME" above "HANSSON", "Prénom(s)" above "NATHALIE", "DATE OF BIRTH" above
// "12 MAR 1984"); the value is of the label's kind.
enum class CardField { none, name, birthDate };

// The field a line labels when the label is all the line holds (a number before it, a colon
// after it, and the same label in a second language after a slash allowed).
CardField cardFieldOfLabel(const QString &lineText);

// A card field's value: the line directly under a line that is its label alone, when it holds
// text of its own and is no label itself. Where labels of several columns share a line
// ("Surname    Given names", "Date of Birth / Personal No"), the words under each label in its
// column. `line` is the value's first line; `words` are positions in ocr.words().
struct CardFieldValue {
    CardField field = CardField::none;
    int line = -1;
    QList<int> words;
    QString text;
};
QList<CardFieldValue> cardFieldValues(const OcrPage &ocr);

} // namespace quendral
