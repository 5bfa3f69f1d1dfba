/*
 * Trims and splits text by ECMAScript's idea of white space, with one test shared by both
 * functions.
 */
#include "services/ecma_text.h"

namespace quendral {

bool isEcmaWhiteSpace(QChar c)
{
    switch (c.unicode()) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020: case 0x00A0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

QString ecmaTrim(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEcmaWhiteSpace(text[start]))
        ++start;
    while (end > start && isEcmaWhiteSpace(text[end - 1]))
        --end;
    // For text of white space alone, start has reached end and the result is empty.
    return text.mid(start, end - start);
}

// A run of white space counts as one separator, and empty parts at the edges are kept: " a b "
// gives "", "a", "b", "". Empty text gives one empty part.
QStringList ecmaSplitWhitespace(const QString &text)
{
    QStringList parts;
    qsizetype partStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isEcmaWhiteSpace(text[i])) {
            ++i;
            continue;
        }
        parts.append(text.mid(partStart, i - partStart));
        while (i < text.size() && isEcmaWhiteSpace(text[i]))
            ++i;
        partStart = i;
    }
    parts.append(text.mid(partStart));
    return parts;
}

} // namespace quendral
