// A name broken over two lines: a given name ending one line and the surname starting the
// next, or a card's given name and surname in capitals on lines of their own.
#include "detection/name_candidates.h"

#include "detection/card_fields.h"
#include "detection/ecma_text.h"
#include "detection/known_first_names.h"
#include "detection/name_filter.h"
#include "detection/name_words.h"
#include "detection/ocr_page.h"

#include <algorithm>

namespace quendral {

namespace {

// A known given name ending line `a` and a surname starting line `b`, in mixed case; empty
// when the two lines do not hold one.
QString mixedCaseNameAcross(const QString &a, const QString &b)
{
    const NameCandidatePatterns &p = nameCandidatePatterns();
    const QRegularExpressionMatch first = p.lineEndFirstName.match(a);
    if (!first.hasMatch() || !knownFirstNames().contains(first.captured(1).toLower()))
        return {};
    // After a capitalised word the given name is a surname ending a name of its own line
    // ("Grace Lee" above "Title of Employer").
    const QStringList before = ecmaSplitOnWhiteSpace(ecmaTrimmedEnd(QStringView(a).first(first.capturedStart(1))));
    if (!before.isEmpty() && !before.back().isEmpty() && before.back().at(0).isUpper()
        && before.back().back().isLetter() && !isNameLeadIn(before.back()))
        return {};
    const QRegularExpressionMatch last = p.lineStartLastName.match(b);
    if (!last.hasMatch() || hasHit(p.twoCapitalisedWords, ecmaTrimmed(b)) || isNameLeadIn(last.captured(1)))
        return {};
    return first.captured(1) + u' ' + last.captured(1);
}

bool isCapitalsWord(const QString &word)
{
    return word.size() >= 2 && std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isUpper() || c == u'-'; });
}

// An identity card's given name alone on its line in capitals, its surname alone on the next
// ("IAN" above "HANSSON"); empty when the two lines do not hold one.
QString capitalsNameAcross(const QString &a, const QString &b)
{
    const QString given = ecmaTrimmed(a);
    const QString surname = ecmaTrimmed(b);
    if (!isCapitalsWord(given) || !isCapitalsWord(surname) || !knownFirstNames().contains(given.toLower())
        || isNameLeadIn(surname) || nameParticles().contains(surname.toLower())
        || cardFieldOfLabel(surname) != CardField::none)
        return {};
    return given + u' ' + surname;
}

} // namespace

void addSplitLineCandidates(const QList<OcrElement> &lines, const QSet<QString> &exemptLowerNames,
                            OrderedTextSet &candidates)
{
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
        const QString a = ecmaTrimmedEnd(QStringView(lines[k].text)).toString();
        const QString b = ecmaTrimmedStart(QStringView(lines[k + 1].text)).toString();
        if (b.isEmpty())
            continue;
        QString candidate = mixedCaseNameAcross(a, b);
        if (candidate.isEmpty())
            candidate = capitalsNameAcross(a, b);
        if (!candidate.isEmpty() && !exemptLowerNames.contains(lowerNameForm(candidate))
            && !candidates.contains(candidate) && isLikelyPersonName(candidate))
            candidates.insert(candidate);
    }
}

} // namespace quendral
