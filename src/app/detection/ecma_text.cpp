/*
 * Tests single UTF-16 units for ECMAScript white space and builds trimming and splitting on that
 * one test, so they agree on where a word ends. The view overload of the trim finds the bounds;
 * the string overload only turns its result into a string.
 */
#include "ecma_text.h"

namespace quendral {

bool isEcmaWhiteSpace(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        return c >= u'\u2000' && c <= u'\u200A';
    }
}

QStringView ecmaTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEcmaWhiteSpace(text.at(begin).unicode()))
        ++begin;
    // Stops at begin, not at 0: in a text of nothing but white space the first loop has reached
    // the end, and the result is an empty view.
    while (end > begin && isEcmaWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString ecmaTrimmed(const QString &text)
{
    const QStringView trimmed = ecmaTrimmed(QStringView(text));
    // Equal sizes mean nothing was trimmed, so the shared string goes back without its characters
    // being copied.
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

QStringList ecmaSplitOnWhiteSpace(QStringView text)
{
    QStringList parts;
    qsizetype partStart = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!isEcmaWhiteSpace(text.at(i).unicode())) {
            ++i;
            continue;
        }
        parts.append(text.sliced(partStart, i - partStart).toString());
        while (i < n && isEcmaWhiteSpace(text.at(i).unicode()))
            ++i;
        partStart = i;
    }
    parts.append(text.sliced(partStart).toString());
    return parts;
}

} // namespace quendral
