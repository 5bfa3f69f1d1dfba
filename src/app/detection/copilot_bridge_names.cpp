// The person-name pass: officers' names kept readable, candidate names from the model and from
// the OCR lines, every word of a candidate blacked out on every page, and the officer/civilian
// collisions with their warning and resolution.
#include "detection/copilot_bridge.h"
#include "detection/name_candidates.h"
#include "detection/name_collisions.h"
#include "detection/name_matching.h"
#include "detection/name_words.h"
#include "detection/officer_prescan.h"
#include "detection/ui_time_slice.h"
#include "services/ai/ai_service.h"
#include "services/log_categories.h"

#include <QElapsedTimer>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace quendral {

namespace {

const QString &namesCategory()
{
    static const QString category = u"names"_s;
    return category;
}

// Each index must be a valid position in `words`, as `at()` does no recovery for one out of range.
// The result keeps the order of `indexes`, and each entry pairs a word's box with its unaltered
// text.
QList<FoundRect> foundAt(const QList<OcrElement> &words, const QList<int> &indexes)
{
    QList<FoundRect> found;
    found.reserve(indexes.size());
    for (int i : indexes)
        found.append(FoundRect{words.at(i).rect, words.at(i).text});
    return found;
}

// The name word rule on one page, placed by the placing rule.
int sweepPage(CopilotBridge &bridge, int page, const QSet<QString> &nameWords, const QSet<QString> &collisionWords,
              const QHash<QString, QSet<QString>> &coWords, const QSet<QString> &exemptLowerNames)
{
    // The rule returns positions in this very list, so the same copy is used to pick the words and
    // to look up their boxes.
    const QList<OcrElement> words = bridge.pageWords(page);
    if (words.isEmpty())
        return 0;
    const QList<int> taken = nameWordRuleIndexes(words, nameWords, collisionWords, coWords, exemptLowerNames);
    if (taken.isEmpty())
        return 0;
    return bridge.placeFoundRects(page, foundAt(words, taken), namesCategory());
}

// Restarts the timer as it reads it, so each logged figure covers only the time since the previous
// such line, not since the start of the pass.
QString elapsedLine(const QString &what, QElapsedTimer &timer)
{
    const QString line = what + u": "_s + QString::number(timer.elapsed()) + u"ms"_s;
    timer.restart();
    return line;
}

} // namespace

bool CopilotBridge::_nameModelReady() const
{
    return m_aiService && m_aiService->isReady();
}

// An absent service gives an empty list, which a caller can't tell from a page without names. The
// text is taken by value because the coroutine may be suspended while its caller's string changes.
QCoro::Task<QStringList> CopilotBridge::_extractNames(QString pageText)
{
    if (!m_aiService)
        co_return QStringList();
    // The service is process-wide and outlives the engine, so it may be awaited directly.
    AiService *service = m_aiService;
    QCoro::Task<QStringList> task = service->extractNames(std::move(pageText));
    co_return co_await std::move(task);
}

// Speaks of the service's latest extraction, so the name pass asks it straight after awaiting a
// page and before the next page starts.
bool CopilotBridge::_lastNerTimedOut() const
{
    return m_aiService && m_aiService->lastNerTimedOut();
}

// The exempt officers come first because every later stage filters against them. The model is
// optional: the line patterns add candidates whether it ran, stopped or failed. The candidates are
// then broken into words, and those words are looked for on all pages. The result is the number of
// rectangles placed by phases 2, 3 and 4 together; it is 0 when no candidate is found, and then
// none of these phases run.
QCoro::Task<int> CopilotBridge::_executeGemmaNameRedaction(NameProgressCallback onNameSubProgress)
{
    // Both are taken before the first suspension and handed to `_throwIfStopped` after the later
    // ones, since the engine may be gone or hold another document when the coroutine resumes.
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    const auto progress = [&onNameSubProgress](const QString &text) {
        if (onNameSubProgress)
            onNameSubProgress(text);
    };

    // Phase 0: the officers and staff whose names stay readable. The pass yields whenever its
    // slice is spent; each stage works on its inputs as they stood when it began, so a
    // document fed again meanwhile does not mix into a stage.
    UiTimeSlice slice(m_namePassSlice);
    OfficerPrescan prescan(_allPageLines());
    {
        // The lambda refers to `prescan` in this coroutine's frame. That holds because the task is
        // awaited inside the block, so the frame outlives it; the sliced stages below rest on the
        // same order.
        QCoro::Task<void> run = _runInSlices(slice, [&prescan] { return prescan.step(); });
        co_await std::move(run);
    }
    const OfficerExemptions officers = prescan.found();
    qCDebug(lcDetection).noquote() << u"Officer exemption (pre-scan): %1 names, %2 words"_s
                                          .arg(officers.exemptNames.size())
                                          .arg(officers.exemptWords.size());
    // Emptied before the early return for a run without candidates; otherwise the warning and the
    // resolution could still show collisions of an earlier run.
    m_pass.collisionPages.clear();
    const QSet<QString> exemptLowerNames = officers.exemptLowerNames();
    OrderedTextSet candidates;

    // Phase 1: the model, page by page, while it is ready.
    bool stoppedEarly = false;
    // An exception caught here ends only the model's part. Candidates gathered from earlier pages
    // stay, and the pattern stages still follow.
    try {
        int consecutiveTimeouts = 0;
        for (qsizetype j = 0; j < m_pages.size(); ++j) {
            // Asked anew before each page, as the service may stop being ready between two
            // extractions. The loop then ends rather than trying later pages.
            if (!_nameModelReady()) {
                stoppedEarly = true;
                break;
            }
            // Copied before the suspensions below, so the names are checked against the same text
            // the model was given.
            const QString text = m_pages.at(j).text;
            if (text.isEmpty())
                continue;
            // The long-wait message needs both the first page and a pass that is the first to get
            // this far. An empty first page is skipped above, so the next page shows the plain
            // page count instead.
            if (j == 0 && !m_pass.nerRanOnce)
                progress(u"Preparing on-device AI (first run can take up to a minute)\u2026"_s);
            else
                progress(u"Detecting names (page %1/%2)"_s.arg(j + 1).arg(m_pages.size()));
            QCoro::Task<void> yield = _yieldToUi();
            co_await std::move(yield);
            _throwIfStopped(self, generation);
            QCoro::Task<QStringList> extraction = _extractNames(text);
            const QStringList names = co_await std::move(extraction);
            _throwIfStopped(self, generation);

            // Only timeouts in a row count: pages 2 and 3 timing out end the loop, while 2 and 4
            // with an answer for 3 between them do not. An empty page neither adds to the run nor
            // breaks it. After a first timeout any names returned are still used; the second one
            // leaves the loop before they are read. With 10 pages and the second timeout at index
            // 3, the log reports 10 - 3 - 1 = 6 pages left.
            if (_lastNerTimedOut()) {
                ++consecutiveTimeouts;
                qCDebug(lcDetection).noquote()
                    << u"NER: page %1 timed out (%2 consecutive)."_s.arg(j).arg(consecutiveTimeouts);
                if (consecutiveTimeouts >= 2) {
                    qCDebug(lcDetection).noquote()
                        << u"NER: 2 consecutive timeouts \u2014 stopping NER for remaining %1 pages."_s.arg(
                               m_pages.size() - j - 1);
                    stoppedEarly = true;
                    break;
                }
            } else {
                consecutiveTimeouts = 0;
            }
            if (names.isEmpty())
                continue;
            const ModelNamesOutcome outcome = addModelNames(names, officers.exemptWords, candidates, text);
            if (outcome.rejected > 0)
                qCDebug(lcDetection).noquote()
                    << u"Gemma NER page %1: rejected %2 implausible name(s)"_s.arg(j).arg(outcome.rejected);
            qCDebug(lcDetection).noquote() << u"Gemma NER page %1: found %2 name(s)"_s.arg(j).arg(outcome.kept);
        }
    } catch (const std::exception &e) {
        qCDebug(lcDetection).noquote() << u"NER loop failed \u2014 rule engine will still run: "_s
                                              + QString::fromUtf8(e.what());
        stoppedEarly = true;
    }
    m_pass.nerRanOnce = true;
    if (stoppedEarly) {
        // Set here but not cleared when a pass completes, so this function alone does not reset
        // the flag for a later run.
        m_pass.nerStoppedEarly = true;
        qCDebug(lcDetection).noquote()
            << "NER stopped early \u2014 pages with skipped NER will use rule-based detection only.";
    }
    progress(u"Processing names"_s);
    {
        QCoro::Task<void> shown = _showProgress();
        co_await std::move(shown);
    }
    _throwIfStopped(self, generation);
    // The wait for the model would otherwise count against the slice and make the next stage yield
    // after its first piece.
    slice.restart();
    // Fetched after the model's waits, so edits made during them are included. Both pattern stages
    // and the collision scan then work on these same lines.
    const QList<QList<OcrElement>> pageLines = _allPageLines();
    const QList<QList<OcrElement>> pageWordLists = _allPageWords();
    QElapsedTimer timer;
    timer.start();

    // Phases 1b and 1c: names on the OCR lines.
    {
        QCoro::Task<void> run = _forEachInSlices(slice, pageLines.size(), [&](qsizetype page) {
            // The loop runs over the line lists; `value()` gives an empty word list should a page
            // have no entry in the other one, where `at()` would be out of range.
            addPatternCandidates(pageLines.at(page), pageWordLists.value(page), exemptLowerNames, candidates);
        });
        co_await std::move(run);
    }
    qCDebug(lcDetection).noquote() << elapsedLine(u"Phase 1b"_s, timer);
    {
        QCoro::Task<void> run = _forEachInSlices(slice, pageLines.size(), [&](qsizetype page) {
            addSplitLineCandidates(pageLines.at(page), exemptLowerNames, candidates);
        });
        co_await std::move(run);
    }
    qCDebug(lcDetection).noquote() << elapsedLine(u"Phase 1c"_s, timer);
    qCDebug(lcDetection).noquote()
        << u"After regex supplement + cross-line: %1 total confirmed names"_s.arg(candidates.size());
    if (candidates.isEmpty())
        co_return 0;

    CollisionScan collisions(officers.exemptNames.values(), pageLines);
    {
        QCoro::Task<void> run = _runInSlices(slice, [&collisions] { return collisions.step(); });
        co_await std::move(run);
    }
    m_pass.collisionPages = collisions.found();
    // This may leave no candidates at all. There is no second early return, because phase 4 works
    // from the collision pages and can still have names to cover.
    removeExemptCandidates(officers.exemptNames.values(), candidates);
    qCDebug(lcDetection).noquote() << elapsedLine(u"Collision detection"_s, timer);

    // Phase 2: every word of every candidate, on every page.
    progress(u"Matching names across pages"_s);
    {
        QCoro::Task<void> shown = _showProgress();
        co_await std::move(shown);
    }
    _throwIfStopped(self, generation);
    slice.restart();
    // All pages are fed in before `finish()`, and only then does the sweep begin. A word
    // discovered beside a name on the last page can thus be covered on the first one too.
    NameWordSetsBuilder builder(candidates.values(), officers.exemptNames.values(), officers.exemptWords);
    {
        const QList<QList<OcrElement>> pageWords = _allPageWords();
        QCoro::Task<void> run = _forEachInSlices(slice, pageWords.size(),
                                                 [&](qsizetype page) { builder.addPage(pageWords.at(page)); });
        co_await std::move(run);
    }
    const NameWordSets sets = builder.finish();
    if (sets.adjacentWords > 0)
        qCDebug(lcDetection).noquote() << u"Adjacent discovery: %1 additional name words"_s.arg(sets.adjacentWords);
    qCDebug(lcDetection).noquote() << u"Cross-page propagation: %1 name words from %2 confirmed names"_s
                                          .arg(sets.nameWords.size())
                                          .arg(candidates.size());
    int phase2 = 0;
    // The page count is read again on each turn, since a yield inside the loop lets the pages
    // change. Counting from 0, the fixed yields come before pages 3, 6, 9 and so on; a spent slice
    // adds more between them.
    for (qsizetype page = 0; page < m_pages.size(); ++page) {
        // Every third page at the least; the user may edit the pages meanwhile, and the word
        // rule reads the store as it stands when it reaches a page.
        if ((page > 0 && page % 3 == 0) || slice.spent()) {
            QCoro::Task<void> yield = _yieldToUi();
            co_await std::move(yield);
            _throwIfStopped(self, generation);
            slice.restart();
        }
        phase2 += sweepPage(*this, int(page), sets.nameWords, sets.collisionWords, sets.coWords, exemptLowerNames);
    }
    qCDebug(lcDetection).noquote() << u"Cross-page propagation: %1 additional rects across all pages."_s.arg(phase2);
    qCDebug(lcDetection).noquote() << elapsedLine(u"Phase 2"_s, timer);

    // Phase 3: the same rule once more, for pages edited meanwhile.
    progress(u"Final sweep"_s);
    {
        QCoro::Task<void> yield = _yieldToUi();
        co_await std::move(yield);
    }
    _throwIfStopped(self, generation);
    slice.restart();
    // The sets and the slice are passed by reference and must stay alive until the task ends,
    // which awaiting it in this same frame ensures.
    QCoro::Task<int> sweep =
        _finalConfirmedEntitySweep(sets.nameWords, sets.collisionWords, sets.coWords, exemptLowerNames, slice);
    const int phase3 = co_await std::move(sweep);
    qCDebug(lcDetection).noquote() << elapsedLine(u"Phase 3"_s, timer);

    // Phase 4: collision names on their civilian pages, a name's page at a time.
    int phase4 = 0;
    if (!m_pass.collisionPages.isEmpty()) {
        qCDebug(lcDetection).noquote()
            << u"Phase 4 collision redaction: targeted %1 collision name(s) on civilian pages only."_s.arg(
                   m_pass.collisionPages.size());
        // A local copy, so the names and pages being walked do not depend on the member while it
        // is read.
        const CollisionPages found = m_pass.collisionPages;
        // One entry per name and page keeps each piece of sliced work small: a name on three pages
        // and another on two give five pieces.
        QList<std::pair<QSet<QString>, int>> targets; // a name's words and one of its pages
        for (const QString &name : found.names()) {
            const QStringList wordList = nameWordsOf(name, 2);
            const QSet<QString> words(wordList.cbegin(), wordList.cend());
            for (int page : found.pages(name))
                targets.append({words, page});
        }
        QHash<int, QStringList> cleanedPages; // each civilian page's words cleaned once
        QCoro::Task<void> run = _forEachInSlices(slice, targets.size(), [&](qsizetype i) {
            const auto &[words, page] = targets.at(i);
            // The page numbers come from lines fetched before several suspensions, so each is
            // checked against the pages as they are now.
            if (page < 0 || page >= m_pages.size())
                return;
            const QList<OcrElement> pageWordList = m_pages.at(page).words;
            auto cleaned = cleanedPages.find(page);
            if (cleaned == cleanedPages.end())
                cleaned = cleanedPages.insert(page, cleanedWords(pageWordList));
            // The positions found in the cleaned words are used on the raw words below, so
            // `cleanedWords` has to give one entry per word in the same order.
            const QList<int> taken = collisionWordIndexes(*cleaned, words);
            if (!taken.isEmpty())
                phase4 += placeFoundRects(page, foundAt(pageWordList, taken), namesCategory());
        });
        co_await std::move(run);
    }
    qCDebug(lcDetection).noquote() << elapsedLine(u"Phase 4"_s, timer);
    co_return phase2 + phase3 + phase4;
}

// Keeps its page number inside the lambda, from one piece to the next. The count covers only what
// this sweep placed, and the caller adds it to the other phases.
QCoro::Task<int> CopilotBridge::_finalConfirmedEntitySweep(const QSet<QString> &nameWords,
                                                           const QSet<QString> &collisionWords,
                                                           const QHash<QString, QSet<QString>> &coWords,
                                                           const QSet<QString> &exemptLowerNames, UiTimeSlice &slice)
{
    int placed = 0;
    QCoro::Task<void> run = _runInSlices(slice, [&, page = qsizetype(0)]() mutable {
        // A piece runs at least once, even for a document without pages, and the pages may also
        // dwindle during a yield; without this check `sweepPage` would be given a page that does
        // not exist.
        if (page >= m_pages.size())
            return false;
        placed += sweepPage(*this, int(page), nameWords, collisionWords, coWords, exemptLowerNames);
        return ++page < m_pages.size();
    });
    co_await std::move(run);
    qCDebug(lcDetection).noquote()
        << u"Final confirmed-entity sweep: %1 new rects (0 = earlier passes were complete)."_s.arg(placed);
    co_return placed;
}

// Calls `piece` until it returns false, so it runs at least once. A piece is not interrupted, and
// the slice is only looked at between two of them, so each should be short. `piece` is held by
// value and survives suspension, but `slice` and whatever the piece captured by reference must
// outlive the task.
QCoro::Task<void> CopilotBridge::_runInSlices(UiTimeSlice &slice, std::function<bool()> piece)
{
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    while (piece()) {
        if (!slice.spent())
            continue;
        // Reached only when more work remains: the last piece returns false and ends the loop
        // without a yield. The stop check comes before the next piece so that it does not run on a
        // replaced document.
        QCoro::Task<void> yield = _yieldToUi();
        co_await std::move(yield);
        _throwIfStopped(self, generation);
        slice.restart();
    }
}

// Turns a counted loop into the piece form of `_runInSlices`. The count is fixed at the start, so
// a body that reads the live pages must check its index itself.
QCoro::Task<void> CopilotBridge::_forEachInSlices(UiTimeSlice &slice, qsizetype count,
                                                  std::function<void(qsizetype)> piece)
{
    // Needed because `_runInSlices` calls its piece before testing for an end, which would pass
    // index 0 to an empty list. The lambda has no captures, so its coroutine holds nothing that
    // dies with this expression.
    if (count <= 0)
        return []() -> QCoro::Task<void> { co_return; }();
    // With a count of 3 the body gets 0, 1 and 2, and the returned values are true, true, false.
    return _runInSlices(slice, [count, piece = std::move(piece), next = qsizetype(0)]() mutable {
        piece(next);
        return ++next < count;
    });
}

// Reads what the last name pass stored and does no scan, so it reflects the pages as that pass saw
// them.
std::optional<QString> CopilotBridge::_buildCollisionWarning()
{
    return collisionWarningText(m_pass.collisionPages);
}

// Covers a name that the pass had found to be shared by an officer and a civilian. It awaits
// nothing, so all pages are handled in one go without yielding to the user interface.
QCoro::Task<IntentResult> CopilotBridge::_resolveCollision(QString name)
{
    // No pages for the name means either that no pass has stored collisions or that this name is
    // not among them; both get the same answer, with no resolved name in the result.
    if (m_pass.collisionPages.pages(name).isEmpty()) {
        co_return IntentResult{u"No collision data found for \"%1\". Run \"Redact all names\" first to detect collisions."_s
                                   .arg(name),
                               std::nullopt,
                               {}};
    }
    const QStringList wordList = nameWordsOf(name, 3);
    const QSet<QString> words(wordList.cbegin(), wordList.cend());
    int count = 0;
    // Goes through all pages rather than only the stored collision pages;
    // `collisionResolutionIndexes` picks the words on each.
    for (qsizetype page = 0; page < m_pages.size(); ++page) {
        const QList<OcrElement> pageWordList = m_pages.at(page).words;
        const QList<int> taken = collisionResolutionIndexes(pageWordList, words);
        if (!taken.isEmpty())
            count += placeFoundRects(int(page), foundAt(pageWordList, taken), namesCategory());
    }
    QString message;
    // The count is of rectangles placed, not of words matched. Even at zero the result below
    // carries the name, unlike the return for missing collision data.
    if (count < 1) {
        message = u"No additional civilian occurrences of \"%1\" found to redact."_s.arg(name);
    } else {
        // The plural ending and the name are filled in by one `arg` call, so a percent sign and
        // digit within the name are not taken for a placeholder. A count of 1 gives "1
        // occurrence", 3 gives "3 occurrences".
        message = u"Redacted %1 occurrence%2 of \"%3\" as a civilian/suspect.\nOfficer roster appearances are still visible."_s
                      .arg(count)
                      .arg(count == 1 ? QString() : u"s"_s, name);
    }
    co_return IntentResult{message, name, QStringList{name}};
}

} // namespace quendral
