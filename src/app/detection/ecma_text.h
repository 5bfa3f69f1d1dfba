#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace quendral {

// ECMAScript's WhiteSpace and LineTerminator code points: exactly what the regex factory's \s
// stands for. Unlike QChar::isSpace it excludes U+0085 and includes U+FEFF, so trimming and
// splitting agree with the patterns that run on the same text.
bool isEcmaWhiteSpace(char16_t c);

// String.prototype.trim.
QStringView ecmaTrimmed(QStringView text);
QString ecmaTrimmed(const QString &text);

// String.prototype.split(/\s+/): white space at either end gives an empty first or last part,
// and an empty text gives one empty part.
QStringList ecmaSplitOnWhiteSpace(QStringView text);

} // namespace quendral
