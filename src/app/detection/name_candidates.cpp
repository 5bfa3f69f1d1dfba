#include "detection/name_candidates.h"

#include "detection/ecma_text.h"
#include "detection/known_first_names.h"
#include "detection/name_filter.h"
#include "detection/name_matching.h"
#include "detection/name_words.h"
#include "detection/ocr_page.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quendral {

namespace {

// The text up to the blank before its last word; blanks at its end are dropped.
QString withoutLastWord(const QString &text)
{
    const QStringView kept = ecmaTrimmedEnd(QStringView(text));
    qsizetype cut = kept.size();
    while (cut > 0 && !isEcmaWhiteSpace(kept.at(cut - 1).unicode()))
        --cut;
    return ecmaTrimmedEnd(kept.first(cut)).toString();
}

} // namespace

QList<QRegularExpression> NameCandidatePatterns::all() const
{
    return {capitalised, allCapitals, lineEndFirstName, lineStartLastName, twoCapitalisedWords};
}

const NameCandidatePatterns &nameCandidatePatterns()
{
    static const NameCandidatePatterns patterns = [] {
        NameCandidatePatterns p;
        p.capitalised = ecmaRegex(
            uR"((?:\b|\s)(\p{Lu}[\p{L}'\u2018\u2019-]+(?:[\s-]+(?:\p{Lu}\.?\s+)?(?:(?:van|von|de|del|der|den|di|du|da|dos|la|le|el|al|bin|ibn|St)\.?\s+)*\p{Lu}[\p{L}'\u2018\u2019-]+)+))"_s);
        p.allCapitals = ecmaRegex(uR"(\b[A-Z]{2,},?\s+[A-Z]{2,}(?:\s+[A-Z]{2,})*\b)"_s);
        // Whole words only: the "Neill" of "O'Neill" is no given name.
        p.lineEndFirstName = ecmaRegex(uR"((?:^|\s)([A-Z][a-z]{2,}[a-zA-Z]*)\s*$)"_s);
        // A word ending in ":" is the next field's label ("Email:"), not a surname.
        p.lineStartLastName = ecmaRegex(uR"(^([A-Z][a-z]{2,}[a-zA-Z]*(?:-[A-Z][a-z]{2,}[a-zA-Z]*)*)(?![A-Za-z:]))"_s);
        p.twoCapitalisedWords = ecmaRegex(uR"(^\p{Lu}[\p{L}'\u2018\u2019-]+\s+\p{Lu}[\p{L}'\u2018\u2019-]+)"_s);
        return p;
    }();
    return patterns;
}

ModelNamesOutcome addModelNames(const QStringList &names, const QSet<QString> &exemptWords, OrderedTextSet &candidates)
{
    ModelNamesOutcome outcome;
    for (const QString &name : names) {
        if (!isLikelyPersonName(name, true)) {
            ++outcome.rejected;
            continue;
        }
        ++outcome.kept;
        const QStringList words = nameWordsOf(name, 3);
        if (words.size() == 1 && exemptWords.contains(words.first())) {
            ++outcome.officerParts;
            qCDebug(lcDetection).noquote() << "NER: skipped partial officer name";
            continue;
        }
        candidates.insert(name);
    }
    return outcome;
}

void addPatternCandidates(const QList<OcrElement> &lines, const QSet<QString> &exemptLowerNames,
                          OrderedTextSet &candidates)
{
    const NameCandidatePatterns &p = nameCandidatePatterns();
    const auto consider = [&](const QRegularExpressionMatch &m, const QString &text) {
        QString found = m.captured(0);
        // A word ending in ":" is a field label ("Robert Chen Phone:"), not part of the name,
        // unless the name would be cut to one word: "ROBERT CHEN:" opens a speaker's lines.
        if (m.capturedEnd(0) < text.size() && text.at(m.capturedEnd(0)) == u':') {
            if (QString rest = withoutLastWord(found); ecmaSplitOnWhiteSpace(ecmaTrimmed(rest)).size() >= 2)
                found = std::move(rest);
        }
        if (QString rest = nameAfterLeadingRoles(found); !rest.isEmpty())
            found = std::move(rest);
        const QString compared = lowerNameForm(ecmaTrimmed(found));
        if (exemptLowerNames.contains(compared) || _isOcrFuzzyExempt(compared, exemptLowerNames)
            || candidates.contains(found))
            return;
        if (isLikelyPersonName(found))
            candidates.insert(found);
    };
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString &line = lines[k].text;
        if (ecmaTrimmed(QStringView(line)).isEmpty())
            continue;
        QString text = line;
        const QStringView end = ecmaTrimmedEnd(QStringView(line));
        if (end.endsWith(u'-') && k + 1 < lines.size()) {
            // A name hyphenated across a line break: "Mary Smith-" above "Jones said".
            const QStringView next = ecmaTrimmedStart(QStringView(lines[k + 1].text));
            if (!next.isEmpty() && next.first(1) == next.first(1).toString().toUpper())
                text = end.toString() + next.toString();
        }
        const auto considerHit = [&](const QRegularExpressionMatch &m) { consider(m, text); };
        forEachHit(p.capitalised, text, considerHit);
        forEachHit(p.allCapitals, text, considerHit);
    }
}

void addSplitLineCandidates(const QList<OcrElement> &lines, const QSet<QString> &exemptLowerNames,
                            OrderedTextSet &candidates)
{
    const NameCandidatePatterns &p = nameCandidatePatterns();
    const QSet<QString> &firstNames = knownFirstNames();
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
        const QString a = ecmaTrimmedEnd(QStringView(lines[k].text)).toString();
        const QString b = ecmaTrimmedStart(QStringView(lines[k + 1].text)).toString();
        if (b.isEmpty())
            continue;
        const QRegularExpressionMatch first = p.lineEndFirstName.match(a);
        if (!first.hasMatch() || !firstNames.contains(first.captured(1).toLower()))
            continue;
        const QRegularExpressionMatch last = p.lineStartLastName.match(b);
        if (!last.hasMatch() || hasHit(p.twoCapitalisedWords, ecmaTrimmed(b)))
            continue;
        const QString candidate = first.captured(1) + u' ' + last.captured(1);
        if (!exemptLowerNames.contains(lowerNameForm(candidate)) && !candidates.contains(candidate)
            && isLikelyPersonName(candidate))
            candidates.insert(candidate);
    }
}

void removeExemptCandidates(const QStringList &exemptNames, OrderedTextSet &candidates)
{
    for (const QString &name : exemptNames)
        candidates.remove(name);
    QList<QSet<QString>> exemptWordSets;
    for (const QString &name : exemptNames) {
        const QStringList words = nameWordsOf(name, 3);
        const QSet<QString> distinct(words.cbegin(), words.cend());
        if (distinct.size() >= 2)
            exemptWordSets.append(distinct);
    }
    const QStringList current = candidates.values();
    for (const QString &candidate : current) {
        const QStringList words = nameWordsOf(candidate, 3);
        const QSet<QString> distinct(words.cbegin(), words.cend());
        const bool holdsExempt = std::any_of(exemptWordSets.cbegin(), exemptWordSets.cend(), [&](const QSet<QString> &e) {
            return std::all_of(e.cbegin(), e.cend(), [&](const QString &w) { return _ocrFuzzyContains(distinct, w); });
        });
        if (holdsExempt)
            candidates.remove(candidate);
    }
}

} // namespace quendral
