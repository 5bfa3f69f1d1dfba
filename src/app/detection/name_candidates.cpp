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

// Two words further apart than this many word heights stand in two columns of a form.
constexpr double kColumnGap = 2.0;

// The text up to the blank before its last word; blanks at its end are dropped.
QString withoutLastWord(const QString &text)
{
    const QStringView kept = ecmaTrimmedEnd(QStringView(text));
    qsizetype cut = kept.size();
    while (cut > 0 && !isEcmaWhiteSpace(kept.at(cut - 1).unicode()))
        --cut;
    return ecmaTrimmedEnd(kept.first(cut)).toString();
}

QString bareLower(const QString &word)
{
    QString lower = word.toLower();
    while (!lower.isEmpty() && !lower.back().isLetter())
        lower.chop(1);
    return lower;
}

// Words that open an address line before a name ("To Mary Jones:").
bool isAddressOpener(const QString &lower)
{
    return lower == QLatin1String("to") || lower == QLatin1String("cc") || lower == QLatin1String("re");
}

// Words that may stand before a name on its line without being text of their own.
bool isLeadIn(const QString &word)
{
    const QString lower = bareLower(word);
    return lower.isEmpty() || isTitleOrSalutation(lower) || isAddressOpener(lower) || _roleTitleWords().contains(lower)
           || _personLabelWords().contains(lower) || _nameFieldLabels().contains(lower)
           || _nameFieldLabelWords().contains(lower);
}

// The words of a run past the salutations, titles and openers that lead it.
qsizetype nameWordCount(const QString &text)
{
    QStringList words = ecmaSplitOnWhiteSpace(ecmaTrimmed(text));
    words.removeAll(QString());
    qsizetype lead = 0;
    while (lead < words.size()) {
        const QString lower = bareLower(words.at(lead));
        if (!isTitleOrSalutation(lower) && !isAddressOpener(lower))
            break;
        ++lead;
    }
    return words.size() - lead;
}

// Whether text[start, end) is all its line (or column) holds but a label or lead-in words
// before it and punctuation after it.
bool standsOnItsOwn(const QString &text, qsizetype start, qsizetype end)
{
    const QStringView after = QStringView(text).sliced(end);
    if (std::any_of(after.begin(), after.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return false;
    QStringView before = QStringView(text).first(start);
    if (const qsizetype colon = before.lastIndexOf(u':'); colon >= 0)
        before = before.sliced(colon + 1);
    const QStringList words = ecmaSplitOnWhiteSpace(before);
    return std::all_of(words.cbegin(), words.cend(), isLeadIn);
}

// A piece of a line between column gaps.
struct LineSegment {
    QString text;
    bool startsLine = true;
    bool endsLine = true;
};

// Each line cut where two of its words stand a column apart ("Alejandro Rosalez" and "Carlos
// Salazar" side by side); a line without words or spans stays whole.
QList<LineSegment> segmentsOf(const QList<OcrElement> &lines, const QList<OcrElement> &words)
{
    const OcrPage ocr(words, lines);
    QList<LineSegment> segments;
    for (qsizetype k = 0; k < ocr.lines().size(); ++k) {
        const QString &text = ocr.lines().at(k).text;
        const QList<int> ofLine = ocr.wordsOfLine(int(k));
        QList<qsizetype> cuts;
        for (qsizetype i = 1; i < ofLine.size(); ++i) {
            const OcrElement &previous = ocr.words().at(ofLine.at(i - 1));
            const OcrElement &word = ocr.words().at(ofLine.at(i));
            if (!hasSpan(previous) || !hasSpan(word) || *word.charStart <= (cuts.isEmpty() ? 0 : cuts.back()))
                continue;
            const double height = std::max(previous.rect.height(), word.rect.height());
            if (height > 0 && word.rect.left - previous.rect.right > kColumnGap * height)
                cuts.append(*word.charStart);
        }
        qsizetype from = 0;
        for (qsizetype cut : std::as_const(cuts)) {
            segments.append(LineSegment{text.sliced(from, cut - from), from == 0, false});
            from = cut;
        }
        segments.append(LineSegment{text.sliced(from), from == 0, true});
    }
    return segments;
}

} // namespace

QList<QRegularExpression> NameCandidatePatterns::all() const
{
    return {capitalised, allCapitals, lineEndFirstName, lineStartLastName, twoCapitalisedWords, fieldValue};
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
        // A name field's label, a parenthesis of its own and one word: "Last Name: DOE".
        p.fieldValue = ecmaRegex(
            uR"(^\s*(?:\d{1,2}[a-z]?[.)]?\s+)?([A-Za-z]+(?:\s+[A-Za-z]+)?)\s*(?:\([^)]*\))?\s*:?\s*(\p{Lu}[\p{L}'\u2018\u2019-]+)[.,;]?\s*$)"_s);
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
    addPatternCandidates(lines, {}, exemptLowerNames, candidates);
}

void addPatternCandidates(const QList<OcrElement> &lines, const QList<OcrElement> &words,
                          const QSet<QString> &exemptLowerNames, OrderedTextSet &candidates)
{
    const NameCandidatePatterns &p = nameCandidatePatterns();
    // `judged` is what the filter weighs, text[start, start + found.size()) what goes in.
    const auto offer = [&](const QString &found, const QString &judged, const QString &text, qsizetype start) {
        const bool vouched = judged != found; // weighed with the title or label before it
        const QString compared = lowerNameForm(ecmaTrimmed(found));
        if (exemptLowerNames.contains(compared) || _isOcrFuzzyExempt(compared, exemptLowerNames)
            || candidates.contains(found))
            return;
        if (!isLikelyPersonName(judged))
            return;
        // In running text a name reads given name first, or stands after a title; debris with a
        // given name in it does not ("Oop Max"). Alone on its line or in its column, "Kowalski
        // Robert" is a name.
        if (!vouched && !givenNameLeads(found) && !standsOnItsOwn(text, start, start + found.size()))
            return;
        candidates.insert(found);
    };
    const auto consider = [&](const QRegularExpressionMatch &m, const QString &text) {
        qsizetype start = m.capturedStart(0);
        QString found = m.captured(0);
        // A word ending in ":" is a field label ("Robert Chen Phone:"), not part of the name,
        // unless the name would be cut to one word: "ROBERT CHEN:" opens a speaker's lines,
        // "Dear Mary Jones:" a letter.
        if (m.capturedEnd(0) < text.size() && text.at(m.capturedEnd(0)) == u':') {
            if (QString rest = withoutLastWord(found); nameWordCount(rest) >= 2)
                found = std::move(rest);
        }
        const qsizetype end = start + found.size();
        // "To" opening an address is no word of the name.
        if (const QStringList words = ecmaSplitOnWhiteSpace(ecmaTrimmed(found));
            words.size() >= 3 && isAddressOpener(words.first().toLower())) {
            const qsizetype after = found.indexOf(words.first()) + words.first().size();
            found = ecmaTrimmed(QStringView(found).sliced(after)).toString();
            start = end - found.size();
        }
        QString judged = found;
        // A card's "LN"/"FN" labels only at the head of their line or column; in running text
        // the letters vouch for nothing.
        if (const QStringList words = ecmaSplitOnWhiteSpace(ecmaTrimmed(found));
            words.size() >= 2 && isCardNameLabel(words.at(0), words.at(1))
            && !ecmaTrimmed(QStringView(text).first(start)).isEmpty()) {
            const qsizetype after = found.indexOf(words.first()) + words.first().size();
            found = ecmaTrimmed(QStringView(found).sliced(after)).toString();
            start = end - found.size();
            judged = found;
        }
        if (QString rest = nameAfterLeadingRoles(found); !rest.isEmpty()) {
            // A lone word is weighed with the title or label before it ("Mayor Daley",
            // "Given Names HAPPY"); only the name goes in.
            if (ecmaSplitOnWhiteSpace(rest).size() > 1)
                judged = rest;
            found = std::move(rest);
            start = end - found.size();
        }
        offer(found, judged, text, start);
    };
    const QList<LineSegment> segments = segmentsOf(lines, words);
    for (qsizetype k = 0; k < segments.size(); ++k) {
        const QString &line = segments[k].text;
        if (ecmaTrimmed(QStringView(line)).isEmpty())
            continue;
        QString text = line;
        const QStringView end = ecmaTrimmedEnd(QStringView(line));
        if (end.endsWith(u'-') && segments[k].endsLine && k + 1 < segments.size()) {
            // A name hyphenated across a line break: "Mary Smith-" above "Jones said".
            const QStringView next = ecmaTrimmedStart(QStringView(segments[k + 1].text));
            if (!next.isEmpty() && next.first(1) == next.first(1).toString().toUpper())
                text = end.toString() + next.toString();
        }
        const auto considerHit = [&](const QRegularExpressionMatch &m) { consider(m, text); };
        forEachHit(p.capitalised, text, considerHit);
        forEachHit(p.allCapitals, text, considerHit);
        // A name field holding one word, which no run of two words finds.
        if (const QRegularExpressionMatch m = p.fieldValue.match(line);
            m.hasMatch()
            && (_nameFieldLabels().contains(m.captured(1).toLower().simplified())
                || isCardNameLabel(m.capturedView(1), m.capturedView(2))))
            offer(m.captured(2), m.captured(1) + u": "_s + m.captured(2), line, m.capturedStart(2));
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
        // After a capitalised word the given name is a surname ending a name of its own line
        // ("Grace Lee" above "Title of Employer").
        const QStringList before = ecmaSplitOnWhiteSpace(ecmaTrimmedEnd(QStringView(a).first(first.capturedStart(1))));
        if (!before.isEmpty() && !before.back().isEmpty() && before.back().at(0).isUpper()
            && before.back().back().isLetter() && !isLeadIn(before.back()))
            continue;
        const QRegularExpressionMatch last = p.lineStartLastName.match(b);
        if (!last.hasMatch() || hasHit(p.twoCapitalisedWords, ecmaTrimmed(b)) || isLeadIn(last.captured(1)))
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
