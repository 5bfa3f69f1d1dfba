#pragma once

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

// A card field's value line: the line directly under label line `labelIndex`, when it holds
// text of its own and is no label itself.
struct CardFieldValue {
    CardField field = CardField::none;
    int line = -1;
};
QList<CardFieldValue> cardFieldValues(const QList<OcrElement> &lines);

} // namespace quendral
