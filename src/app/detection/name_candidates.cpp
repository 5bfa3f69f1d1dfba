#include "detection/name_candidates.h"

#include "detection/card_fields.h"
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

} // namespace

bool isNameLeadIn(const QString &word)
{
    const QString lower = bareLower(word);
    return lower.isEmpty() || isTitleOrSalutation(lower) || isAddressOpener(lower) || _roleTitleWords().contains(lower)
           || _personLabelWords().contains(lower) || _nameFieldLabels().contains(lower)
           || _nameFieldLabelWords().contains(lower);
}

namespace {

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

// Whether nothing but a label or lead-in words stands before `start` on its line (or column).
bool onlyLeadInBefore(const QString &text, qsizetype start)
{
    QStringView before = QStringView(text).first(start);
    if (const qsizetype colon = before.lastIndexOf(u':'); colon >= 0)
        before = before.sliced(colon + 1);
    const QStringList words = ecmaSplitOnWhiteSpace(before);
    return std::all_of(words.cbegin(), words.cend(), isNameLeadIn);
}

bool holdsLetterOrDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Whether text[start, end) is all its line (or column) holds but a label or lead-in words
// before it and punctuation after it.
bool standsOnItsOwn(const QString &text, qsizetype start, qsizetype end)
{
    return !holdsLetterOrDigit(QStringView(text).sliced(end)) && onlyLeadInBefore(text, start);
}

qsizetype wordCountOf(QStringView text)
{
    QStringList words = ecmaSplitOnWhiteSpace(ecmaTrimmed(text));
    words.removeAll(QString());
    return words.size();
}

// The column starts that part two pieces of two words or more each. A piece of one word is
// a value in a row of boxes ("Cage | Jamie | Harlow", "Anastasia | Hodges") and is read with
// its neighbours, or it would never make a name.
QList<qsizetype> cutsBetweenRuns(const QString &text, const QList<qsizetype> &starts)
{
    QList<qsizetype> kept;
    qsizetype from = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype cut = starts.at(i);
        const qsizetype next = i + 1 < starts.size() ? starts.at(i + 1) : text.size();
        if (wordCountOf(QStringView(text).sliced(from, cut - from)) >= 2
            && wordCountOf(QStringView(text).sliced(cut, next - cut)) >= 2) {
            kept.append(cut);
            from = cut;
        }
    }
    return kept;
}

// A piece of a line between column gaps: the line's index, and where the piece starts in it.
struct LineSegment {
    QString text;
    int line = -1;
    qsizetype from = 0;
    bool endsLine = true;
};

// Each line cut where two of its runs stand a column apart ("Alejandro Rosalez" and "Carlos
// Salazar" side by side); a line without words or spans stays whole.
QList<LineSegment> segmentsOf(const OcrPage &ocr)
{
    QList<LineSegment> segments;
    for (qsizetype k = 0; k < ocr.lines().size(); ++k) {
        const QString &text = ocr.lines().at(k).text;
        qsizetype from = 0;
        for (qsizetype cut : cutsBetweenRuns(text, ocr.columnStarts(int(k)))) {
            segments.append(LineSegment{text.sliced(from, cut - from), int(k), from, false});
            from = cut;
        }
        segments.append(LineSegment{text.sliced(from), int(k), from, true});
    }
    return segments;
}

// A run of the page's text on its way to the candidates: `found` goes in, `judged` is what the
// filter weighs (with the title or label before it), `start` is where `found` begins in the
// text of its line or column.
struct Run {
    QString found;
    QString judged;
    qsizetype start = 0;

    void keepTail(const QString &tail)
    {
        const qsizetype end = start + found.size();
        found = tail;
        start = end - found.size();
    }
};

QStringList wordsOfText(const QString &text)
{
    QStringList words = ecmaSplitOnWhiteSpace(ecmaTrimmed(text));
    words.removeAll(QString());
    return words;
}

// The text after the first `count` words of `text`, trimmed.
QString afterWords(const QString &text, qsizetype count)
{
    QStringView rest = ecmaTrimmed(QStringView(text));
    for (qsizetype i = 0; i < count; ++i) {
        qsizetype cut = 0;
        while (cut < rest.size() && !isEcmaWhiteSpace(rest.at(cut).unicode()))
            ++cut;
        rest = ecmaTrimmedStart(rest.sliced(cut));
    }
    return rest.toString();
}

// Words that open a place's name and take the next word with them ("San Pablo", "New York").
bool opensPlaceName(const QString &lower)
{
    static const QSet<QString> words{
        u"san"_s, u"santa"_s, u"santo"_s, u"são"_s, u"sao"_s, u"st"_s, u"st."_s, u"saint"_s, u"new"_s, u"los"_s,
        u"las"_s, u"el"_s, u"la"_s, u"le"_s, u"port"_s, u"fort"_s, u"mount"_s, u"north"_s, u"south"_s,
        u"east"_s, u"west"_s, u"great"_s, u"little"_s, u"upper"_s, u"lower"_s,
    };
    return words.contains(lower);
}

// How many words of a run after "City of" or "Mayor of" name the place: its first word, the
// word a prefix takes with it, and any words joined on by a particle ("San Pablo de Manta").
qsizetype placeWordCount(const QStringList &words)
{
    qsizetype count = words.isEmpty() ? 0 : 1;
    if (count < words.size() && opensPlaceName(bareLower(words.first())))
        ++count;
    while (count + 1 < words.size() && nameParticles().contains(bareLower(words.at(count))))
        count += 2;
    return std::min(count, words.size());
}

} // namespace

QList<QRegularExpression> NameCandidatePatterns::all() const
{
    return {capitalised, allCapitals, lineEndFirstName, lineStartLastName, twoCapitalisedWords,
            fieldValue,  cardLabelValue, placeOffice, closingLine};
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
        p.cardLabelValue = ecmaRegex(
            uR"(^\s*(?:\d{1,2}[a-z]?[.)]?\s+)?(\S{2,4})\s+(\p{Lu}[\p{L}'\u2018\u2019-]+)[.,;]?\s*$)"_s);
        p.placeOffice = ecmaRegex(
            uR"(\b(?:city|town|village|county|borough|municipality|province|state|district|republic|mayor|governor)\s+of\s*$)"_s,
            EcmaFlag::caseInsensitive);
        p.closingLine = ecmaRegex(
            uR"(^\s*(?:(?:very\s+)?(?:truly|sincerely|faithfully|cordially|respectfully)(?:\s+yours)?|yours\s+(?:truly|sincerely|faithfully)|(?:best\s+|kind\s+|warm\s+)?regards|best\s+wishes)\s*,?\s*$)"_s,
            EcmaFlag::caseInsensitive);
        return p;
    }();
    return patterns;
}

namespace {

// Every word of the name three letters or fewer ("Bo Xu", or "GAN Se" read in a guilloche).
bool isMadeOfShortWords(const QString &name)
{
    const QStringList words = wordsOfText(name);
    return !words.isEmpty()
           && std::all_of(words.cbegin(), words.cend(), [](const QString &w) { return bareLower(w).size() <= 3; });
}

// Whether the name's words stand on the page in their order with only blanks between them.
bool standsWholeIn(const QString &pageText, const QString &name)
{
    QStringList words = wordsOfText(name);
    for (QString &w : words)
        w = QRegularExpression::escape(w);
    const QRegularExpression whole(u"(?<![\\p{L}\\d])"_s + words.join(u"\\s+"_s) + u"(?![\\p{L}\\d])"_s,
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return whole.match(pageText).hasMatch();
}

} // namespace

ModelNamesOutcome addModelNames(const QStringList &names, const QSet<QString> &exemptWords, OrderedTextSet &candidates,
                                const QString &pageText)
{
    ModelNamesOutcome outcome;
    for (const QString &name : names) {
        if (!isLikelyPersonName(name, true)
            || (!pageText.isEmpty() && isMadeOfShortWords(name) && !standsWholeIn(pageText, name))) {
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

namespace {

// An office or a town before "of" names a place, and the run after it starts with the place.
bool followsPlaceOf(QStringView before)
{
    return nameCandidatePatterns().placeOffice.match(before.toString()).hasMatch();
}

// A run alone on its line that ends in a given name of three letters or fewer: what OCR reads
// in a card's guilloche ("Reted Gan") far more often than a surname before a given name.
bool isShortGivenNameLast(const QString &found)
{
    const QStringList words = wordsOfText(found);
    return !words.isEmpty() && bareLower(words.last()).size() <= 3 && _hasKnownFirstName({bareLower(words.last())});
}

// Whether a name field's label and its colon stand before `start` on the line ("Name: Smith
// Ian"): the label vouches for the order of the words after it.
bool followsNameLabel(const QString &text, qsizetype start)
{
    const QStringView before = ecmaTrimmed(QStringView(text).first(start));
    if (!before.endsWith(u':'))
        return false;
    const QStringList words = wordsOfText(before.chopped(1).toString().toLower());
    const QSet<QString> &labels = _nameFieldLabels();
    return (!words.isEmpty() && labels.contains(words.last()))
           || (words.size() >= 2 && labels.contains(words.at(words.size() - 2) + u' ' + words.last()));
}

// Whether a text holds a word of two letters or more.
bool holdsWord(QStringView text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i - 1).isLetter() && text.at(i).isLetter())
            return true;
    }
    return false;
}

// An identity document or a roster writes the surname first in capitals, at the head of its
// line with no words after it but its codes and dates ("KAUFMAN SCOTT [M] 08.09.2012"); a
// heading runs on ("ILLINOIS IVER'S LICENSE").
bool surnameLeadsInCapitals(const QString &found, const QString &text, qsizetype start)
{
    const QStringList words = wordsOfText(found);
    return words.size() == 2 && std::all_of(words.cbegin(), words.cend(), [](const QString &w) {
               return w == w.toUpper() && std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isLetter(); });
           }) && _hasKnownFirstName({words.last()}) && ecmaTrimmed(QStringView(text).first(start)).isEmpty()
           && !holdsWord(QStringView(text).sliced(start + found.size()));
}

// Words before a place word that make it a street or a place's ("12 Linda Park", "Address:
// Linda Park", "at Linda Park").
bool streetLikeBefore(const QString &text, qsizetype start)
{
    static const QSet<QString> words{u"address"_s, u"addr"_s, u"location"_s, u"located"_s, u"residence"_s,
                                     u"street"_s,  u"city"_s, u"venue"_s,    u"site"_s,    u"at"_s,
                                     u"near"_s,    u"in"_s,   u"on"_s,       u"to"_s,      u"from"_s};
    const QStringList before = wordsOfText(QStringView(text).first(start).toString());
    return std::any_of(before.cbegin(), before.cend(), [](const QString &w) {
        return containsAsciiDigit(w) || words.contains(bareLower(w));
    });
}

// A comma and a title after a signer's name ("Linda Park, CFO", "Linda Park, Treasurer").
bool titleAfterComma(QStringView after)
{
    after = ecmaTrimmed(after);
    if (!after.startsWith(u','))
        return false;
    const QStringList words = wordsOfText(after.sliced(1).toString());
    if (words.isEmpty() || words.size() > 4)
        return false;
    const QString first = words.first();
    const QString lower = bareLower(first);
    const qsizetype letters = std::count_if(first.cbegin(), first.cend(), [](QChar c) { return c.isLetter(); });
    return (first == first.toUpper() && letters >= 2 && letters <= 5) || _roleTitleWords().contains(lower)
           || officerTitleWords().contains(lower);
}

// A given name and a place word that is a surname too ("Linda Park"), where it stands as a
// person's name: alone on its line or after a label, or signing with a title after a comma,
// and nothing street-like before it. In running text "Mary Park" stays a place.
bool standsAsPlaceSurnameName(const QString &judged, const QString &text, qsizetype start, qsizetype end)
{
    if (!isGivenNameAndPlaceSurname(judged) || !onlyLeadInBefore(text, start) || streetLikeBefore(text, start))
        return false;
    const QStringView after = QStringView(text).sliced(end);
    return !holdsLetterOrDigit(after) || titleAfterComma(after);
}

// The text with a given name's capital I read back where OCR gave a small l for it ("Smith
// lan" for "Smith Ian" in a sans-serif face): only where "l…" is no given name and "I…" is.
QString withInitialIRead(const QString &text)
{
    QString read = text;
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (read.at(i) != u'l' || (i > 0 && !isEcmaWhiteSpace(read.at(i - 1).unicode())))
            continue;
        qsizetype end = i + 1;
        while (end < read.size() && read.at(end).isLower())
            ++end;
        if (end - i < 3 || (end < read.size() && read.at(end).isLetterOrNumber()))
            continue;
        const QString rest = read.sliced(i + 1, end - i - 1);
        if (knownFirstNames().contains(u'i' + rest) && !knownFirstNames().contains(u'l' + rest))
            read[i] = u'I';
    }
    return read;
}

// The lines a letter closes with before its signer's name ("Sincerely,", "Very truly yours,").
bool isClosingLine(const QString &text)
{
    return nameCandidatePatterns().closingLine.match(text).hasMatch();
}

// The capitalised and all-capitals runs of one page, weighed one by one.
class PatternCandidateScan {
public:
    PatternCandidateScan(const OcrPage &page, const QSet<QString> &exemptLowerNames, OrderedTextSet &candidates)
        : m_page(page), m_exempt(exemptLowerNames), m_candidates(candidates)
    {
    }

    void scan(const LineSegment &where, const QString &text);
    void offer(const QString &found, const QString &judged, const QString &text, qsizetype start);
    void offerSigner(const QString &signer);
    void offerCardValue(const CardFieldValue &cardValue);

private:
    bool isTaken(const QString &found) const;
    bool readSurely(qsizetype start, qsizetype end) const;
    void consider(const QRegularExpressionMatch &m, const QString &text);
    bool cutPlaceBefore(Run &run, const QString &text) const;

    const OcrPage &m_page;
    const QSet<QString> &m_exempt;
    OrderedTextSet &m_candidates;
    LineSegment m_where; // the piece of a line being scanned
    QString m_original;  // its text as read, and as the runs are looked for in it
    QString m_read;
};

void PatternCandidateScan::scan(const LineSegment &where, const QString &text)
{
    m_where = where;
    m_original = text;
    m_read = withInitialIRead(text);
    const QString &segment = where.text;
    const NameCandidatePatterns &p = nameCandidatePatterns();
    const auto considerHit = [&](const QRegularExpressionMatch &m) { consider(m, m_read); };
    forEachHit(p.capitalised, m_read, considerHit);
    forEachHit(p.allCapitals, m_read, considerHit);
    // A name field holding one word, which no run of two words finds. The filter weighs it
    // with its label as written: without a colon, "Name Title" is a heading.
    if (const QRegularExpressionMatch m = p.fieldValue.match(segment);
        m.hasMatch()
        && (_nameFieldLabels().contains(m.captured(1).toLower().simplified())
            || isCardNameLabel(m.capturedView(1), m.capturedView(2)))) {
        const QStringView between = QStringView(segment).sliced(m.capturedEnd(1), m.capturedStart(2) - m.capturedEnd(1));
        const QString separator = between.contains(u':') ? u": "_s : u" "_s;
        offer(m.captured(2), m.captured(1) + separator + m.captured(2), segment, m.capturedStart(2));
    }
    // A licence's "LN" as OCR misread it off the card's ground ("tn» OKONKWO"), weighed as "LN".
    if (const QRegularExpressionMatch m = p.cardLabelValue.match(segment); m.hasMatch()) {
        const QString label = cardNameLabelAsRead(m.capturedView(1));
        if (!label.isEmpty() && label != m.capturedView(1))
            offer(m.captured(2), label + u' ' + m.captured(2), segment, m.capturedStart(2));
    }
}

bool PatternCandidateScan::isTaken(const QString &found) const
{
    const QString compared = lowerNameForm(ecmaTrimmed(found));
    return m_exempt.contains(compared) || _isOcrFuzzyExempt(compared, m_exempt) || m_candidates.contains(found);
}

void PatternCandidateScan::offerSigner(const QString &signer)
{
    if (!isTaken(signer) && isLikelySignerName(signer))
        m_candidates.insert(signer);
}

// Whether the recogniser read every word of text[start, end) of the scanned piece surely: a
// card's guilloche gives words it doubts ("Reted Gan"), printed names it does not.
bool PatternCandidateScan::readSurely(qsizetype start, qsizetype end) const
{
    constexpr double kSureReading = 0.9;
    const qsizetype from = m_where.from + start;
    const qsizetype to = m_where.from + end;
    int words = 0;
    for (int w : m_page.wordsOfLine(m_where.line)) {
        const OcrElement &word = m_page.words().at(w);
        if (!hasSpan(word) || *word.charEnd <= from || *word.charStart >= to)
            continue;
        if (!word.confidence || *word.confidence < kSureReading)
            return false;
        ++words;
    }
    return words >= 2;
}

void PatternCandidateScan::offer(const QString &found, const QString &judged, const QString &text, qsizetype start)
{
    const bool vouched = judged != found; // weighed with the title or label before it
    const qsizetype end = start + found.size();
    if (isTaken(found) || !(isLikelyPersonName(judged) || standsAsPlaceSurnameName(judged, text, start, end)))
        return;
    // In running text a name reads given name first, or stands after a title; debris with a
    // given name in it does not ("Oop Max"). Alone on its line or in its column, "Kowalski
    // Robert" is a name, and so is a surname first in capitals; "Smith Ian" only where it was
    // read surely or after its label.
    if (!vouched && !givenNameLeads(found)
        && !((standsOnItsOwn(text, start, end)
              && (!isShortGivenNameLast(found) || followsNameLabel(text, start) || readSurely(start, end)))
             || surnameLeadsInCapitals(found, text, start)))
        return;
    // The name goes in as the page spells it, so the words the page shows are the ones matched.
    const bool reread = text == m_read && m_read.size() == m_original.size() && start >= 0 && end <= text.size();
    m_candidates.insert(reread ? m_original.sliced(start, found.size()) : found);
}

// The value under a card's name label, weighed as the value of a name field ("SURNAME" above
// "HANSSON"): one to three words of letters.
void PatternCandidateScan::offerCardValue(const CardFieldValue &cardValue)
{
    const QString &value = cardValue.text;
    const qsizetype words = wordCountOf(value);
    if (words < 1 || words > 3 || containsAsciiDigit(value))
        return;
    const bool spanned = !cardValue.words.isEmpty() && hasSpan(m_page.words().at(cardValue.words.front()));
    m_where = LineSegment{value, cardValue.line, spanned ? *m_page.words().at(cardValue.words.front()).charStart : 0, true};
    m_original = m_read = value;
    offer(value, u"Name: "_s + value, value, 0);
}

// After "City of" or "Mayor of" a run starts with the place: a name is only what follows it
// ("Mayor of Chicago Richard Daley"); false when nothing does.
bool PatternCandidateScan::cutPlaceBefore(Run &run, const QString &text) const
{
    if (!followsPlaceOf(QStringView(text).first(run.start)))
        return true;
    const QStringList words = wordsOfText(run.found);
    const QString rest = afterWords(run.found, placeWordCount(words));
    if (wordCountOf(rest) < 2 || !givenNameLeads(rest))
        return false;
    run.keepTail(rest);
    run.judged = run.found;
    return true;
}

void PatternCandidateScan::consider(const QRegularExpressionMatch &m, const QString &text)
{
    Run run{m.captured(0), {}, m.capturedStart(0)};
    // A word ending in ":" is a field label ("Robert Chen Phone:"), not part of the name,
    // unless the name would be cut to one word: "ROBERT CHEN:" opens a speaker's lines,
    // "Dear Mary Jones:" a letter.
    if (m.capturedEnd(0) < text.size() && text.at(m.capturedEnd(0)) == u':') {
        if (QString rest = withoutLastWord(run.found); nameWordCount(rest) >= 2)
            run.found = std::move(rest);
    }
    // "To" opening an address is no word of the name.
    if (const QStringList words = wordsOfText(run.found); words.size() >= 3 && isAddressOpener(words.first().toLower()))
        run.keepTail(afterWords(run.found, 1));
    run.judged = run.found;
    // A card's "LN"/"FN" labels only at the head of their line or column; in running text
    // the letters vouch for nothing.
    if (const QStringList words = wordsOfText(run.found);
        words.size() >= 2 && isCardNameLabel(words.at(0), words.at(1))
        && !ecmaTrimmed(QStringView(text).first(run.start)).isEmpty()) {
        run.keepTail(afterWords(run.found, 1));
        run.judged = run.found;
    }
    if (!cutPlaceBefore(run, text))
        return;
    if (QString rest = nameAfterLeadingRoles(run.found); !rest.isEmpty()) {
        // A lone word is weighed with the title or label before it ("Mayor Daley",
        // "Given Names HAPPY"); only the name goes in.
        if (ecmaSplitOnWhiteSpace(rest).size() > 1)
            run.judged = rest;
        run.keepTail(rest);
    }
    offer(run.found, run.judged, text, run.start);
}

// The text a segment is read as: a name hyphenated across a line break ("Mary Smith-" above
// "Jones said") is read whole.
QString segmentText(const QList<LineSegment> &segments, qsizetype k)
{
    const QString &line = segments[k].text;
    const QStringView end = ecmaTrimmedEnd(QStringView(line));
    if (end.endsWith(u'-') && segments[k].endsLine && k + 1 < segments.size()) {
        const QStringView next = ecmaTrimmedStart(QStringView(segments[k + 1].text));
        if (!next.isEmpty() && next.first(1) == next.first(1).toString().toUpper())
            return end.toString() + next.toString();
    }
    return line;
}

// The signer's name alone on its line under the letter's closing.
void addSignerCandidates(const QList<OcrElement> &lines, PatternCandidateScan &scan)
{
    for (qsizetype k = 1; k < lines.size(); ++k) {
        if (!isClosingLine(lines.at(k - 1).text))
            continue;
        const QString signer = ecmaTrimmed(lines.at(k).text);
        const qsizetype words = wordCountOf(signer);
        if (words >= 2 && words <= 3 && hasHit(nameCandidatePatterns().twoCapitalisedWords, signer))
            scan.offerSigner(signer);
    }
}

} // namespace

void addPatternCandidates(const QList<OcrElement> &lines, const QList<OcrElement> &words,
                          const QSet<QString> &exemptLowerNames, OrderedTextSet &candidates)
{
    const OcrPage page(words, lines);
    PatternCandidateScan scan(page, exemptLowerNames, candidates);
    const QList<LineSegment> segments = segmentsOf(page);
    for (qsizetype k = 0; k < segments.size(); ++k) {
        if (!ecmaTrimmed(QStringView(segments[k].text)).isEmpty())
            scan.scan(segments[k], segmentText(segments, k));
    }
    addSignerCandidates(lines, scan);
    for (const CardFieldValue &value : cardFieldValues(page)) {
        if (value.field == CardField::name)
            scan.offerCardValue(value);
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
