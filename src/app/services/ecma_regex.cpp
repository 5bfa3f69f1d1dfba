/*
 * Rewrites an ECMAScript pattern into PCRE2 source in one pass from left to right, then compiles
 * it. The only state carried along is whether the position is inside a character class, because
 * escapes, brackets, dots and anchors mean different things there. Constructs that mean the same
 * in both syntaxes are copied through, and faulty ones are left for PCRE2 to report when
 * ecmaRegex() compiles the result.
 */
#include "ecma_regex.h"

#include "log_categories.h"

namespace quendral {

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points, as class content.
const QString kSpaceClassBody = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
// Class content without brackets, so that it can be put into the sets built for the dot and both
// anchors.
const QString kLineTerminators = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString translateEcmaPattern(const QString &pattern, EcmaFlags flags)
{
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            if (i + 1 >= n) {
                out += c; // a trailing backslash: let PCRE2 report it
                continue;
            }
            const QChar e = pattern.at(++i);
            if (e == u'u') {
                if (i + 4 < n && isHex(pattern.at(i + 1)) && isHex(pattern.at(i + 2))
                    && isHex(pattern.at(i + 3)) && isHex(pattern.at(i + 4))) {
                    out += QStringLiteral("\\x{") + pattern.mid(i + 1, 4) + u'}';
                    i += 4;
                    continue;
                }
                if (i + 1 < n && pattern.at(i + 1) == u'{') {
                    const qsizetype close = pattern.indexOf(u'}', i + 2);
                    if (close > i + 2) {
                        out += QStringLiteral("\\x{") + pattern.mid(i + 2, close - i - 2) + u'}';
                        i = close;
                        continue;
                    }
                }
                out += QStringLiteral("u"); // identity escape, as outside Unicode mode
                continue;
            }
            if (e == u's') {
                // Inside a class only the content is added, so [\s,] stays one class.
                out += inClass ? kSpaceClassBody : u'[' + kSpaceClassBody + u']';
                continue;
            }
            if (e == u'S' && !inClass) {
                out += QStringLiteral("[^") + kSpaceClassBody + u']';
                continue;
            }
            // A \0 followed by a digit is not a lone null character and is copied through
            // unchanged.
            if (e == u'0' && (i + 1 >= n || !pattern.at(i + 1).isDigit())) {
                out += QStringLiteral("\\x{0}");
                continue;
            }
            if (e == u'/') {
                out += u'/';
                continue;
            }
            out += c;
            out += e;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            // Escaped because PCRE2 would read [: inside a class as the start of a POSIX class
            // name.
            if (c == u'[') {
                out += QStringLiteral("\\[");
                continue;
            }
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'[':
            // PCRE2 would take the ] as the first member of the class. An empty negative lookahead
            // fails at every position, as an empty class does.
            if (pattern.mid(i, 2) == QStringLiteral("[]")) {
                out += QStringLiteral("(?!)");
                ++i;
                continue;
            }
            if (pattern.mid(i, 3) == QStringLiteral("[^]")) {
                out += QStringLiteral("[\\s\\S]");
                i += 2;
                continue;
            }
            inClass = true;
            out += c;
            if (i + 1 < n && pattern.at(i + 1) == u'^') {
                out += u'^';
                ++i;
            }
            continue;
        case u'.':
            out += flags.testFlag(EcmaFlag::dotAll) ? QStringLiteral("[\\s\\S]")
                                                    : QStringLiteral("[^") + kLineTerminators + u']';
            continue;
        // A plain $ in PCRE2 also matches before a final newline; with \z the pattern a$ does not
        // match "a" followed by a newline.
        case u'$':
            out += flags.testFlag(EcmaFlag::multiline) ? QStringLiteral("(?=[") + kLineTerminators
                                                             + QStringLiteral("]|\\z)")
                                                       : QStringLiteral("\\z");
            continue;
        // Inside a class this case is not reached, so a ^ there stays a plain character.
        case u'^':
            out += flags.testFlag(EcmaFlag::multiline) ? QStringLiteral("(?:\\A|(?<=[") + kLineTerminators
                                                             + QStringLiteral("]))")
                                                       : QStringLiteral("\\A");
            continue;
        default:
            out += c;
        }
    }
    return out;
}

QRegularExpression ecmaRegex(const QString &pattern, EcmaFlags flags)
{
    // Multiline and dotAll are already written into the translated source, so only case folding is
    // passed on as an option.
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags.testFlag(EcmaFlag::caseInsensitive))
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(translateEcmaPattern(pattern, flags), options);
    if (!re.isValid())
        qCCritical(lcRegex).noquote() << "RegexFactory: invalid pattern at offset" << re.patternErrorOffset() << ":"
                                      << re.errorString();
    return re;
}

} // namespace quendral
