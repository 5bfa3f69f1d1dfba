/*
 * Finds the words on a page that belong to names already known, so that a surname standing alone
 * is caught too. A builder breaks the candidate names into lower-case words, adds known first
 * names found beside them on the pages, and works out which words an exempt name shares.
 * nameWordRuleIndexes then walks one page with those sets: it skips exempt full names, drops
 * company and place uses, and settles a shared word by the words around it. Build the sets from
 * all pages before matching the first, since a later page can still add a first name.
 */
#include "detection/name_matching.h"

#include "detection/known_first_names.h"
#include "detection/name_filter.h"
#include "detection/name_words.h"
#include "detection/ocr_page.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace quendral {

// A word listed here is taken out of the name words even when a candidate name holds it: "Ann
// Morgan" leaves only "ann" to search for. It is also refused as an adjacent first name. Entries
// must be lower case, because they are compared with lower-cased words.
const QSet<QString> &nameStopWords()
{
    static const QSet<QString> words{
        u"the"_s, u"and"_s, u"for"_s, u"was"_s, u"are"_s, u"but"_s, u"not"_s, u"you"_s, u"all"_s, u"can"_s, u"had"_s,
        u"her"_s, u"his"_s, u"him"_s, u"one"_s, u"our"_s, u"out"_s, u"day"_s, u"get"_s, u"has"_s, u"may"_s, u"new"_s,
        u"now"_s, u"old"_s, u"see"_s, u"way"_s, u"who"_s, u"did"_s, u"let"_s, u"say"_s, u"she"_s, u"too"_s, u"use"_s,
        u"man"_s, u"how"_s, u"its"_s, u"any"_s, u"been"_s, u"call"_s, u"come"_s, u"each"_s, u"from"_s, u"have"_s,
        u"just"_s, u"know"_s, u"like"_s, u"long"_s, u"look"_s, u"make"_s, u"many"_s, u"more"_s, u"most"_s, u"much"_s,
        u"must"_s, u"name"_s, u"only"_s, u"over"_s, u"such"_s, u"take"_s, u"than"_s, u"them"_s, u"then"_s, u"very"_s,
        u"when"_s, u"will"_s, u"with"_s, u"work"_s, u"year"_s, u"also"_s, u"back"_s, u"down"_s, u"even"_s, u"find"_s,
        u"first"_s, u"give"_s, u"good"_s, u"hand"_s, u"here"_s, u"high"_s, u"home"_s, u"keep"_s, u"last"_s,
        u"left"_s, u"life"_s, u"line"_s, u"live"_s, u"made"_s, u"next"_s, u"part"_s, u"real"_s, u"same"_s, u"show"_s,
        u"side"_s, u"some"_s, u"still"_s, u"tell"_s, u"time"_s, u"turn"_s, u"used"_s, u"want"_s, u"well"_s,
        u"went"_s, u"what"_s, u"your"_s, u"about"_s, u"after"_s, u"again"_s, u"being"_s, u"could"_s, u"every"_s,
        u"great"_s, u"house"_s, u"large"_s, u"never"_s, u"other"_s, u"place"_s, u"point"_s, u"right"_s, u"shall"_s,
        u"small"_s, u"state"_s, u"there"_s, u"thing"_s, u"think"_s, u"those"_s, u"three"_s, u"under"_s, u"water"_s,
        u"where"_s, u"which"_s, u"while"_s, u"world"_s, u"would"_s, u"write"_s, u"going"_s, u"later"_s, u"night"_s,
        u"north"_s, u"south"_s, u"west"_s, u"east"_s, u"case"_s, u"report"_s, u"date"_s, u"page"_s, u"type"_s,
        u"unit"_s, u"noted"_s, u"that"_s, u"this"_s, u"said"_s, u"told"_s, u"asked"_s, u"bank"_s, u"savings"_s,
        u"credit"_s, u"loan"_s, u"trust"_s, u"capital"_s, u"account"_s, u"number"_s, u"salary"_s, u"base"_s,
        u"price"_s, u"sale"_s, u"payment"_s, u"balance"_s, u"transfer"_s, u"cash"_s, u"check"_s, u"tab"_s, u"bill"_s,
        u"total"_s, u"gross"_s, u"net"_s, u"premium"_s, u"amount"_s, u"law"_s, u"court"_s, u"attorney"_s, u"firm"_s,
        u"legal"_s, u"judge"_s, u"officer"_s, u"sergeant"_s, u"detective"_s, u"captain"_s, u"lieutenant"_s,
        u"deputy"_s, u"chief"_s, u"agent"_s, u"patrol"_s, u"enforcement"_s, u"group"_s, u"company"_s, u"corp"_s,
        u"inc"_s, u"llc"_s, u"ltd"_s, u"management"_s, u"services"_s, u"solutions"_s, u"consulting"_s, u"fort"_s,
        u"cape"_s, u"mount"_s, u"port"_s, u"spade"_s, u"coach"_s, u"guess"_s, u"polo"_s, u"express"_s, u"vuitton"_s,
        u"vitton"_s, u"gucci"_s, u"versace"_s, u"prada"_s, u"fendi"_s, u"jacobs"_s, u"klein"_s, u"madden"_s,
        u"louboutin"_s, u"loub"_s, u"lagerfeld"_s, u"lagerfelv"_s, u"moschino"_s, u"valentino"_s, u"simpson"_s,
        u"zoe"_s, u"dsquared"_s, u"dsquared2"_s, u"bottega"_s, u"veneta"_s, u"gabbana"_s, u"cabana"_s, u"dolce"_s,
        u"converse"_s, u"nike"_s, u"adidas"_s, u"burberry"_s, u"chanel"_s, u"alexa"_s, u"siri"_s, u"meta"_s,
        u"quest"_s, u"segway"_s, u"ninebot"_s, u"ford"_s, u"chrysler"_s, u"chevrolet"_s, u"toyota"_s, u"honda"_s,
        u"lexus"_s, u"infiniti"_s, u"hyundai"_s, u"acura"_s, u"dodge"_s, u"buick"_s, u"voyager"_s, u"dutchman"_s,
        u"keystone"_s, u"fargo"_s, u"wells"_s, u"morgan"_s, u"chase"_s, u"nordstrom"_s, u"amazon"_s, u"costco"_s,
        u"target"_s, u"safeway"_s, u"meyer"_s, u"apple"_s, u"delta"_s, u"united"_s, u"geico"_s, u"facebook"_s,
        u"january"_s, u"february"_s, u"march"_s, u"april"_s, u"june"_s, u"july"_s, u"august"_s, u"september"_s,
        u"october"_s, u"november"_s, u"december"_s, u"monday"_s, u"tuesday"_s, u"wednesday"_s, u"thursday"_s,
        u"friday"_s, u"saturday"_s, u"sunday"_s, u"although"_s, u"because"_s, u"since"_s, u"however"_s,
        u"therefore"_s, u"regarding"_s, u"during"_s, u"between"_s, u"through"_s, u"within"_s, u"vehicle"_s,
        u"vehicles"_s, u"documents"_s, u"timeline"_s, u"transfers"_s, u"advances"_s, u"coin"_s, u"property"_s,
        u"properties"_s, u"medical"_s, u"care"_s, u"neglect"_s, u"airport"_s, u"detectives"_s, u"information"_s,
        u"saw"_s, u"brand"_s, u"field"_s, u"son"_s, u"car"_s, u"closing"_s, u"disclosure"_s, u"certification"_s,
        u"amendment"_s, u"addendum"_s, u"professional"_s, u"personal"_s, u"educational"_s, u"employment"_s,
        u"technical"_s, u"vin"_s, u"ada"_s, u"dear"_s, u"row"_s, u"file"_s, u"files"_s, u"log"_s,
        u"logs"_s, u"roster"_s, u"status"_s, u"address"_s, u"read"_s, u"rights"_s, u"miranda"_s, u"acknowledgment"_s,
        u"corporal"_s, u"dispatcher"_s, u"consolidated"_s, u"cad"_s, u"min"_s, u"reference"_s, u"description"_s,
        u"customers"_s, u"staff"_s, u"directory"_s, u"summary"_s, u"index"_s, u"schedule"_s, u"register"_s,
        u"contract"_s, u"mart"_s, u"online"_s, u"fee"_s, u"grocery"_s, u"purchase"_s, u"stop"_s, u"shop"_s,
        u"store"_s, u"repair"_s, u"earned"_s, u"maintenance"_s, u"insurance"_s, u"utility"_s, u"coffee"_s,
        u"hardware"_s, u"auto"_s, u"interest"_s, u"withdrawal"_s, u"deposit"_s, u"direct"_s, u"payroll"_s,
        u"monthly"_s, u"mobile"_s, u"branch"_s,
    };
    return words;
}

// These are looked up only behind a name word, so "Daley Family Trust" keeps "Daley" readable
// while "Trust" elsewhere has no effect.
const QSet<QString> &businessSuffixes()
{
    static const QSet<QString> words{
        u"llc"_s,     u"inc"_s,      u"corp"_s,       u"corporation"_s, u"ltd"_s,        u"limited"_s,
        u"trust"_s,   u"group"_s,    u"holdings"_s,   u"partners"_s,    u"associates"_s, u"foundation"_s,
        u"fund"_s,    u"company"_s,  u"lp"_s,         u"llp"_s,
    };
    return words;
}

// Walks both words in step and allows one difference. With equal lengths a mismatch is a
// substitution and both sides advance ("smith", "smyth"); otherwise only the longer side advances,
// over its extra letter ("daley", "dailey"). Two swapped letters count as two substitutions and
// fail.
bool _singleEditDistanceMatch(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // In a short word one edit often makes another real name, so below five characters only
    // equality counts.
    if (a.size() < 5 || b.size() < 5 || std::abs(a.size() - b.size()) > 1)
        return false;
    qsizetype i = 0;
    qsizetype j = 0;
    int edits = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i) == b.at(j)) {
            ++i;
            ++j;
            continue;
        }
        if (++edits > 1)
            return false;
        if (a.size() == b.size()) {
            ++i;
            ++j;
        } else if (a.size() > b.size()) {
            ++i;
        } else {
            ++j;
        }
    }
    // The loop ends when the shorter word runs out, so a last extra letter is still uncounted:
    // "smith" against "smiths" gives 0 + 0 + 1, which is below 2.
    return edits + (a.size() - i) + (b.size() - j) < 2;
}

namespace {

// The hash lookup settles exact hits; only a miss pays for comparing the part with the whole set.
bool withinOneEditOfSome(const QString &part, const QSet<QString> &nameWords)
{
    if (nameWords.contains(part))
        return true;
    return std::any_of(nameWords.cbegin(), nameWords.cend(),
                       [&part](const QString &n) { return _singleEditDistanceMatch(part, n); });
}

} // namespace

// One wrong letter is forgiven only inside a hyphenated word. A plain "smyth" does not match
// "smith", because a lone word has no second part to back it up.
bool _matchesConfirmedName(const QString &word, const QSet<QString> &nameWords)
{
    if (nameWords.contains(word))
        return true;
    if (word.size() >= 4 && word.endsWith(u's')) {
        // A first name that ends in "s" by itself is not a plural: "james" must not match through
        // a name word "jame". The exact lookup above has already accepted it if it is a name word.
        if (knownFirstNames().contains(word))
            return false;
        const QString stem = word.chopped(1);
        if (stem.size() >= 3 && nameWords.contains(stem))
            return true;
    }
    if (word.contains(u'-')) {
        QStringList parts;
        for (const QString &part : word.split(u'-')) {
            if (part.size() >= 3)
                parts.append(part);
        }
        // Every part has to match, so "garcla-lopez" passes with "garcia" and "lopez" known, but
        // "garcia-stone" fails if "stone" is not. Parts under three letters were dropped and
        // neither help nor block.
        if (parts.size() >= 2)
            return std::all_of(parts.cbegin(), parts.cend(),
                               [&nameWords](const QString &part) { return withinOneEditOfSome(part, nameWords); });
        if (parts.size() == 1)
            return withinOneEditOfSome(parts.first(), nameWords);
    }
    return false;
}

// The tolerance runs one way: the set's word may be longer than `word`, not shorter. "daley" is
// found in a set holding "daleyil", but "daleyil" is not found in one holding "daley".
bool _ocrFuzzyContains(const QSet<QString> &words, const QString &word)
{
    if (words.contains(word))
        return true;
    // A short word begins too many others: "ann" would be found in "annie".
    if (word.size() < 4)
        return false;
    for (const QString &s : words) {
        const qsizetype extra = s.size() - word.size();
        if ((extra == 1 || extra == 2) && s.startsWith(word)) {
            qCDebug(lcDetection).noquote() << "Name pass: fuzzy exemption granted for a word with trailing OCR characters";
            return true;
        }
    }
    return false;
}

namespace {

// Dropping pieces under three letters keeps a middle initial from having to match, and the set
// counts a repeated word once.
QSet<QString> distinctPiecesOf(const QString &text)
{
    QSet<QString> pieces;
    for (const QString &piece : splitOnSpaceAndHyphen(text)) {
        if (piece.size() >= 3)
            pieces.insert(piece);
    }
    return pieces;
}

} // namespace

// The exempt name's words are looked up among the candidate's, so extra characters are forgiven on
// the candidate's side only. With "mark daley" exempt, "mark daleyx" passes and "mark smith" does
// not.
bool _isOcrFuzzyExempt(const QString &candidate, const QSet<QString> &exemptLowerNames)
{
    const QSet<QString> candidateWords = distinctPiecesOf(candidate);
    // Two distinct words are required on both sides, since a single shared surname would exempt
    // everyone who bears it.
    if (candidateWords.size() < 2)
        return false;
    for (const QString &exempt : exemptLowerNames) {
        const QSet<QString> exemptWords = distinctPiecesOf(exempt);
        if (exemptWords.size() < 2)
            continue;
        const bool all = std::all_of(exemptWords.cbegin(), exemptWords.cend(), [&candidateWords](const QString &w) {
            return _ocrFuzzyContains(candidateWords, w);
        });
        if (all) {
            qCDebug(lcDetection).noquote() << "Name pass: fuzzy exemption granted for a candidate holding an exempt name";
            return true;
        }
    }
    return false;
}

namespace {

// `cleaned` must run parallel to `words`. Only following words count, up to the fourth: in "Daley
// Family Real Estate Trust" the ending is at index + 4 and is still found.
bool isPartOfBusinessEntity(const QList<OcrElement> &words, const QStringList &cleaned, int index)
{
    if (index < 0 || index >= words.size())
        return false;
    const PageRect &rect = words.at(index).rect;
    const double height = rect.bottom - rect.top;
    for (qsizetype i = index + 1; i <= index + 4 && i < words.size(); ++i) {
        // The name word's own height is the row tolerance: with top 100 and bottom 120, a word
        // with its top at 118 is still on the row and one at 121 ends the search.
        if (std::abs(words.at(i).rect.top - rect.top) > height)
            return false;
        if (businessSuffixes().contains(cleaned.at(i)))
            return true;
    }
    return false;
}

} // namespace

// Cleans the whole page on each call; a loop over a page should clean once and use the overload
// above.
bool _isPartOfBusinessEntity(const QList<OcrElement> &words, int index)
{
    return isPartOfBusinessEntity(words, cleanedWords(words), index);
}

NameWordSetsBuilder::NameWordSetsBuilder(const QStringList &candidateNames, const QStringList &exemptNames,
                                         const QSet<QString> &exemptWords)
    : m_exemptNames(exemptNames), m_exemptWords(exemptWords)
{
    for (const QString &candidate : candidateNames) {
        for (const QString &word : nameWordsOf(candidate, 3))
            m_sets.nameWords.insert(word);
    }
    // This has to run before the stop words are removed. A stop word held by both a candidate and
    // an exempt name then lands in neither set, instead of passing for an officer's own word.
    for (const QString &word : exemptWords) {
        if (!m_sets.nameWords.contains(word))
            m_sets.officerOnlyWords.insert(word);
    }
    for (const QString &stop : nameStopWords())
        m_sets.nameWords.remove(stop);
    // "Honorable John Smith" names John Smith; the title is on letters of every other person too.
    m_sets.nameWords.removeIf([](const QString &word) { return isTitleOrSalutation(word); });
}

namespace {

// Two words of one line: the same line index, or without one, the same row.
bool onOneLine(const OcrElement &a, const OcrElement &b)
{
    // If just one of the two has a line index they compare unequal and count as separate lines;
    // the row test is not tried.
    if (a.lineIndex || b.lineIndex)
        return a.lineIndex == b.lineIndex;
    return std::abs(a.rect.top - b.rect.top) <= std::max(a.rect.height(), b.rect.height());
}

// A word between two name words reads as their middle initial only on their line, and never
// as a label ending in a colon.
bool isMiddleInitialAt(const QList<OcrElement> &words, int k)
{
    // Needs a word on both sides of k, which the caller checks first.
    return !words.at(k).text.trimmed().endsWith(u':') && onOneLine(words.at(k - 1), words.at(k))
           && onOneLine(words.at(k), words.at(k + 1));
}

// Rank words count here as well, so "Officer Park" and "Mr. Park" both read as people in
// standsAsPlace.
bool isCourtesyTitle(const QString &cleaned)
{
    static const QSet<QString> titles{u"mr"_s, u"mrs"_s, u"ms"_s, u"miss"_s, u"mx"_s, u"dr"_s, u"prof"_s};
    return titles.contains(cleaned) || isTitleOrSalutation(cleaned) || officerTitleWords().contains(cleaned);
}

// A surname that is a place word too ("Park") stands as the place's before a street word
// ("Park Avenue"), after a number ("12 Park") or after a capitalised word that names nobody
// ("Central Park").
bool standsAsPlace(const QList<OcrElement> &words, const QStringList &cleaned, qsizetype k,
                   const std::function<bool(qsizetype)> &isNameWord)
{
    if (!placeSurnameWords().contains(cleaned.at(k)))
        return false;
    // What follows is tested first and outweighs a given name in front: "Linda Park Avenue" is the
    // street.
    if (k + 1 < words.size() && onOneLine(words.at(k), words.at(k + 1)) && _placeWords().contains(cleaned.at(k + 1)))
        return true;
    if (k == 0 || !onOneLine(words.at(k - 1), words.at(k)))
        return false;
    const QString &before = words.at(k - 1).text;
    if (containsAsciiDigit(before))
        return true;
    // "Central Park" is a place because "Central" is capitalised and no name word. "Linda Park" is
    // a person when "linda" is a name word, and so is "saw Park", where the word before is in
    // lower case.
    return !before.isEmpty() && before.at(0).isUpper() && !isNameWord(k - 1) && !isCourtesyTitle(cleaned.at(k - 1));
}

} // namespace

// One step only: a first name found next to a name word does not find further neighbours. The
// neighbour must stand on the name word's line: the last word of the line above is no part of
// the name ("OPERATING Iver" above "Doe stated").
void NameWordSetsBuilder::addPage(const QList<OcrElement> &words)
{
    const QSet<QString> &firstNames = knownFirstNames();
    const QStringList cleaned = cleanedWords(words);
    for (qsizetype k = 0; k < cleaned.size(); ++k) {
        // Only the original name words are searched around. Finds go into m_adjacent, so neither
        // the order of the pages nor that of the words changes the result.
        if (cleaned[k].size() < 3 || !m_sets.nameWords.contains(cleaned[k]))
            continue;
        for (qsizetype n : {k - 1, k + 1}) {
            if (n < 0 || n >= cleaned.size() || !onOneLine(words.at(k), words.at(n)))
                continue;
            const QString &c = cleaned[n];
            // With "daley" as a name word, "Richard Daley" on a page adds "richard", which is then
            // caught alone as well. An officer's own first name is refused, or every mention of
            // that officer would be taken.
            if (c.size() >= 3 && !m_sets.nameWords.contains(c) && !nameStopWords().contains(c) && firstNames.contains(c)
                && !m_sets.officerOnlyWords.contains(c))
                m_adjacent.insert(c);
        }
    }
}

NameWordSets NameWordSetsBuilder::finish()
{
    NameWordSets sets = std::move(m_sets);
    // addPage keeps words already in nameWords out of m_adjacent, so its size is the number of
    // words really added.
    sets.adjacentWords = int(m_adjacent.size());
    sets.nameWords.unite(m_adjacent);

    // Must follow the union, so that a collision is judged against the final name words. Candidate
    // "John Smith" and exempt "Mark Smith" make "smith" a collision and leave "mark" as
    // officer-only.
    for (const QString &word : m_exemptWords) {
        if (sets.nameWords.contains(word))
            sets.collisionWords.insert(word);
    }
    for (const QString &exempt : m_exemptNames) {
        const QStringList wordList = nameWordsOf(exempt, 3);
        const QSet<QString> words(wordList.cbegin(), wordList.cend());
        QSet<QString> shared;
        QSet<QString> others;
        for (const QString &w : words) {
            if (sets.collisionWords.contains(w))
                shared.insert(w);
            else if (sets.officerOnlyWords.contains(w))
                others.insert(w);
        }
        // Each shared word collects the officer's own words from all exempt names holding it:
        // "Mark Smith" and "Ann Smith" give "smith" the co-words "mark" and "ann". If an exempt
        // name has no word of its own, the entry may stay empty and only a title can then mark the
        // officer.
        for (const QString &s : std::as_const(shared))
            sets.coWords[s].unite(others);
    }
    return sets;
}

// Adds every page before finish(), which moves the sets out of the builder.
NameWordSets buildNameWordSets(const QStringList &candidateNames, const QStringList &exemptNames,
                               const QSet<QString> &exemptWords, const QList<QList<OcrElement>> &pageWords)
{
    NameWordSetsBuilder builder(candidateNames, exemptNames, exemptWords);
    for (const QList<OcrElement> &words : pageWords)
        builder.addPage(words);
    return builder.finish();
}

QList<int> nameWordRuleIndexes(const QList<OcrElement> &words, const QSet<QString> &nameWords,
                               const QSet<QString> &collisionWords, const QHash<QString, QSet<QString>> &coWords,
                               const QSet<QString> &exemptLowerNames)
{
    static const QRegularExpression shortWord = ecmaRegex(u"^[a-z]{1,2}$"_s);
    // Each word is cleaned once here; the tests below read these.
    const QStringList cleaned = cleanedWords(words);
    // Words forming an exempt full name are left out before any other test, so even a word that is
    // a name word stays readable there.
    const QSet<int> protectedIndexes = rosterProtectedIndices(cleaned, exemptLowerNames);
    // Exact words only: plurals and hyphenated forms pass _matchesConfirmedName but do not vouch
    // for a neighbouring initial or place word.
    const auto isNameWord = [&](qsizetype i) { return cleaned[i].size() >= 3 && nameWords.contains(cleaned[i]); };

    QList<int> taken;
    for (qsizetype k = 0; k < words.size(); ++k) {
        if (protectedIndexes.contains(int(k)))
            continue;
        const QString &c = cleaned[k];
        if (c.isEmpty())
            continue;
        // Longer words are judged on their own; one or two letters say nothing alone and need a
        // name word on each side, as the "M." in "Richard M. Daley" has.
        if (c.size() >= 3) {
            if (!_matchesConfirmedName(c, nameWords) || isPartOfBusinessEntity(words, cleaned, int(k))
                || standsAsPlace(words, cleaned, k, isNameWord))
                continue;
            // A word no exempt name shares is taken at once. A shared one is kept readable only
            // with signs of the officer nearby: "smith" stays in "Mark Smith" when "mark" is its
            // co-word, and is taken in "John Smith".
            if (!collisionWords.contains(c) || !hasOfficerContext(words, cleaned, int(k), coWords.value(c), nameWords))
                taken.append(int(k));
        } else if (shortWord.match(c).hasMatch() && k > 0 && k + 1 < words.size()) {
            // A middle initial, unless it is a card's label opening the next field ("LN" / "FN")
            // or a label of its own ("By:" before a signer's name after another name's line).
            if (isNameWord(k - 1) && isNameWord(k + 1) && !isCardNameLabel(words.at(k).text, words.at(k + 1).text)
                && isMiddleInitialAt(words, int(k)))
                taken.append(int(k));
        }
    }
    return taken;
}

} // namespace quendral
