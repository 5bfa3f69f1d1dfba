// Values that stand beside a printed field label ("Account No.", "Mailing Address:").
#include "detection/copilot_bridge.h"
#include "detection/ecma_text.h"
#include "detection/matching_patterns.h"
#include "detection/ocr_page.h"
#include "detection/redaction_intent.h"
#include "services/log_categories.h"

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

constexpr double kRowTolerance = 15; // pixels between vertical centres that still count as one row
constexpr int kCardLicenseDigits = 5; // fewest digits of a licence number behind a card's short label

const QSet<QString> &addressLabelWords()
{
    static const QSet<QString> words{
        QStringLiteral("address"),     QStringLiteral("address:"), QStringLiteral("mailing"),
        QStringLiteral("home"),        QStringLiteral("residential"), QStringLiteral("property"),
        QStringLiteral("physical"),    QStringLiteral("street"),   QStringLiteral("business"),
    };
    return words;
}

bool onSameRow(const PageRect &a, const PageRect &b)
{
    return std::abs(a.centerY() - b.centerY()) <= kRowTolerance;
}

// A word with at least `minDigits` digits that is no section number or form name. One or two
// digits are a box number or an ordinal however OCR framed them ("[14", "|14", "2nd", "not}13").
bool isAccountValue(const QString &word, int minDigits = 1)
{
    return countAsciiDigits(word) >= std::max(minDigits, 3)
           && !hasHit(matchingPatterns().sectionOrFormName, ecmaTrimmed(word));
}

bool holdsAccountValue(const QString &text, int minDigits = 1)
{
    const QStringList words = ecmaSplitOnWhiteSpace(text);
    return std::any_of(words.cbegin(), words.cend(), [minDigits](const QString &w) { return isAccountValue(w, minDigits); });
}

// A loose "account" label counts only with a number: on the line outside parentheses, or, for
// a line without digits, a number of three digits or more just right of it on the same row.
// "7 List account number(s) here" and "section 403(b)(7)" carry none.
bool looseAccountHasValue(const OcrPage &ocr, int labelIndex)
{
    const MatchingPatterns &p = matchingPatterns();
    const OcrElement &label = ocr.lines().at(labelIndex);
    if (containsAsciiDigit(label.text)) {
        const QStringList words = ecmaSplitOnWhiteSpace(label.text);
        return std::any_of(words.cbegin(), words.cend(), [&p](const QString &word) {
            QString outsideParentheses = word;
            outsideParentheses.remove(p.parenthesised);
            return containsAsciiDigit(outsideParentheses) && isAccountValue(word);
        });
    }
    for (qsizetype j = 0; j < ocr.lines().size(); ++j) {
        const OcrElement &other = ocr.lines().at(j);
        if (j != labelIndex && onSameRow(other.rect, label.rect) && other.rect.left > label.rect.left
            && !hasHit(p._pageHeaderPattern, other.text) && countAsciiDigits(other.text) >= 3
            && holdsAccountValue(other.text, 3))
            return true;
    }
    return false;
}

bool isLabelLine(const OcrPage &ocr, int index, const QString &target)
{
    const MatchingPatterns &p = matchingPatterns();
    const QString &text = ocr.lines().at(index).text;
    if (target == QLatin1String("license"))
        return hasHit(p._licenseLabelRegex, text) || hasHit(p.licenseCardLabel, text);
    if (target == QLatin1String("account")) {
        if (hasHit(p._accountLabelStrictRegex, text))
            return true;
        return hasHit(p._accountLabelLooseRegex, text) && !hasHit(p._pageHeaderPattern, text)
               && looseAccountHasValue(ocr, index);
    }
    if (target == QLatin1String("address"))
        return hasHit(p._addressLabelRegex, text);
    return text.toLower().contains(target);
}

bool isCapitalsLine(const QString &text)
{
    return text == text.toUpper() && text.contains(u' ') && hasHit(matchingPatterns().capitalsLine, text);
}

// The parts of an address that a form may label one by one under its address label.
const QSet<QString> &addressPartLabels()
{
    static const QSet<QString> words{
        QStringLiteral("attn"),  QStringLiteral("street"), QStringLiteral("city"),    QStringLiteral("town"),
        QStringLiteral("state"), QStringLiteral("zip"),    QStringLiteral("apt"),     QStringLiteral("suite"),
        QStringLiteral("unit"),  QStringLiteral("country"), QStringLiteral("province"), QStringLiteral("postcode"),
    };
    return words;
}

// Whether a label's words name a part of the address ("City:", "Zip Code:").
bool namesAddressPart(const QString &label)
{
    const QStringList words = ecmaSplitOnWhiteSpace(label.toLower().remove(u'.'));
    return std::any_of(words.cbegin(), words.cend(), [](const QString &w) { return addressPartLabels().contains(w); });
}

// A line that opens with its own label is the next field ("Phone: 555-0100", "Screening
// Questionnaire: yes").
bool opensOtherField(const QString &trimmed)
{
    const QRegularExpressionMatch m = matchingPatterns().leadingFieldLabel.match(trimmed);
    return m.hasMatch() && !namesAddressPart(m.captured(1));
}

// The form's own running text beside or below the label: lower-case words without a digit
// or a capital ("return, a negligence", "penalty or other"); "c/o" opens an address.
bool isInstructionText(const QString &trimmed)
{
    return !trimmed.isEmpty() && trimmed.at(0).isLower() && !containsAsciiDigit(trimmed)
           && std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isUpper(); })
           && !hasHit(matchingPatterns()._nonNumericAddressStartRegex, trimmed);
}

// A text that is a label or a pointer rather than an address: "same as above", the form's
// label for the parts of an address ("City or town, state or province, ..."), its running
// text, the name of another personal field ("Date of Birth (mm/dd/yyyy)"), or the next fields'
// empty labels ("City: State: Zip:").
bool isNoAddress(const QString &trimmed)
{
    const MatchingPatterns &p = matchingPatterns();
    if (hasHit(p.sameAsValue, trimmed) || hasHit(p.addressPartsLabel, trimmed) || isInstructionText(trimmed)
        || hasHit(p.otherFieldName, trimmed))
        return true;
    if (!hasHit(p.innerFieldLabel, trimmed))
        return false;
    const QString rest = QString(trimmed).remove(p.innerFieldLabel);
    return std::none_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool stopsAddress(const QString &trimmed)
{
    const MatchingPatterns &p = matchingPatterns();
    return trimmed.isEmpty() || hasHit(p._addressStopRegex, trimmed) || hasHit(p._addressLabelRegex, trimmed)
           || isCapitalsLine(trimmed) || opensOtherField(trimmed) || isNoAddress(trimmed);
}

// An address label on its line: where the label starts and ends, and where its value starts.
// A parenthesis the label opens ("Address (number, street, and apt. or suite no.)") is the
// label's, up to its close or the line's end. The value follows the last colon; without one it
// follows the label, unless the form's own reference stands there ("See instructions."), which
// leaves the line no value.
// The value on the label line ends at the next column and at the next field's label
// ("PO Box 77   Phone: 555-0100"); the words in front of the label count only from its column.
struct AddressLabelSpan {
    qsizetype columnStart = 0;
    qsizetype labelStart = 0;
    qsizetype labelEnd = 0;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
};

AddressLabelSpan addressLabelSpan(const QString &text, const QList<qsizetype> &columns)
{
    const MatchingPatterns &p = matchingPatterns();
    const QRegularExpressionMatch hit = p._addressLabelRegex.match(text);
    AddressLabelSpan span{0, hit.capturedStart(), hit.capturedEnd(), hit.capturedEnd(), text.size()};
    if (span.labelEnd > 0 && text.at(span.labelEnd - 1) == u'(') {
        const qsizetype close = text.indexOf(u')', span.labelEnd);
        span.labelEnd = close < 0 ? text.size() : close + 1;
    }
    for (qsizetype start : columns) {
        if (start <= span.labelStart)
            span.columnStart = start;
        else if (start >= span.labelEnd && span.valueEnd == text.size())
            span.valueEnd = start;
    }
    // The label's own colon, where it has one, else the first after it within its column.
    if (const qsizetype colon = text.indexOf(u':', std::max<qsizetype>(span.labelEnd - 1, 0));
        colon >= 0 && colon < span.valueEnd)
        span.valueStart = colon + 1;
    else if (hasHit(p.formReference, ecmaTrimmed(text.sliced(span.labelEnd, span.valueEnd - span.labelEnd))))
        span.valueStart = span.valueEnd;
    else
        span.valueStart = span.labelEnd;
    for (QRegularExpressionMatchIterator it = p.innerFieldLabel.globalMatch(text, span.valueStart); it.hasNext();) {
        const QRegularExpressionMatch label = it.next();
        if (label.capturedStart(1) >= span.valueEnd)
            break;
        if (!namesAddressPart(label.captured(1))) {
            span.valueEnd = label.capturedStart(1);
            break;
        }
    }
    return span;
}

// A line that holds a letter or a digit; a stray mark set apart from its line holds neither.
bool holdsLetterOrDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The line of `lines` right under `given`, as CopilotBridge::_windowsLineDirectlyBelow finds it.
std::optional<int> lineDirectlyBelow(const QList<OcrElement> &lines, const PageRect &given, const QSet<int> &excluded)
{
    const double height = given.height();
    std::optional<int> best;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        if (excluded.contains(int(j)))
            continue;
        const PageRect &r = lines.at(j).rect;
        const bool below = r.top >= given.top + 0.5 * height && r.top - given.bottom <= height;
        const bool overlaps = r.left < given.right && r.right > given.left;
        if (below && overlaps && (!best || r.top < lines.at(*best).rect.top))
            best = int(j);
    }
    return best;
}

// The first value line of an address label (a valid line of `lines`): the nearest line beside
// it on its row, within the label's width or a few letters, else the line directly below it.
std::optional<int> firstValueLine(const QList<OcrElement> &lines, int labelIndex)
{
    const PageRect &label = lines.at(labelIndex).rect;
    const double margin = 0.25 * label.height();

    std::optional<int> first;
    double bestGap = 0;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        if (j == labelIndex)
            continue;
        const PageRect &r = lines.at(j).rect;
        const double centre = r.centerY();
        if (centre < label.top - margin || centre > label.bottom + margin || r.left < label.right - margin)
            continue;
        const double gap = r.left - label.right;
        // Further off than the label is wide, and than a few letters, is the next column.
        if (gap > std::max(label.width(), 4 * label.height()))
            continue;
        if (!first || gap < bestGap) {
            first = int(j);
            bestGap = gap;
        }
    }
    if (!first)
        first = lineDirectlyBelow(lines, label, {labelIndex});
    return first;
}

// A value line's words in the value's column: the first of its columns that does not end left
// of `left`. OCR may run a line on across a form's gap into the next column ("ATTN: iViveLabs
// Limited      TOTAL AMOUNT DUE ON …"), which holds no part of the address.
QList<int> wordsInColumn(const OcrPage &ocr, int line, double left)
{
    for (const QList<int> &column : ocr.columnsOfLine(line)) {
        if (boxOfWords(ocr, column).right >= left)
            return column;
    }
    return {};
}

// The lines of an address under or beside its label that has none after it, each as its words
// in the value's column: the first value line, then each one straight under the column's part
// of the line before, passing over lines of stray marks.
QList<QList<int>> addressValueLines(const OcrPage &ocr, int labelIndex)
{
    constexpr qsizetype kMostLines = 4;
    const std::optional<int> firstLine = firstValueLine(ocr.lines(), labelIndex);
    if (!firstLine)
        return {};
    QList<QList<int>> parts;
    const QList<int> first = wordsInColumn(ocr, *firstLine, ocr.lines().at(labelIndex).rect.left);
    if (first.isEmpty())
        return {};
    parts.append(first);
    QSet<int> excluded{labelIndex, *firstLine};
    while (parts.size() < kMostLines) {
        const PageRect above = boxOfWords(ocr, parts.back());
        const std::optional<int> next = lineDirectlyBelow(ocr.lines(), above, excluded);
        if (!next)
            break;
        excluded.insert(*next);
        const QList<int> part = wordsInColumn(ocr, *next, above.left);
        if (part.isEmpty())
            break;
        if (holdsLetterOrDigit(textOfWords(ocr, part)))
            parts.append(part);
    }
    return parts;
}

void addressValues(const OcrPage &ocr, int labelIndex, int page, QList<FoundRect> &batch)
{
    const MatchingPatterns &p = matchingPatterns();
    const QString &text = ocr.lines().at(labelIndex).text;
    const AddressLabelSpan span = addressLabelSpan(text, ocr.columnStarts(labelIndex));
    const QString afterLabel = ecmaTrimmed(text.sliced(span.valueStart, span.valueEnd - span.valueStart));

    const bool onLabelLine = !afterLabel.isEmpty();
    const QList<QList<int>> valueLines = onLabelLine ? QList<QList<int>>{} : addressValueLines(ocr, labelIndex);
    const QString firstValue = onLabelLine ? afterLabel
                               : valueLines.isEmpty() ? QString()
                                                      : textOfWords(ocr, valueLines.front());
    // A value with a house number is left to the "Address" pattern.
    if (firstValue.isEmpty() || hasHit(p.startsWithDigit, firstValue) || isNoAddress(firstValue)) {
        qCDebug(lcDetection).noquote() << QStringLiteral("LabelSearch: page %1, line %2: address gate closed (%3)")
                                              .arg(page)
                                              .arg(labelIndex)
                                              .arg(firstValue.isEmpty()                    ? QStringLiteral("no value")
                                                   : hasHit(p.startsWithDigit, firstValue) ? QStringLiteral("starts with a digit")
                                                                                           : QStringLiteral("no address"));
        return;
    }
    qCDebug(lcDetection).noquote() << QStringLiteral("LabelSearch: page %1, line %2: address gate open, c/o or PO box: %3")
                                          .arg(page)
                                          .arg(labelIndex)
                                          .arg(hasHit(p._nonNumericAddressStartRegex, firstValue));

    if (onLabelLine) {
        for (int w : ocr.wordsOfLine(labelIndex)) {
            const OcrElement &word = ocr.words().at(w);
            const QString trimmed = ecmaTrimmed(word.text);
            if (trimmed.isEmpty() || addressLabelWords().contains(trimmed.toLower()))
                continue;
            // The label's own parenthesis is not covered with the value after it, nor the next
            // column or field.
            if (hasSpan(word)
                && (*word.charStart < span.columnStart
                    || (*word.charStart >= span.labelStart && *word.charStart < span.valueStart)
                    || *word.charStart >= span.valueEnd))
                continue;
            batch.append(FoundRect{word.rect, trimmed});
        }
        qCDebug(lcDetection).noquote() << QStringLiteral("LabelSearch: page %1, line %2: 1 address lines").arg(page).arg(labelIndex);
        return;
    }
    qsizetype collected = 0;
    for (const QList<int> &line : valueLines) {
        if (collected == 3 || stopsAddress(textOfWords(ocr, line)))
            break;
        ++collected;
        for (int w : line) {
            const OcrElement &word = ocr.words().at(w);
            if (const QString trimmed = ecmaTrimmed(word.text); !trimmed.isEmpty())
                batch.append(FoundRect{word.rect, trimmed});
        }
    }
    qCDebug(lcDetection).noquote()
        << QStringLiteral("LabelSearch: page %1, line %2: %3 address lines").arg(page).arg(labelIndex).arg(collected);
}

void fieldValues(const OcrPage &ocr, int labelIndex, const QString &target, QList<FoundRect> &batch)
{
    const bool account = target == QLatin1String("account");
    // A card's short label ("DL NO.") vouches only for a value shaped like a licence number,
    // not for the "5" of "DL 5 of 7".
    const QString &labelText = ocr.lines().at(labelIndex).text;
    const int valueDigits = target == QLatin1String("license") && !hasHit(matchingPatterns()._licenseLabelRegex, labelText)
                                ? kCardLicenseDigits
                                : 1;
    const auto isValue = [account, valueDigits](const QString &text, int minDigits) {
        return account ? isAccountValue(text, minDigits) : countAsciiDigits(text) >= std::max(minDigits, valueDigits);
    };
    const qsizetype before = batch.size();
    for (int w : ocr.wordsOfLine(labelIndex)) {
        const OcrElement &word = ocr.words().at(w);
        if (isValue(word.text, 1))
            batch.append(FoundRect{word.rect, word.text});
    }
    if (batch.size() > before)
        return;
    const int minDigits = account ? 3 : 1;
    const PageRect &label = ocr.lines().at(labelIndex).rect;
    for (const OcrElement &word : ocr.words()) {
        if (isValue(word.text, minDigits) && onSameRow(word.rect, label) && word.rect.left >= label.left)
            batch.append(FoundRect{word.rect, word.text});
    }
}

} // namespace

int CopilotBridge::_createLabelAdHocRects(const RedactionIntent &intent, MatchedTexts &matchedTexts,
                                          std::optional<int> onlyPage)
{
    const QString target = intent.target().toLower();
    const QString category = _tallyCategory(intent);
    int count = 0;
    const auto [firstPage, endPage] = _pageSpan(onlyPage, m_pages.size());
    for (qsizetype p = firstPage; p < endPage; ++p) {
        const int page = int(p);
        const OcrPage ocr(m_pages.at(page).words, pageLines(page));
        QList<FoundRect> batch;
        int labelLines = 0;
        for (qsizetype i = 0; i < ocr.lines().size(); ++i) {
            const int line = int(i);
            if (ecmaTrimmed(QStringView(ocr.lines().at(line).text)).isEmpty() || !isLabelLine(ocr, line, target))
                continue;
            ++labelLines;
            const qsizetype before = batch.size();
            if (target == QLatin1String("address"))
                addressValues(ocr, line, page, batch);
            else
                fieldValues(ocr, line, target, batch);
            qCDebug(lcDetection).noquote() << QStringLiteral("LabelSearch: page %1, line %2: %3 value rects")
                                                  .arg(page)
                                                  .arg(line)
                                                  .arg(batch.size() - before);
        }
        qCDebug(lcDetection).noquote() << QStringLiteral("LabelSearch: page %1: %2 label lines, %3 value rects, %4 lines, "
                                                         "%5 words")
                                              .arg(page)
                                              .arg(labelLines)
                                              .arg(batch.size())
                                              .arg(ocr.lines().size())
                                              .arg(ocr.words().size());
        if (batch.isEmpty())
            continue;
        QStringList placedTexts;
        count += placeFoundRects(page, batch, category, &placedTexts);
        for (const QString &text : std::as_const(placedTexts))
            matchedTexts.insert(ecmaTrimmed(text));
    }
    return count;
}

QList<int> CopilotBridge::_windowsValueLinesForLabel(const QList<OcrElement> &lines, int labelIndex)
{
    if (labelIndex < 0 || labelIndex >= lines.size())
        return {};
    const std::optional<int> first = firstValueLine(lines, labelIndex);
    if (!first)
        return {};

    QList<int> result{*first};
    QSet<int> excluded{labelIndex, *first};
    while (result.size() < 4) {
        const std::optional<int> next = _windowsLineDirectlyBelow(lines, result.back(), excluded);
        if (!next)
            break;
        result.append(*next);
        excluded.insert(*next);
    }
    return result;
}

std::optional<int> CopilotBridge::_windowsLineDirectlyBelow(const QList<OcrElement> &lines, int index,
                                                            const QSet<int> &excluded)
{
    if (index < 0 || index >= lines.size())
        return std::nullopt;
    return lineDirectlyBelow(lines, lines.at(index).rect, excluded);
}

} // namespace quendral
