// Totals a page states ("Total entries: 12") against what a typed redaction found, and the
// rows of a value column that seem to be missing.
#include "detection/copilot_bridge.h"
#include "detection/ui_time_slice.h"
#include "detection/matching_patterns.h"
#include "detection/ocr_page.h"
#include "detection/redaction_intent.h"
#include "services/entity_kinds.h"
#include "services/log_categories.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

// The lines are joined with one space, so a label and its number that were recognised as two
// separate lines stand next to each other in the string statedTotal searches.
QString pageTextOf(const QList<OcrElement> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const OcrElement &line : lines)
        texts.append(line.text);
    return texts.join(u' ');
}

// The first stated total of the text, when it reads as a number of at least 1.
std::optional<qint64> statedTotal(const QString &pageText)
{
    // Only the first match on the page counts; a second stated total further down is not looked
    // at.
    const QRegularExpressionMatch m = matchingPatterns().statedTotal.match(pageText);
    if (!m.hasMatch())
        return std::nullopt;
    // The number can sit in one of three groups, and a start of -1 marks a group that took no part
    // in the match. The first group that did take part decides: if its text is no plain integer,
    // does not fit 64 bits or is below 1, the page counts as stating no total and no later group
    // is tried.
    for (int group = 1; group <= 3; ++group) {
        if (m.capturedStart(group) < 0)
            continue;
        bool ok = false;
        const qint64 total = m.captured(group).toLongLong(&ok);
        if (!ok || total < 1)
            return std::nullopt;
        return total;
    }
    return std::nullopt;
}

// Returns a borrowed pointer into the kind's own entry, or nullptr when the type is unknown or its
// kind lists no words. With nullptr, _completenessWarningOnPage skips its test for a mention of
// the kind.
const QStringList *completenessKeywords(const QString &type)
{
    const EntityKind *kind = entityKindOfType(type);
    return kind && !kind->completenessWords.isEmpty() ? &kind->completenessWords : nullptr;
}

// Zero takes the plural too, as in "0 values".
QString plural(qint64 n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

// The smallest rectangle that holds both, used to grow a row word by word when a value spans
// several words.
PageRect unite(const PageRect &a, const PageRect &b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

// Guesses where missed values stand on pages that state a total. The pattern's hits give the rows
// of a column, their usual distance gives the pitch, and gaps much wider than that are filled with
// rectangles until the stated total is reached. Returns the number placed and leaves the figures
// per page in m_pass.lastInference, where _takeInferenceCredit collects them.
int CopilotBridge::_remediateByColumnInference(const QString &type, const QRegularExpression &pattern,
                                               std::optional<int> onlyPage)
{
    // An intent made up from the type alone yields the tally category, so inferred bars are filed
    // under the category of an ordinary redaction of that type.
    const QString category = _tallyCategory(RedactionIntent(RedactionAction::redact, type, type));
    const QString valueText = u'[' + type + u']';
    PassState::Inference inference{type, {}};
    // A page after the first adds to what the pages before it inferred.
    if (onlyPage && *onlyPage > 0 && m_pass.lastInference && m_pass.lastInference->type == type)
        inference = *m_pass.lastInference;
    int count = 0;

    const auto [firstPage, endPage] = _pageSpan(onlyPage, m_pages.size());
    for (qsizetype p = firstPage; p < endPage; ++p) {
        const int page = int(p);
        const OcrPage ocr(m_pages.at(page).words, m_pages.at(page).lines);
        if (ocr.lines().isEmpty() || ocr.words().isEmpty())
            continue;
        // Without a stated total there is no shortfall to measure, so the page is left alone.
        const std::optional<qint64> total = statedTotal(pageTextOf(ocr.lines()));
        if (!total)
            continue;

        QList<PageRect> rows;
        // Hits and rows can differ: a match whose words carry no character span still counts as
        // found, but gives no rectangle to measure the column by.
        qint64 hits = 0;
        for (qsizetype i = 0; i < ocr.lines().size(); ++i) {
            const QList<int> lineWords = ocr.wordsOfLine(int(i));
            forEachHit(pattern, ocr.lines().at(i).text, [&](const QRegularExpressionMatch &m) {
                ++hits;
                std::optional<PageRect> row;
                for (int w : lineWords) {
                    const OcrElement &word = ocr.words().at(w);
                    // Both ranges are half-open offsets into the line's text. A word at 10 to 15
                    // therefore does not belong to a hit at 15 to 20, while one at 14 to 18 does.
                    // The span test comes first because the offsets are optional.
                    if (hasSpan(word) && *word.charStart < m.capturedEnd() && m.capturedStart() < *word.charEnd)
                        row = row ? unite(*row, word.rect) : word.rect;
                }
                if (row)
                    rows.append(*row);
            });
        }
        const qint64 shortfall = *total - hits;
        // Three rows give at least two gaps; with fewer there is nothing to compare a wide gap
        // against, and the median below would have little or nothing to pick from.
        if (shortfall <= 0 || rows.size() < 3)
            continue;

        // The inferred rectangles take the outermost edges of the rows found, so that a missed
        // value as wide as the widest known one is still covered.
        double left = rows.front().left;
        double right = rows.front().right;
        double heightSum = 0;
        for (const PageRect &row : std::as_const(rows)) {
            left = std::min(left, row.left);
            right = std::max(right, row.right);
            heightSum += row.height();
        }
        const double rowHeight = heightSum / double(rows.size());
        // Hits arrive in the order of the recognised lines, which need not run down the page.
        // Sorting by the top edge makes each gap the distance between vertical neighbours.
        std::stable_sort(rows.begin(), rows.end(), [](const PageRect &a, const PageRect &b) { return a.top < b.top; });
        QList<double> gaps;
        for (qsizetype k = 0; k + 1 < rows.size(); ++k)
            gaps.append(rows[k + 1].centerY() - rows[k].centerY());
        QList<double> sortedGaps = gaps;
        std::sort(sortedGaps.begin(), sortedGaps.end());
        // The median keeps one large hole from stretching the pitch: gaps of 20, 60 and 20 give
        // 20, where the mean would give 33. With an even number of gaps the upper of the two
        // middle ones is taken.
        const double pitch = sortedGaps.at(sortedGaps.size() / 2);
        // No column of distinct rows is that dense; without this bound a stated total from the
        // document could fill one page with millions of rectangles.
        if (!(pitch > 0) || pitch < rowHeight / 2 || pitch < 1) {
            qCDebug(lcDetection).noquote() << QStringLiteral("ColumnInference: page %1 skipped, row pitch too small").arg(page);
            continue;
        }

        QList<FoundRect> inferred;
        for (qsizetype k = 0; k < gaps.size() && qint64(inferred.size()) < shortfall; ++k) {
            // A gap counts as a hole only beyond one and a half pitches. With a pitch of 20, a gap
            // of 28 is ordinary unevenness and a gap of 60 is a hole.
            if (!(gaps[k] > 1.5 * pitch))
                continue;
            const double room = double(shortfall - qint64(inferred.size()));
            // A gap of 60 at a pitch of 20 rounds to three steps, so two rows are missing between
            // its ends. The limit to the remaining shortfall is applied while the value is still a
            // double, so a huge quotient is never converted to an integer.
            const double missing = std::min(room, std::max(0.0, std::round(gaps[k] / pitch) - 1));
            for (qint64 l = 1; l <= qint64(missing); ++l) {
                // Steps down from the row above the hole: from a centre of 100 with a pitch of 20,
                // the new centres are 120 and 140, and the known row at 160 is left alone.
                const double centre = rows[k].centerY() + double(l) * pitch;
                const double top = centre - rowHeight / 2;
                inferred.append(FoundRect{PageRect{left, top, right, top + rowHeight}, valueText});
            }
        }
        qCDebug(lcDetection).noquote() << QStringLiteral("ColumnInference: page %1: %2 rows, %3 stated, %4 inferred")
                                              .arg(page)
                                              .arg(rows.size())
                                              .arg(*total)
                                              .arg(inferred.size());
        if (inferred.isEmpty())
            continue;
        const int placed = placeFoundRects(page, inferred, category);
        // Records what placeFoundRects reports rather than how many rows were inferred, since the
        // completeness check adds this figure to the values found.
        inference.placedOnPage.insert(page, placed);
        count += placed;
    }
    // Stored even when nothing was placed, so that a record of another type or an earlier run does
    // not stay behind.
    m_pass.lastInference = inference;
    return count;
}

// Checks the whole document in one go, using the credit of the inference that ran just before.
// _inferAndCheckInSlices does the same work page by page with yields in between.
std::optional<QString> CopilotBridge::_checkEntityCompleteness(const QString &type, const QRegularExpression &pattern,
                                                               int inferredCount)
{
    // Taken once before the loop, because taking the credit also clears the record.
    const QHash<int, int> credit = _takeInferenceCredit(type, inferredCount);
    QStringList warnings;
    for (qsizetype p = 0; p < m_pages.size(); ++p) {
        if (std::optional<QString> warning = _completenessWarningOnPage(type, pattern, int(p), credit.value(int(p), 0)))
            warnings.append(*warning);
    }
    return _recordCompletenessWarnings(warnings);
}

QHash<int, int> CopilotBridge::_takeInferenceCredit(const QString &type, int inferredCount)
{
    // Each page is credited with the rows inferred on it by the inference of this command.
    QHash<int, int> credit;
    if (m_pass.lastInference && m_pass.lastInference->type == type)
        credit = m_pass.lastInference->placedOnPage;
    // The credit can be used once only; a later check would otherwise count these rows again as
    // its own.
    m_pass.lastInference.reset();
    qint64 credited = 0;
    for (int placed : std::as_const(credit))
        credited += placed;
    // A mismatch is only logged. The figures per page still decide the warnings.
    if (credited != inferredCount)
        qCWarning(lcDetection).noquote() << QStringLiteral("Completeness: %1 inferred rows announced, %2 recorded per page")
                                                .arg(inferredCount)
                                                .arg(credited);
    return credit;
}

// Compares the page's stated total with the pattern's hits plus the rows credited to it. With 12
// stated, 9 found and a credit of 2, the warning speaks of 11 detected and 1 missed.
std::optional<QString> CopilotBridge::_completenessWarningOnPage(const QString &type, const QRegularExpression &pattern,
                                                                 int page, int credit) const
{
    const QStringList *keywords = completenessKeywords(type);
    const QList<OcrElement> &lines = m_pages.at(page).lines;
    if (lines.isEmpty())
        return std::nullopt;
    const QString text = pageTextOf(lines);
    const std::optional<qint64> total = statedTotal(text);
    if (!total)
        return std::nullopt;
    qint64 found = 0;
    for (const OcrElement &line : lines)
        found += countHits(pattern, line.text);
    // With fewer than two hits the total may count something else entirely, so the page must also
    // mention one of the kind's words. The text is lowered but the words are not, so they have to
    // be listed in lower case.
    if (keywords && found < 2) {
        const QString lower = text.toLower();
        const bool mentioned = std::any_of(keywords->cbegin(), keywords->cend(),
                                           [&lower](const QString &keyword) { return lower.contains(keyword); });
        if (!mentioned)
            return std::nullopt;
    }
    const qint64 detected = found + credit;
    // More values than stated is no reason to warn.
    if (detected >= *total)
        return std::nullopt;
    const qint64 missed = *total - detected;
    return QStringLiteral("⚠️ Page %1 states %2 entries but only %3 %4 value%5 were detected. %6 value%7 "
                          "may have been missed — review this page manually.")
        .arg(page + 1)
        .arg(*total)
        .arg(detected)
        .arg(type, plural(detected))
        .arg(missed)
        .arg(plural(missed));
}

// Keeps the warnings in the pass state and also returns them as one text for the reply. An empty
// list gives nullopt, so callers append no blank paragraph.
std::optional<QString> CopilotBridge::_recordCompletenessWarnings(const QStringList &warnings)
{
    if (warnings.isEmpty())
        return std::nullopt;
    m_pass.completenessWarnings.append(warnings);
    return warnings.join(u'\n');
}

// Runs the inference over the pages first and the check afterwards. Type and pattern are taken by
// value because they must outlive the suspensions; the slice is only referenced, so the caller has
// to keep it alive until this task has finished.
QCoro::Task<CopilotBridge::Completeness> CopilotBridge::_inferAndCheckInSlices(QString type, QRegularExpression pattern,
                                                                               UiTimeSlice &slice)
{
    Completeness out;
    // A document without pages never enters the inference step, and an older record would then be
    // taken for this command's.
    m_pass.lastInference.reset();
    const qsizetype inferencePages = m_pages.size();
    // Each call handles one page and adds to the record left by the one before, which relies on
    // the pages coming in ascending order from 0.
    QCoro::Task<void> inferring = _forEachInSlices(
        slice, inferencePages, [&](qsizetype page) { out.inferred += _remediateByColumnInference(type, pattern, int(page)); });
    co_await std::move(inferring);
    // Must wait until the inference has covered its pages, since the credit is complete only then.
    const QHash<int, int> credit = _takeInferenceCredit(type, out.inferred);
    QStringList warnings;
    QCoro::Task<void> checking = _forEachInSlices(slice, m_pages.size(), [&](qsizetype page) {
        if (std::optional<QString> warning = _completenessWarningOnPage(type, pattern, int(page), credit.value(int(page), 0)))
            warnings.append(*warning);
    });
    co_await std::move(checking);
    out.warning = _recordCompletenessWarnings(warnings);
    co_return out;
}

} // namespace quendral
