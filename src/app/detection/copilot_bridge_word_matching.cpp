// Mapping pattern hits and plain target texts to the OCR words that carry them.
#include "detection/copilot_bridge.h"
#include "detection/city_lines.h"
#include "detection/ecma_text.h"
#include "detection/entity_patterns.h"
#include "detection/matching_patterns.h"
#include "detection/name_filter.h"
#include "detection/ocr_page.h"
#include "detection/ocr_word_clean.h"
#include "detection/redaction_intent.h"
#include "detection/text_target.h"
#include "services/ecma_regex.h"
#include "services/log_categories.h"
#include "services/settings/redaction_settings.h"

#include <QSet>

namespace quendral {

namespace {

bool endsStitchable(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar last = text.back();
    return last == u'-' || last == u'/' || last == u'.' || isAsciiDigit(last);
}

bool passes(const ContextFilter &filter, const QString &hit, const QString &context)
{
    return !filter || filter(hit, context);
}

bool anyTablePatternHits(const QString &text)
{
    for (const EntityPattern &entry : _entityPatterns().entries()) {
        if (hasHit(entry.pattern, text))
            return true;
    }
    return false;
}

qsizetype furthestTableHitEnd(const QString &text)
{
    qsizetype furthest = 0;
    for (const EntityPattern &entry : _entityPatterns().entries())
        forEachHit(entry.pattern, text,
                   [&furthest](const QRegularExpressionMatch &m) { furthest = std::max(furthest, m.capturedEnd()); });
    return furthest;
}

// A word's text taken as a piece of a hit: one of its pieces, or (from two characters) inside it.
bool wordLiesInHit(const QString &wordLower, const QString &hitLower, const QStringList &pieces)
{
    return !wordLower.isEmpty() && (pieces.contains(wordLower) || (wordLower.size() >= 2 && hitLower.contains(wordLower)));
}

// Whether two neighbouring words' boxes lie closer than a blank between words: under a third
// of the text's height apart, along the line whichever way it runs on the page.
bool closerThanABlank(const PageRect &a, const PageRect &b)
{
    const double across = std::max(b.left - a.right, a.left - b.right);
    const double down = std::max(b.top - a.bottom, a.top - b.bottom);
    if (down > across)
        return down < std::min(a.width(), b.width()) / 3;
    return across < std::min(a.height(), b.height()) / 3;
}

// The words before a hit that the OCR split off its value ("lindsay." "holden@example.org",
// "lindsay" ".holden@example.org", "ke" "lda@example.org"): glued to the hit without the blank,
// the pattern's hit starts inside them and still runs to the hit's end. The blank must fall at a
// full stop, an underscore, a hyphen or a plus, or be narrower than a blank between words. At
// most three, nearest first.
QList<int> splitOffBefore(const QRegularExpression &pattern, const OcrPage &ocr, const QList<int> &lineWords,
                          qsizetype first, QString glued)
{
    static const QString splitters = QStringLiteral("._-+");
    QList<int> found;
    for (qsizetype j = first - 1; j >= 0 && found.size() < 3 && !glued.isEmpty(); --j) {
        const OcrElement &word = ocr.words().at(lineWords[j]);
        const QString before = ecmaTrimmed(word.text);
        if (before.isEmpty()
            || !(splitters.contains(before.back()) || splitters.contains(glued.front())
                 || closerThanABlank(word.rect, ocr.words().at(lineWords[j + 1]).rect)))
            break;
        glued.prepend(before);
        const QRegularExpressionMatch m = pattern.match(glued);
        if (!m.hasMatch() || m.capturedStart() >= before.size() || m.capturedEnd() < glued.size())
            break;
        found.append(lineWords[j]);
    }
    return found;
}

// Words that hold an e-mail domain after "@" whose local part the OCR garbled
// ("patient7?@example.com"): the pattern finds none of it, and the word is covered whole.
void addGarbledAddresses(const QList<OcrElement> &words, QList<PageRect> &rects, QStringList &texts)
{
    const QRegularExpression &domain = matchingPatterns().addressDomain;
    const QSet<PageRect> taken(rects.cbegin(), rects.cend());
    for (const OcrElement &word : words) {
        const QString trimmed = ecmaTrimmed(word.text);
        const QRegularExpressionMatch m = domain.match(trimmed);
        if (!m.hasMatch() || m.capturedStart() == 0 || taken.contains(word.rect))
            continue;
        rects.append(word.rect);
        texts.append(trimmed);
    }
}

const QRegularExpression &streetPattern()
{
    return *_entityPatterns().value(entity_type::address);
}

// The city lines that finish the streets taken (without their comma the patterns miss them):
// their words, or their lines when black-outs run the full line.
void addCityLinesAfterStreets(const OcrPage &ocr, const QRegularExpression &street, const ContextFilter &filter,
                              QList<PageRect> &rects, QStringList &texts)
{
    const bool fullLine = RedactionSettings::instance().style() == RedactionStyle::fullLine;
    QSet<int> lines;
    for (int w : cityLineWordsAfterStreets(ocr, street, filter)) {
        const OcrElement &word = ocr.words().at(w);
        if (!fullLine || !word.lineIndex) {
            rects.append(word.rect);
            texts.append(word.text);
        } else if (!lines.contains(*word.lineIndex)) {
            lines.insert(*word.lineIndex);
            rects.append(ocr.lines().at(*word.lineIndex).rect);
            texts.append(ocr.lines().at(*word.lineIndex).text);
        }
    }
}

// Digits with thousands commas or a decimal part, as amounts are written ("200", "1,250",
// "245.45"); and of those the ones with cents, which no value's digits run across.
bool isWholeAmount(const QString &word)
{
    return hasHit(matchingPatterns().wholeAmount, word);
}

bool isDecimalAmount(const QString &word)
{
    return hasHit(matchingPatterns().amountWithCents, word);
}

// Where the letters and digits of a glued window begin and end: a hit must span them all, so
// that no word of the window is only partly a value.
std::pair<qsizetype, qsizetype> alphanumericSpan(const QString &glued)
{
    qsizetype first = 0;
    while (first < glued.size() && !glued[first].isLetterOrNumber())
        ++first;
    qsizetype end = glued.size();
    while (end > first && !glued[end - 1].isLetterOrNumber())
        --end;
    return {first, end};
}

// Whether position i of the text falls inside a run of digits.
bool splitsDigits(const QString &text, qsizetype i)
{
    const auto digitAt = [&text](qsizetype k) { return k >= 0 && k < text.size() && isAsciiDigit(text[k]); };
    return digitAt(i - 1) && digitAt(i);
}

// Whether a hit cuts a number at its start or its end ("654321 4850" of "98-7654321
// 48500.00"): a value that begins or ends inside a number is no value.
bool cutsDigits(const QString &text, qsizetype start, qsizetype end)
{
    return splitsDigits(text, start) || splitsDigits(text, end);
}

QString patternPreview(const QRegularExpression *pattern)
{
    return pattern ? pattern->pattern().left(20) : QStringLiteral("null");
}

// The characters ECMAScript patterns give a meaning to.
QString escapeForPattern(const QString &text)
{
    static const QString syntax = QStringLiteral("^$\\.*+?()[]{}|/");
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (syntax.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

int CopilotBridge::_createAdHocRects(const RedactionIntent &intent, const QRegularExpression *pattern,
                                     MatchedTexts &matchedTexts, std::optional<int> onlyPage)
{
    if (!onlyPage || *onlyPage == 0)
        qCDebug(lcDetection).noquote() << QStringLiteral("AdHoc: %1 OCR pages, regex=%2...")
                                          .arg(m_pages.size())
                                          .arg(patternPreview(pattern));
    const QString category = _tallyCategory(intent);
    const TextTarget target(pattern ? QString() : intent.target());
    const ContextFilter filter =
        pattern ? contextFilter(intent.type(), [](const QString &c) { return isLikelyPersonName(c); }) : ContextFilter();

    int count = 0;
    const auto [firstPage, endPage] = _pageSpan(onlyPage, m_pages.size());
    for (qsizetype p = firstPage; p < endPage; ++p) {
        const int page = int(p);
        const QList<OcrElement> words = pageWords(page);
        const QList<OcrElement> lines = pageLines(page);
        QList<PageRect> rects;
        QStringList texts;
        if (!pattern) {
            _textModeRects(target, lines, words, rects, texts);
        } else {
            _matchRegexToWords(*pattern, lines, words, rects, texts, filter, page);
            if (intent.type() == entity_type::ssn)
                _matchRegexToWords(_maskedSsnRegex(), lines, words, rects, texts, filter, page);
            if (intent.type() == entity_type::email)
                addGarbledAddresses(words, rects, texts);
            if (intent.type() == entity_type::address && pattern->pattern() == streetPattern().pattern())
                addCityLinesAfterStreets(OcrPage(words, lines), *pattern, filter, rects, texts);
        }
        qCDebug(lcDetection).noquote() << QStringLiteral("AdHoc page %1: %2 rects from %3 words, %4 lines")
                                              .arg(page)
                                              .arg(rects.size())
                                              .arg(words.size())
                                              .arg(lines.size());
        if (rects.isEmpty())
            continue;
        QList<FoundRect> found;
        found.reserve(rects.size());
        for (qsizetype i = 0; i < rects.size(); ++i)
            found.append(FoundRect{rects[i], texts.value(i)});
        QStringList placedTexts;
        count += placeFoundRects(page, found, category, &placedTexts);
        for (const QString &text : std::as_const(placedTexts))
            matchedTexts.insert(ecmaTrimmed(text));
    }
    return count;
}

void CopilotBridge::_textModeRects(const TextTarget &target, const QList<OcrElement> &lines,
                                   const QList<OcrElement> &words, QList<PageRect> &rects, QStringList &texts) const
{
    if (target.isEmpty())
        return;
    const OcrPage ocr(words, lines);
    const bool fullLine = RedactionSettings::instance().style() == RedactionStyle::fullLine;
    QSet<int> coveredLines;

    const auto collectMatch = [&](const OcrElement &word) {
        if (fullLine && word.lineIndex) {
            const int line = *word.lineIndex;
            if (coveredLines.contains(line))
                return;
            coveredLines.insert(line);
            rects.append(ocr.lines().at(line).rect);
            texts.append(ocr.lines().at(line).text);
            return;
        }
        rects.append(word.rect);
        texts.append(word.text);
    };
    // Reveal and the review match by the same rules (TextTarget), so what is taken here is
    // what they find.
    const auto matchExact = [&target](const QString &cleaned) { return target.matchesExactly(cleaned); };
    const auto matchFuzzy = [&target](const QString &cleaned) { return target.matchesLoosely(cleaned); };
    const auto walk = [&](const std::function<bool(const QString &)> &matches) {
        const qsizetype before = rects.size();
        for (const OcrElement &word : ocr.words()) {
            const QString cleaned = _cleanOcrWord(word.text);
            if (!cleaned.isEmpty() && matches(cleaned))
                collectMatch(word);
        }
        return rects.size() > before;
    };

    if (walk(matchExact) || walk(matchFuzzy) || ocr.lines().isEmpty())
        return;
    for (const OcrElement &line : ocr.lines()) {
        if (target.isCarriedBy(line.text)) {
            rects.append(line.rect);
            texts.append(line.text);
        }
    }
}

// One call of _matchRegexToWords: what it matches, on which page, and where its finds go.
struct CopilotBridge::RegexMatchRun {
    const QRegularExpression &pattern;
    const OcrPage ocr;
    const ContextFilter &filter;
    const int page;
    const bool fullLine;
    QList<PageRect> &rects;
    QStringList &texts;
    QSet<int> coveredLines{};

    void add(const PageRect &rect, const QString &text)
    {
        rects.append(rect);
        texts.append(text);
    }
};

namespace {

// The end of line `a` that may be glued to line `b` below it, or nothing. A line whose own
// table hits end before its end offers the tail after them.
std::optional<QString> stitchableEnd(QString a, const QString &b)
{
    const bool g = anyTablePatternHits(a);
    const bool h = anyTablePatternHits(b);
    bool hasTail = false;
    if (g && !h && !b.isEmpty()) {
        const qsizetype furthest = furthestTableHitEnd(a);
        if (furthest > 0 && furthest < a.size()) {
            const QString tail = ecmaTrimmedStart(QStringView(a).sliced(furthest)).toString();
            if (endsStitchable(tail)) {
                a = tail;
                hasTail = true;
            }
        }
    }
    if (a.isEmpty() || b.isEmpty() || (!hasTail && g) || h || !endsStitchable(a))
        return std::nullopt;
    return a;
}

// The words of the line that a hit over [hitStart, hitEnd) overlaps by their spans, and the
// position among `lineWords` of the first of them.
QList<int> overlappedWords(const OcrPage &ocr, const QList<int> &lineWords, qsizetype hitStart, qsizetype hitEnd,
                           qsizetype &first)
{
    QList<int> overlapped;
    first = -1;
    for (qsizetype j = 0; j < lineWords.size(); ++j) {
        const OcrElement &word = ocr.words().at(lineWords[j]);
        if (hasSpan(word) && *word.charStart < hitEnd && *word.charEnd > hitStart) {
            overlapped.append(lineWords[j]);
            if (first < 0)
                first = j;
        }
    }
    return overlapped;
}

} // namespace

void CopilotBridge::_matchRegexToWords(const QRegularExpression &pattern, const QList<OcrElement> &lines,
                                       const QList<OcrElement> &words, QList<PageRect> &rects, QStringList &texts,
                                       const ContextFilter &filter, int page)
{
    const bool fullLine = RedactionSettings::instance().style() == RedactionStyle::fullLine;
    RegexMatchRun run{pattern, OcrPage(words, lines), filter, page, fullLine, rects, texts};
    const qsizetype firstOfCall = rects.size();

    // 1. Hits on lines, and hits that run across the end of a line into the next.
    for (qsizetype li = 0; li < run.ocr.lines().size(); ++li) {
        const int i = int(li);
        if (ecmaTrimmed(QStringView(run.ocr.lines().at(i).text)).isEmpty())
            continue;
        if (run.ocr.hasLine(i + 1))
            _matchAcrossLineEnd(run, i);
        _matchOnLine(run, i);
    }

    QSet<PageRect> collected;
    for (qsizetype r = firstOfCall; r < rects.size(); ++r)
        collected.insert(rects[r]);
    _matchInsideWords(run, collected);
    _matchSplitValues(run, collected);
}

void CopilotBridge::_matchAcrossLineEnd(RegexMatchRun &run, int i)
{
    const OcrPage &ocr = run.ocr;
    const QString b = ecmaTrimmedStart(ocr.lines().at(i + 1).text).toString();
    // A line that once continued a stitch never starts one, in later commands too.
    if (m_pass.stitchedLines.contains({run.page, i}))
        return;
    const std::optional<QString> a = stitchableEnd(ecmaTrimmedEnd(ocr.lines().at(i).text).toString(), b);
    if (!a)
        return;
    const QString context = ocr.context(i);
    QStringList candidates{*a + b};
    if (!a->endsWith(u'-') && a->contains(u'-'))
        candidates.append(*a + u'-' + b);
    for (const QString &candidate : std::as_const(candidates)) {
        forEachHit(run.pattern, candidate, [&](const QRegularExpressionMatch &m) {
            const qsizetype start = m.capturedStart();
            if (start > 1 || start >= a->size() || m.capturedEnd() <= a->size())
                return;
            // The next line's words are glued whole or not at all ("200 400 600" and
            // "14 Other" are no phone).
            if (splitsDigits(candidate, m.capturedEnd()))
                return;
            const QString hit = m.captured();
            if (hasHit(matchingPatterns().digitsOnly, hit) || !passes(run.filter, hit, context))
                return;
            const QString hitLower = hit.toLower();
            const QStringList pieces = splitOnSpaceAndHyphen(hitLower);
            for (const OcrElement &word : ocr.words()) {
                if (word.lineIndex != i && word.lineIndex != i + 1)
                    continue;
                if (wordLiesInHit(ecmaTrimmed(word.text.toLower()), hitLower, pieces))
                    run.add(word.rect, word.text);
            }
            qCDebug(lcDetection).noquote()
                << QStringLiteral("CROSS-LINE STITCH: page %1, line %2 joined with the next").arg(run.page).arg(i);
            m_pass.stitchedLines.insert({run.page, i + 1});
        });
    }
}

void CopilotBridge::_matchOnLine(RegexMatchRun &run, int i)
{
    const OcrPage &ocr = run.ocr;
    const OcrElement &line = ocr.lines().at(i);
    const QString context = ocr.context(i);
    const QList<int> lineWords = ocr.wordsOfLine(i);
    forEachHit(run.pattern, line.text, [&](const QRegularExpressionMatch &m) {
        const QString hit = m.captured();
        if (!passes(run.filter, hit, context))
            return;
        if (run.fullLine) {
            if (!run.coveredLines.contains(i)) {
                run.coveredLines.insert(i);
                run.add(line.rect, line.text);
            }
            return;
        }
        qsizetype first = -1;
        const QList<int> overlapped = overlappedWords(ocr, lineWords, m.capturedStart(), m.capturedEnd(), first);
        // A hit across words takes them whole: one that starts or ends inside a number
        // joins the ends of two amounts, not a value.
        if (overlapped.size() > 1 && cutsDigits(line.text, m.capturedStart(), m.capturedEnd()))
            return;
        for (int w : overlapped)
            run.add(ocr.words().at(w).rect, ocr.words().at(w).text);
        if (!overlapped.isEmpty()) {
            // Only a hit that starts where its first word starts can continue a word before.
            if (*ocr.words().at(lineWords[first]).charStart == m.capturedStart()) {
                for (int w : splitOffBefore(run.pattern, ocr, lineWords, first, hit))
                    run.add(ocr.words().at(w).rect, ocr.words().at(w).text);
            }
            return;
        }
        _matchHitByText(run, i, hit);
    });
}

// A hit no word's span overlaps: the line's words that lie in it by their text, or else the
// line's box.
void CopilotBridge::_matchHitByText(RegexMatchRun &run, int i, const QString &hit)
{
    const OcrPage &ocr = run.ocr;
    const QString hitLower = hit.toLower();
    const QStringList pieces = splitOnSpaceAndHyphen(hitLower);
    int byText = 0;
    for (int w : ocr.wordsOfLine(i)) {
        const OcrElement &word = ocr.words().at(w);
        const QString wordLower = ecmaTrimmed(word.text.toLower());
        if (!wordLower.isEmpty() && (wordLower == hitLower || wordLiesInHit(wordLower, hitLower, pieces))) {
            run.add(word.rect, word.text);
            ++byText;
        }
    }
    if (byText > 0) {
        qCDebug(lcDetection).noquote() << QStringLiteral("    Fallback text-match found %1 words").arg(byText);
        return;
    }
    run.add(ocr.lines().at(i).rect, hit);
    qCDebug(lcDetection).noquote()
        << QStringLiteral("    Last resort: using line bbox for a hit on page %1, line %2").arg(run.page).arg(i);
}

// 2. Hits inside single words the line pass did not cover.
void CopilotBridge::_matchInsideWords(RegexMatchRun &run, QSet<PageRect> &collected)
{
    for (const OcrElement &word : run.ocr.words()) {
        if (collected.contains(word.rect))
            continue;
        const QString trimmed = ecmaTrimmed(word.text);
        if (trimmed.isEmpty())
            continue;
        const QRegularExpressionMatch m = run.pattern.match(trimmed);
        if (!m.hasMatch())
            continue;
        const QString context = word.lineIndex ? run.ocr.context(*word.lineIndex) : trimmed;
        if (!passes(run.filter, m.captured(), context))
            continue;
        run.add(word.rect, trimmed);
        collected.insert(word.rect);
        qCDebug(lcDetection).noquote() << QStringLiteral("WORD-LEVEL SUPPLEMENT: page %1").arg(run.page);
    }
}

// 3. Values the OCR split into two to four words of one line ("123-45-" "6789"). A word an
// earlier pass placed (a phone hit over "7654321" of "98-" "7654321") is part of the value,
// not a wall: the window still glues it and covers the words not yet placed, as long as each
// of those holds a digit (the label "SSN" before a placed "123 45 6789" is no insurance ID).
// A page cleared since has none placed and may glue them anew. The hit must take every word
// whole ("212A" before an account's digits is no passport), and amounts stay apart: no
// window holds an amount with cents, nor is made of amounts alone ("200 400 600").
void CopilotBridge::_matchSplitValues(RegexMatchRun &run, QSet<PageRect> &collected)
{
    const QList<OcrElement> &all = run.ocr.words();
    for (int size = 2; size <= 4; ++size) {
        for (qsizetype s = 0; s + size <= all.size(); ++s) {
            const std::optional<int> line = all[s].lineIndex;
            if (!line)
                continue;
            const std::optional<QString> glued = _gluedValueWindow(run, collected, s, size);
            if (!glued)
                continue;
            const QRegularExpressionMatch m = run.pattern.match(*glued);
            if (!m.hasMatch())
                continue;
            const auto [coreStart, coreEnd] = alphanumericSpan(*glued);
            if (m.capturedStart() > coreStart || m.capturedEnd() < coreEnd
                || !passes(run.filter, m.captured(), run.ocr.context(*line)))
                continue;
            for (qsizetype k = s; k < s + size; ++k) {
                if (!m_store->isPlaced(run.page, all[k].rect))
                    run.add(all[k].rect, ecmaTrimmed(all[k].text));
                collected.insert(all[k].rect);
            }
        }
    }
}

// The words [s, s + size) glued together when they may make one value: all on one line, none
// collected yet, a digit among them, every new one with a digit when one is placed already,
// and neither amounts alone nor an amount with cents.
std::optional<QString> CopilotBridge::_gluedValueWindow(const RegexMatchRun &run, const QSet<PageRect> &collected,
                                                        qsizetype s, int size) const
{
    const QList<OcrElement> &all = run.ocr.words();
    const std::optional<int> line = all[s].lineIndex;
    bool sameLine = true;
    bool digit = false;
    bool free = true;
    bool placed = false;
    bool newWithoutDigit = false;
    bool amountsOnly = true;
    bool cents = false;
    QString glued;
    for (qsizetype k = s; k < s + size && sameLine && free; ++k) {
        const OcrElement &word = all[k];
        sameLine = word.lineIndex == line;
        const bool hasDigit = containsAsciiDigit(word.text);
        digit = digit || hasDigit;
        free = !collected.contains(word.rect);
        if (m_store->isPlaced(run.page, word.rect))
            placed = true;
        else
            newWithoutDigit = newWithoutDigit || !hasDigit;
        const QString trimmed = ecmaTrimmed(word.text);
        amountsOnly = amountsOnly && isWholeAmount(trimmed);
        cents = cents || isDecimalAmount(trimmed);
        glued += trimmed;
    }
    if (!sameLine || !digit || !free || (placed && newWithoutDigit) || amountsOnly || cents)
        return std::nullopt;
    return glued;
}

int CopilotBridge::_countInRawTexts(const RedactionIntent &intent, const QRegularExpression *pattern,
                                    std::optional<int> onlyPage) const
{
    QRegularExpression own;
    if (!pattern) {
        // "\b\b" would count every word boundary.
        if (ecmaTrimmed(QStringView(intent.target())).isEmpty())
            return 0;
        own = ecmaRegex(QStringLiteral("\\b") + escapeForPattern(intent.target()) + QStringLiteral("\\b"),
                        EcmaFlag::caseInsensitive);
        pattern = &own;
    }
    int total = 0;
    const auto [firstPage, endPage] = _pageSpan(onlyPage, m_pages.size());
    for (qsizetype p = firstPage; p < endPage; ++p) {
        if (!m_pages[p].text.isEmpty())
            total += countHits(*pattern, m_pages[p].text);
    }
    return total;
}

} // namespace quendral
