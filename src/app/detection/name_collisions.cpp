/*
 * Finds exempt names that also turn up in a civilian context on a document's pages, words the
 * warning about them, and picks out the page words that belong to such a name. The scan runs in
 * small steps through a cheap pass for labels, a search per name, and, only if something was
 * found, a second pass for role words that adds further pages to the names already found. The
 * passes share one cursor and one list of line flags indexed like the pages, so their order
 * matters. The two index functions at the end work on words instead of lines and don't depend on
 * the scan.
 */
#include "detection/name_collisions.h"

#include "detection/ecma_text.h"
#include "detection/name_words.h"
#include "detection/ocr_page.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace quendral {

// Callers of this list see only what is named here, so a new pattern has to be added here as well.
QList<QRegularExpression> CollisionPatterns::all() const
{
    return {civilianLabelPattern, customerRosterPattern, civilianRolePattern, staffRolePattern};
}

const CollisionPatterns &collisionPatterns()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const CollisionPatterns patterns = [] {
        const EcmaFlags caseless = EcmaFlag::caseInsensitive;
        CollisionPatterns p;
        // The colon is required: "Suspect: J. Doe" matches, "the suspect left" does not.
        p.civilianLabelPattern = ecmaRegex(
            uR"((?:Subject|Arrestee|Suspect|Customer|Applicant|Co-?Applicant|Borrower|Co-?Borrower|Account\s*Holder|Joint\s*Account|Cardholder|Client|Consumer|Debtor|Complainant|Claimant|Patient|Insured|Beneficiary|Respondent)\s*:)"_s,
            caseless);
        p.customerRosterPattern = ecmaRegex(
            uR"((?:Customer|Client|Applicant|Borrower|Consumer|Debtor)\s+(?:Roster|Directory|List|Schedule|Index|Register|Roll))"_s,
            caseless);
        // No colon is needed here, but whole words are: "customer" matches, "customers" does not.
        // This looser test only adds pages to a name that a label or roster has already brought
        // up.
        p.civilianRolePattern = ecmaRegex(
            uR"(\b(?:customer|client|applicant|borrower|consumer|debtor|claimant|complainant|respondent|signatory|signer|account\s*holder|cardholder|insured|beneficiary|mortgagor|grantor|petitioner)\b)"_s,
            caseless);
        p.staffRolePattern = ecmaRegex(
            uR"(\b(?:File\s+Prepared|Prepared\s+By|Approved\s+By|Compiled\s+By|Verified\s+By|Reviewed\s+By|Processed\s+By|Clerk|Teller|Manager|Director|Underwriter|Staff|Employee|Personnel|Physician|Provider|Coordinator|Nurse\s+Practitioner|Not\s+Subject)\b)"_s,
            caseless);
        return p;
    }();
    return patterns;
}

namespace {

// Gives one entry per line in line order, so flags and lines share an index. Without roles the two
// costlier role searches are skipped.
CollisionScan::LineFlagsList flagLines(const QList<OcrElement> &lines, bool roles)
{
    const CollisionPatterns &p = collisionPatterns();
    CollisionScan::LineFlagsList page;
    page.reserve(lines.size());
    for (const OcrElement &line : lines) {
        CollisionScan::LineFlags f;
        f.civilianLabel = hasHit(p.civilianLabelPattern, line.text);
        if (roles) {
            f.civilianRole = hasHit(p.civilianRolePattern, line.text);
            f.staffRole = hasHit(p.staffRolePattern, line.text);
        }
        page.append(f);
    }
    return page;
}

bool startsRoster(const QList<OcrElement> &lines)
{
    const CollisionPatterns &p = collisionPatterns();
    // Only the top five lines count as a heading. The minimum keeps the end iterator in range on
    // shorter pages, and an empty page gives false.
    const qsizetype head = std::min<qsizetype>(5, lines.size());
    return std::any_of(lines.cbegin(), lines.cbegin() + head,
                       [&p](const OcrElement &line) { return hasHit(p.customerRosterPattern, line.text); });
}

} // namespace

CollisionScan::CollisionScan(QStringList exemptNames, QList<QList<OcrElement>> pageLines)
    : m_names(std::move(exemptNames)), m_pageLines(std::move(pageLines))
{
    // The steps read the item at the cursor before checking any size, so an empty list must never
    // reach them.
    if (m_names.isEmpty() || m_pageLines.isEmpty())
        m_stage = Stage::done;
}

// Handles one page or one name per call and returns whether work is left. With 2 pages and 3
// names, one of them found, that is 2 + 3 + 2 + 1 = 8 calls, the eighth returning false.
bool CollisionScan::step()
{
    switch (m_stage) {
    case Stage::labels:
        m_flags.append(flagLines(m_pageLines.at(m_next), false));
        m_rosterPages.append(startsRoster(m_pageLines.at(m_next)));
        advance(m_pageLines.size(), Stage::names);
        break;
    case Stage::names:
        findCivilianPages(m_names.at(m_next));
        if (advance(m_names.size(), Stage::roles) && m_found.isEmpty())
            m_stage = Stage::done;
        if (m_stage == Stage::roles) {
            // The next pass appends one entry per page again. Left in place, the old flags would
            // keep the low indexes and widening would read lines without role flags.
            m_flags.clear();
            // A copy, because widening adds to the found pages while the cursor walks these names.
            m_widened = m_found.names();
        }
        break;
    case Stage::roles:
        m_flags.append(flagLines(m_pageLines.at(m_next), true));
        advance(m_pageLines.size(), Stage::widening);
        break;
    case Stage::widening:
        widen(m_widened.at(m_next));
        advance(m_widened.size(), Stage::done);
        break;
    case Stage::done:
        break;
    }
    return m_stage != Stage::done;
}

// Moves the shared cursor, and returns true only when the list is used up and the stage has
// changed. The cursor goes back to zero then, since the next stage walks a different list.
bool CollisionScan::advance(qsizetype count, Stage then)
{
    if (++m_next < count)
        return false;
    m_next = 0;
    m_stage = then;
    return true;
}

void CollisionScan::findCivilianPages(const QString &name)
{
    for (qsizetype page = 0; page < m_pageLines.size(); ++page) {
        const QList<OcrElement> &lines = m_pageLines[page];
        const LineFlagsList &flags = m_flags[page];
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (flags[k].civilianLabel && lines[k].text.contains(name))
                m_found.add(name, int(page));
        }
        for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
            if (flags[k].civilianLabel && lines[k + 1].text.contains(name))
                m_found.add(name, int(page));
        }
        // The roster heading is a fallback. It counts only while the name has no page yet, whether
        // from this page or an earlier one.
        if (m_found.contains(name) || !m_rosterPages[page])
            continue;
        const bool onPage = std::any_of(lines.cbegin(), lines.cend(),
                                        [&name](const OcrElement &line) { return line.text.contains(name); });
        if (onPage)
            m_found.add(name, int(page));
    }
}

// A role word on the name's line, or on the line above it, widens a collision to that page.
void CollisionScan::widen(const QString &name)
{
    for (qsizetype page = 0; page < m_pageLines.size(); ++page) {
        if (m_found.containsPage(name, int(page)))
            continue;
        const QList<OcrElement> &lines = m_pageLines[page];
        const LineFlagsList &flags = m_flags[page];
        for (qsizetype k = 0; k < lines.size(); ++k) {
            // Lines with a staff role are passed over and the search goes on below them.
            if (!lines[k].text.contains(name) || flags[k].staffRole)
                continue;
            if (flags[k].civilianRole) {
                m_found.add(name, int(page));
                qCDebug(lcDetection).noquote()
                    << u"Collision widening: page %1, line %2 (civilian context on same line)"_s.arg(page).arg(k);
            } else if (k > 0 && flags[k - 1].civilianRole) {
                m_found.add(name, int(page));
                qCDebug(lcDetection).noquote()
                    << u"Collision widening: page %1, line %2 (civilian label on preceding line)"_s.arg(page).arg(k);
            }
            // The first line that holds the name without a staff role settles the page, even if it
            // added nothing. Later mentions are not looked at.
            break;
        }
    }
}

CollisionPages detectCollisions(const QStringList &exemptNames, const QList<QList<OcrElement>> &pageLines)
{
    CollisionScan scan(exemptNames, pageLines);
    while (scan.step()) {
    }
    return scan.found();
}

std::optional<QString> collisionWarningText(const CollisionPages &collisions)
{
    if (collisions.isEmpty())
        return std::nullopt;
    QString text = u"-- Name collision detected --\n"_s;
    for (const QString &name : collisions.names()) {
        QList<int> pages = collisions.pages(name);
        std::sort(pages.begin(), pages.end());
        QStringList shown;
        for (int page : std::as_const(pages))
            shown.append(QString::number(page + 1));
        text += u"\""_s + name
                + u"\" appears as both a sworn officer and a civilian (suspect/arrestee) in this document.\n"_s;
        text += u"Civilian context found on page(s): "_s + shown.join(u", "_s) + u".\n"_s;
        text += u"\n"_s;
        text += u"To redact the civilian's occurrences, type:\n"_s;
        text += u"  \"Redact "_s + name + u"\"\n"_s;
    }
    return ecmaTrimmedEnd(QStringView(text)).toString();
}

QList<int> collisionWordIndexes(const QStringList &cleaned, const QSet<QString> &nameWords)
{
    QList<int> taken;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        if (!cleaned[i].isEmpty() && nameWords.contains(cleaned[i]))
            taken.append(int(i));
    }
    return taken;
}

QList<int> collisionResolutionIndexes(const QList<OcrElement> &words, const QSet<QString> &nameWords)
{
    const QStringList cleaned = cleanedWords(words);
    QList<int> taken;
    for (qsizetype j = 0; j < words.size(); ++j) {
        // Words under three characters are left out, as short pieces of a name match too much else
        // on a page.
        if (cleaned[j].size() < 3 || !nameWords.contains(cleaned[j]))
            continue;
        const PageRect &r = words.at(j).rect;
        const double centre = (r.top + r.bottom) / 2;
        const double height = r.bottom - r.top;
        bool officerRow = false;
        for (qsizetype k = 0; k < words.size() && !officerRow; ++k) {
            if (k == j)
                continue;
            const PageRect &o = words.at(k).rect;
            // Two words share a row when their centres lie no further apart than this word's
            // height. For a word from 100 to 120 the centre is 110, so a centre at 128 is on its
            // row and one at 131 is not. Horizontal distance plays no part.
            if (std::abs((o.top + o.bottom) / 2 - centre) > height)
                continue;
            // The raw text is searched for "badge", so a word with a number attached, such as
            // "Badge#12", also marks the row as an officer's.
            officerRow = officerTitleWords().contains(cleaned[k]) || words.at(k).text.toLower().contains(u"badge"_s);
        }
        if (!officerRow)
            taken.append(int(j));
    }
    return taken;
}

} // namespace quendral
