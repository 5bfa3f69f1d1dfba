#pragma once

#include <QString>
#include <QStringList>

namespace quendral {

// ECMAScript's white space and line terminators (what \s means there, and what String's trim
// strips): unlike QString::trimmed, U+FEFF counts and U+0085 does not.
bool isEcmaWhiteSpace(QChar c);

// String.prototype.trim.
QString ecmaTrim(const QString &text);

// text.split(/\s+/): white space at either end gives an empty first or last entry, and the
// empty text gives one empty entry.
QStringList ecmaSplitWhitespace(const QString &text);

} // namespace quendral
