/*
 * Finds the words of a city, state and ZIP that follow a street, using the page's geometry as well
 * as its text. Each line is first cut into columns, then the street pattern runs over each line
 * and its hits are turned from character ranges into word positions. From a hit, two places are
 * tried: the rest of the hit's own column, and the nearest column under it. Words from either are
 * kept only when their joined text matches one anchored pattern as a whole.
 */
#include "city_lines.h"

#include "detection/ecma_text.h"
#include "services/ecma_regex.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace quendral {

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression &cityStateZipRegex()
{
    // Built on the first call and shared by later ones, since the pattern is tried on many
    // candidates.
    static const QRegularExpression re = [] {
        const QStringList states{
            u"A[LKZR]"_s, u"C[AOT]"_s, u"D[EC]"_s, u"FL"_s, u"GA"_s, u"HI"_s, u"I[DLNA]"_s, u"K[SY]"_s,
            u"LA"_s, u"M[EDAINSOT]"_s, u"N[EVHJMYCD]"_s, u"O[HKR]"_s, u"PA"_s, u"PR"_s, u"RI"_s,
            u"S[CD]"_s, u"T[NX]"_s, u"UT"_s, u"V[TA]"_s, u"W[AVIY]"_s, u"Alabama"_s, u"Alaska"_s,
            u"Arizona"_s, u"Arkansas"_s, u"California"_s, u"Colorado"_s, u"Connecticut"_s, u"Delaware"_s,
            u"District of Columbia"_s, u"Florida"_s, u"Georgia"_s, u"Hawaii"_s, u"Idaho"_s, u"Illinois"_s,
            u"Indiana"_s, u"Iowa"_s, u"Kansas"_s, u"Kentucky"_s, u"Louisiana"_s, u"Maine"_s, u"Maryland"_s,
            u"Massachusetts"_s, u"Michigan"_s, u"Minnesota"_s, u"Mississippi"_s, u"Missouri"_s, u"Montana"_s,
            u"Nebraska"_s, u"Nevada"_s, u"New Hampshire"_s, u"New Jersey"_s, u"New Mexico"_s, u"New York"_s,
            u"North Carolina"_s, u"North Dakota"_s, u"Ohio"_s, u"Oklahoma"_s, u"Oregon"_s, u"Pennsylvania"_s,
            u"Puerto Rico"_s, u"Rhode Island"_s, u"South Carolina"_s, u"South Dakota"_s, u"Tennessee"_s,
            u"Texas"_s, u"Utah"_s, u"Vermont"_s, u"Virginia"_s, u"Washington"_s, u"West Virginia"_s,
            u"Wisconsin"_s, u"Wyoming"_s};
        // A city word is capitalised ("St.", "McAllen", "Coeur d'Alene" is left to the patterns).
        const QString city = uR"([A-Z][A-Za-z'.-]*(?:\s+[A-Z][A-Za-z'.-]*){0,2})"_s;
        // Both ends are anchored, so "Oakland, CA. 94610-1234" matches but a further word after
        // the ZIP makes it fail. Only a yes or no is taken from the match, so it does not matter
        // whether "Charleston West Virginia 25301" splits before or after "West".
        return ecmaRegex(u"^"_s + city + uR"(,?\s+(?:)"_s + states.join(u'|') + uR"()\.?,?\s+\d{5}(?:-\d{4})?$)"_s);
    }();
    return re;
}

// One column of a line: its words' positions in ocr.words(), left to right, and their box.
struct LineColumn {
    QList<int> words;
    PageRect box;
};

QList<LineColumn> columnsOfLine(const OcrPage &ocr, int line)
{
    const QList<qsizetype> starts = ocr.columnStarts(line);
    QList<LineColumn> columns;
    for (int w : ocr.wordsOfLine(line)) {
        const OcrElement &word = ocr.words().at(w);
        // The first word opens a column even without a span; a later word without one stays in the
        // column already open.
        if (columns.isEmpty() || (hasSpan(word) && starts.contains(*word.charStart)))
            columns.append(LineColumn{});
        columns.back().words.append(w);
    }
    for (LineColumn &column : columns)
        column.box = boxOfWords(ocr, column.words);
    return columns;
}

// The column that starts just under a street's words: its top below the street's middle and
// less than two and a half text heights under its bottom (a form's box may part the two lines;
// a line without descenders has a box of capitals only), across from some of it.
const LineColumn *columnUnder(const QList<LineColumn> &columns, const PageRect &street)
{
    constexpr double kMostGapInHeights = 2.5;
    const LineColumn *nearest = nullptr;
    for (const LineColumn &column : columns) {
        const PageRect &box = column.box;
        const double height = std::max(street.height(), box.height());
        // With both boxes 20 high and a street from 100 to 120, the column's top must lie above
        // 110 and under 170. Measuring from the middle lets slightly overlapping boxes through,
        // yet keeps out the street's own row.
        const bool below = box.top > street.centerY() && box.top - street.bottom < kMostGapInHeights * height;
        const bool across = box.left < street.right && box.right > street.left;
        if (below && across && (!nearest || box.top < nearest->box.top))
            nearest = &column;
    }
    return nearest;
}

// The street hits of a line as the words they overlap.
QList<QList<int>> streetHitsOnLine(const OcrPage &ocr, int line, const QRegularExpression &street,
                                   const ContextFilter &filter)
{
    QList<QList<int>> hits;
    const QString &text = ocr.lines().at(line).text;
    const QString context = ocr.context(line);
    forEachHit(street, text, [&](const QRegularExpressionMatch &m) {
        if (filter && !filter(m.captured(), context))
            return;
        QList<int> words;
        for (int w : ocr.wordsOfLine(line)) {
            const OcrElement &word = ocr.words().at(w);
            // Both ranges exclude their end, so a word that merely touches the match is left out,
            // while one partly covered counts whole.
            if (hasSpan(word) && *word.charStart < m.capturedEnd() && *word.charEnd > m.capturedStart())
                words.append(w);
        }
        if (!words.isEmpty())
            hits.append(words);
    });
    return hits;
}

} // namespace

bool isCityStateZipLine(const QString &text)
{
    // Runs of whitespace become one space first, because state names such as "New York" hold a
    // single literal space in the pattern.
    return hasHit(cityStateZipRegex(), text.simplified());
}

QList<int> cityLineWordsAfterStreets(const OcrPage &ocr, const QRegularExpression &street, const ContextFilter &filter)
{
    QList<QList<LineColumn>> columns;
    // Filled completely before the search: columnUnder returns pointers into this list, which
    // appending could invalidate.
    QList<LineColumn> allColumns;
    for (qsizetype line = 0; line < ocr.lines().size(); ++line) {
        columns.append(columnsOfLine(ocr, int(line)));
        allColumns += columns.back();
    }
    QList<int> found;
    QSet<int> taken;
    const auto take = [&](const QList<int> &words) {
        // All or nothing: one extra word in the candidate rejects it whole.
        if (words.isEmpty() || !isCityStateZipLine(textOfWords(ocr, words)))
            return;
        for (int w : words) {
            // Two streets can lead to the same column, so a word already found is skipped.
            if (!taken.contains(w)) {
                taken.insert(w);
                found.append(w);
            }
        }
    };
    for (qsizetype line = 0; line < ocr.lines().size(); ++line) {
        for (const QList<int> &hit : streetHitsOnLine(ocr, int(line), street, filter)) {
            for (const LineColumn &column : std::as_const(columns.at(line))) {
                // For "123 Main St Oakland CA 94610" in one column, the hit ends at index 2 and
                // words 3 to 5 are tried. A street that ends its column leaves an empty list,
                // which take ignores.
                if (const qsizetype last = column.words.indexOf(hit.back()); last >= 0)
                    take(column.words.sliced(last + 1));
            }
            // Tried even when the same line gave a city. Only the nearest column is tested; if it
            // is no city line, nothing lower is looked at.
            if (const LineColumn *under = columnUnder(allColumns, boxOfWords(ocr, hit)))
                take(under->words);
        }
    }
    return found;
}

} // namespace quendral
