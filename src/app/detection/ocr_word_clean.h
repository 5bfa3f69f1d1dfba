#pragma once

#include <QString>

namespace quendral {

// The forms in which OCR words are compared with each other and with what a command or the
// name model names. The engine's passes, the name passes and the text targets all use them.

// Each accented Latin letter replaced by its plain letter or letters ("ß" to "ss", "Æ" to "Ae");
// everything else kept, case included.
QString _stripAccents(const QString &text);
// An OCR word as the passes compare it: quotes at either end dropped, accents stripped, lower
// case, a possessive "'s" and every character but letters, apostrophes and hyphens removed,
// then hyphens and white space at either end trimmed.
QString _cleanOcrWord(const QString &text);

} // namespace quendral
