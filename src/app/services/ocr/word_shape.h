#pragma once

#include <QString>

namespace quendral {

// Whether a word OCR read reads as something a page holds: a word whose letters stand in an
// order real words use (English words and given names teach the order), a number or a value
// (a date, an amount, an identifier of a few letters and digits, an e-mail address), or a word
// of forms and cards. A misreading of noise, of a card's pattern or of type too small to read
// often comes out as confident words that are none of these ("weyaet", "5b5b").
bool readsAsWordOrValue(const QString &text);

} // namespace quendral
