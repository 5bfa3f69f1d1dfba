/*
 * Collects the names that stay readable by running four passes over the OCR lines, all adding to
 * one OfficerExemptions. Names after rank titles come first, because the roster pass admits a name
 * by the words they leave in exemptWords. Dispatchers come second, because the two later passes
 * turn away names that overlap one. OfficerPrescan does one page of one pass per call, and
 * scanOfficerExemptions repeats that to the end.
 */
#include "detection/officer_prescan.h"

#include "detection/ecma_text.h"
#include "detection/known_first_names.h"
#include "detection/name_words.h"
#include "detection/ocr_page.h"
#include "services/ecma_regex.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace quendral {

namespace {

// Lower-case, so a word has to be lower-cased before it is looked up here.
const QSet<QString> &rankTitleWords()
{
    static const QSet<QString> words{
        u"deputy"_s,     u"sergeant"_s, u"detective"_s, u"corporal"_s,  u"officer"_s,
        u"captain"_s,    u"lieutenant"_s, u"chief"_s,   u"commander"_s, u"inspector"_s,
        u"trooper"_s,    u"marshal"_s,  u"undersheriff"_s,
    };
    return words;
}

const QString &notSubjectPhrase()
{
    static const QString phrase = u"not subject to redaction"_s;
    return phrase;
}

void exempt(OfficerExemptions &found, const QString &name)
{
    // A name already in the set has had its words added, so they are not split again.
    if (!found.exemptNames.insert(name))
        return;
    for (const QString &word : nameWordsOf(name))
        found.exemptWords.insert(word);
}

bool overlapsDispatcher(const OfficerExemptions &found, const QString &name)
{
    // Containment is tested both ways because either text may be the longer one: the dispatcher
    // "Kim Lee" overlaps "Kim Lee Ray" and also "Kim". Case counts.
    for (const QString &dispatcher : found.dispatcherNames) {
        if (name.contains(dispatcher) || dispatcher.contains(name))
            return true;
    }
    return false;
}

QString firstPiece(const QString &name)
{
    // value(0) gives an empty text when there is no piece, where at(0) would assert.
    return ecmaSplitOnWhiteSpace(QStringView(name)).value(0);
}

} // namespace

QSet<QString> OfficerExemptions::exemptLowerNames() const
{
    QSet<QString> lower;
    for (const QString &name : exemptNames.values())
        lower.insert(lowerNameForm(name));
    return lower;
}

QList<QRegularExpression> OfficerPatterns::all() const
{
    return {rankTitle, dispatcher, rosterLine, declaredName};
}

// Compiled once, on first use, and shared by the passes after that.
const OfficerPatterns &officerPatterns()
{
    static const OfficerPatterns patterns = [] {
        OfficerPatterns p;
        // Captures a first name, an optional middle initial and a last name: "Officer: Ann B. Lee"
        // gives "Ann B. Lee". The title stays outside the group.
        p.rankTitle = ecmaRegex(
            uR"(\b(?:Deputy|Sergeant|Detective|Corporal|Officer|Captain|Lieutenant|Chief|Commander|Inspector|Trooper|Marshal)[:\s]\s*(\p{Lu}[\p{L}'\u2018\u2019-]+\s+(?:\p{Lu}\.?\s+)?\p{Lu}[\p{L}'\u2018\u2019-]+(?:-\p{Lu}[\p{L}'\u2018\u2019-]+)?))"_s);
        // The capture runs on over letters, white space, dots and hyphens until something else
        // comes: "Dispatcher: Kim Lee 42" captures "Kim Lee " with its blank, which is why
        // dispatchersOn trims it.
        p.dispatcher = ecmaRegex(uR"(\bDispatcher[:\s]\s*(\p{Lu}[\p{L}\s.-]+))"_s);
        // Anchored at both ends, so a line counts only if it holds a name and nothing else. Digits
        // are accepted within the first word, not in the last name.
        p.rosterLine = ecmaRegex(uR"(^(\p{Lu}[\p{L}0-9]+(?:\s+\p{Lu}\.?\s+|\s+)\p{Lu}[\p{L}]+(?:-\p{Lu}[\p{L}]+)?)\s*$)"_s);
        // Takes two or more capitalised words in a row. A leading "Dr." is matched outside the
        // group, so the captured name begins at the first name.
        p.declaredName = ecmaRegex(uR"((?:Dr\.?\s+)?(\p{Lu}[\p{L}'\u2018\u2019-]+(?:\s+\p{Lu}[\p{L}'\u2018\u2019-]+)+))"_s);
        return p;
    }();
    return patterns;
}

namespace {

void rankTitlesOn(const QList<OcrElement> &lines, OfficerExemptions &found)
{
    for (const OcrElement &line : lines) {
        forEachHit(officerPatterns().rankTitle, line.text, [&found](const QRegularExpressionMatch &m) {
            const QString name = m.captured(1);
            // "Deputy Chief Smith" gives "Chief Smith": a second title, not a name.
            if (!rankTitleWords().contains(firstPiece(name).toLower()))
                exempt(found, name);
        });
    }
}

void dispatchersOn(const QList<OcrElement> &lines, OfficerExemptions &found)
{
    for (const OcrElement &line : lines) {
        const QRegularExpressionMatch m = officerPatterns().dispatcher.match(line.text);
        if (m.hasMatch())
            found.dispatcherNames.insert(ecmaTrimmed(m.captured(1)));
    }
}

void rosterBlocksOn(const QList<OcrElement> &lines, OfficerExemptions &found)
{
    // Both flags start afresh on each page, so a block does not run on to the next page.
    bool inBlock = false;
    bool absolute = false;
    for (const OcrElement &line : lines) {
        const QString lower = line.text.toLower();
        // `absolute` means that names in the block need no link to a known officer. This line is
        // not skipped, so it is itself tried as a roster line; a sworn-staff heading is skipped,
        // and it returns an absolute block to the stricter rule.
        if (lower.contains(notSubjectPhrase())) {
            inBlock = true;
            absolute = true;
        } else if (lower.contains(u"sworn"_s) && lower.contains(u"staff"_s)) {
            inBlock = true;
            absolute = false;
            continue;
        }
        if (!inBlock)
            continue;
        const QString trimmed = ecmaTrimmed(line.text);
        if (trimmed.isEmpty()) {
            inBlock = false;
            continue;
        }
        const QRegularExpressionMatch m = officerPatterns().rosterLine.match(trimmed);
        // A line that is no plain name is passed over without ending the block.
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        if (found.exemptNames.contains(name) || overlapsDispatcher(found, name))
            continue;
        if (!absolute) {
            // Outside an absolute block a word of at least three characters must be known already.
            // After "Deputy Ann Smith" the roster line "Carl Smith" is admitted through "smith";
            // that adds "carl", so a later "Carl Jones" is admitted too.
            const QStringList words = nameWordsOf(name, 3);
            const bool sharesWord = std::any_of(words.cbegin(), words.cend(),
                                                [&found](const QString &w) { return found.exemptWords.contains(w); });
            if (!sharesWord)
                continue;
        }
        exempt(found, name);
    }
}

void declaredParagraphsOn(const QList<OcrElement> &lines, OfficerExemptions &found)
{
    const QSet<QString> &firstNames = knownFirstNames();
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (!lines[k].text.toLower().contains(notSubjectPhrase()))
            continue;
        QStringList block;
        // The block includes the line with the phrase. Joining with blanks lets a name that is
        // broken over two lines match as one.
        for (qsizetype j = k; j < lines.size() && !ecmaTrimmed(lines[j].text).isEmpty(); ++j)
            block.append(lines[j].text);
        forEachHit(officerPatterns().declaredName, block.join(u' '), [&](const QRegularExpressionMatch &m) {
            const QString name = m.captured(1);
            // The known first names keep other capitalised phrases in the paragraph from counting
            // as names.
            if (found.exemptNames.contains(name) || !firstNames.contains(firstPiece(name).toLower())
                || overlapsDispatcher(found, name))
                return;
            exempt(found, name);
        });
    }
}

// The four steps in their order, each over every page before the next begins: a roster name
// counts on a rank-title word from any page.
constexpr void (*kSteps[])(const QList<OcrElement> &, OfficerExemptions &) = {rankTitlesOn, dispatchersOn,
                                                                             rosterBlocksOn, declaredParagraphsOn};
// Taken from the table, so a pass added there is run without another change.
constexpr qsizetype kStepCount = std::size(kSteps);

} // namespace

OfficerPrescan::OfficerPrescan(QList<QList<OcrElement>> pageLines) : m_pageLines(std::move(pageLines)) {}

bool OfficerPrescan::step()
{
    // Also covers a document with no pages, where at(m_page) would have nothing to read.
    if (m_step >= kStepCount || m_pageLines.isEmpty())
        return false;
    kSteps[m_step](m_pageLines.at(m_page), m_found);
    // The pass moves on once its last page is done. With two pages the eighth call does the last
    // piece and already returns false.
    if (++m_page == m_pageLines.size()) {
        m_page = 0;
        ++m_step;
    }
    return m_step < kStepCount;
}

OfficerExemptions scanOfficerExemptions(const QList<QList<OcrElement>> &pageLines)
{
    // The work is done in the loop's condition, so its body is empty.
    OfficerPrescan prescan(pageLines);
    while (prescan.step()) {
    }
    return prescan.found();
}

} // namespace quendral
