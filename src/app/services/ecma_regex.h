#pragma once

#include <QFlags>
#include <QRegularExpression>
#include <QString>

namespace quendral {

enum class EcmaFlag {
    caseInsensitive = 0x1, // i
    multiline = 0x2,       // m
    dotAll = 0x4,          // s
};
Q_DECLARE_FLAGS(EcmaFlags, EcmaFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(EcmaFlags)

// Every pattern written in ECMAScript syntax goes through here, so it means in PCRE2 what it
// meant there:
//  - \uXXXX and \u{X…} become \x{…}; \0 becomes \x{0};
//  - \s and \S cover ECMAScript's white space (no-break space, line and paragraph separators,
//    the Unicode spaces, BOM), also inside character classes (\S there stays PCRE2's);
//  - . excludes ECMAScript's four line terminators (unless dotAll);
//  - $ means the end of input (\z), or before any line terminator with multiline, and ^ with
//    multiline starts after any line terminator;
//  - [^] matches anything, [] nothing; a [ inside a class is literal;
//  - Unicode properties stay off, so \b, \w and \d are ASCII as in ECMAScript.
// An invalid pattern is logged with PCRE2's error; callers' tests assert isValid().
QRegularExpression ecmaRegex(const QString &pattern, EcmaFlags flags = {});
// The same for a pattern written as a u"" literal.
inline QRegularExpression ecmaRegex(const char16_t *pattern, EcmaFlags flags = {})
{
    return ecmaRegex(QString::fromUtf16(pattern), flags);
}

// The PCRE2 source ecmaRegex compiles (exposed for tests and diagnostics).
QString translateEcmaPattern(const QString &pattern, EcmaFlags flags = {});

} // namespace quendral
