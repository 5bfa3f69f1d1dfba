// Carrying out one chat command: the document check, the one-at-a-time guard, the dispatch
// to the pass that serves the intent, the generic toggle-and-search path, and the replies.
#include "detection/copilot_bridge.h"

#include "detection/redaction_toggles.h"
#include "detection/detection_error.h"
#include "detection/ecma_text.h"
#include "detection/entity_patterns.h"
#include "detection/reply_texts.h"
#include "detection/text_target.h"
#include "detection/ui_time_slice.h"
#include "base/clock.h"
#include "services/entity_kinds.h"
#include "services/log_categories.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace quendral {

namespace {

// A type is named bare and a searched text in quotation marks, so the reply shows which of the two
// was looked for.
QString quotedOrType(const RedactionIntent &intent)
{
    return intent.type() ? *intent.type() : QStringLiteral("\"") + intent.target() + QStringLiteral("\"");
}

// The tally key of the intent's kind when no other kind shares it ("Date" counts with the
// names).
std::optional<QString> ownTallyKey(const RedactionIntent &intent)
{
    const EntityKind *kind = intent.type() ? entityKindOfType(*intent.type()) : nullptr;
    if (!kind || kind->tallyKey.isEmpty())
        return std::nullopt;
    const auto &kinds = entityKinds();
    // The count includes the kind itself, so exactly 1 means that no other kind uses the key.
    const auto sharing = std::count_if(kinds.cbegin(), kinds.cend(),
                                       [kind](const EntityKind &k) { return k.tallyKey == kind->tallyKey; });
    return sharing == 1 ? std::optional<QString>(kind->tallyKey) : std::nullopt;
}

// The reply for a command whose document went away: no target and no matched texts, since those
// belong to the closed document.
IntentResult stoppedResult()
{
    return IntentResult{reply_text::commandStopped, std::nullopt, {}};
}

} // namespace

// Called after an await with the pointer and generation taken before it. The pointer is tested
// first, because the engine may have been destroyed meanwhile and its generation could not be
// read. The exception unwinds the nested passes up to executeIntent, which turns it into
// stoppedResult.
void CopilotBridge::_throwIfStopped(const QPointer<CopilotBridge> &self, quint64 generation)
{
    if (!self || self->m_documentGeneration != generation)
        throw CommandStopped{};
}

// Not a coroutine itself: it passes on the task of the wait, so members are read before anything
// suspends. A delay set in m_delay takes precedence over the system one.
QCoro::Task<void> CopilotBridge::_yieldToUi()
{
    // A zero-length timer rather than a wait for the next frame: a minimised window draws no
    // frames, and the posted repaint of the progress text still runs before the timer fires.
    Delay &delay = m_delay ? *m_delay : Delay::system();
    return delay.wait(std::chrono::milliseconds(0));
}

QCoro::Task<void> CopilotBridge::_showProgress()
{
    // The screen renders a new progress text on a zero-length timer of its own, which fires
    // with the first yield; the repaint that render asks for runs in the second, before the
    // step's first stretch of work rather than after it.
    const QPointer<CopilotBridge> self(this);
    QCoro::Task<void> render = _yieldToUi();
    co_await std::move(render);
    // The second yield would read m_delay of an engine that no longer exists.
    if (!self)
        co_return; // the caller finds the engine gone
    QCoro::Task<void> repaint = _yieldToUi();
    co_await std::move(repaint);
}

// The entry point for a command. It refuses to start without a document or while another command
// runs, hands the work to _executeIntentInner, and restores the busy and progress state before it
// returns the result or rethrows a failure as a DetectionError.
QCoro::Task<IntentResult> CopilotBridge::executeIntent(RedactionIntent intent, ProgressCallback onProgress)
{
    if (!hasActiveDocument())
        co_return IntentResult{reply_text::noDocument, std::nullopt, {}};
    // Nothing suspends between this test and setBusy(true), so a second command started from the
    // event loop cannot slip in between.
    if (m_busy)
        co_return IntentResult{reply_text::anotherCommandRunning, std::nullopt, {}};

    const QPointer<CopilotBridge> self(this);
    // Compared again after the awaits; a different value means that the document this command was
    // started for is no longer the current one.
    const quint64 generation = m_documentGeneration;
    setBusy(true);
    setProgressText(QString());

    // Captures the guarded pointer instead of the engine itself, so a report that arrives late
    // neither touches a destroyed engine nor writes over the progress of the next document.
    ProgressCallback combined = [self, generation, onProgress](int step, int total, const QString &text) {
        if (!self || self->m_documentGeneration != generation)
            return;
        self->setProgressText(text);
        self->setProgressLabel(text);
        if (onProgress)
            onProgress(step, total, text);
    };

    // Whatever the command changes, on every page, is one step of the document's history, even
    // when it fails or stops half-way.
    const RedactionStore::CommandStep step(m_store, intent.commandName());
    std::optional<IntentResult> result;
    // The failure is kept rather than passed on from the handler, so that the staleness test and
    // the lowering of busy below come first.
    std::exception_ptr failure;
    bool stopped = false;
    try {
        // Arguments are built outside the awaiting expression: GCC 12 mishandles temporaries
        // that live across a co_await.
        IntentCallbacks callbacks{std::move(combined), {}};
        // The intent is moved away here; the history step above has already read its command name.
        QCoro::Task<IntentResult> inner = _executeIntentInner(std::move(intent), std::move(callbacks));
        result = co_await std::move(inner);
    } catch (const CommandStopped &) {
        stopped = true;
    } catch (const DetectionError &) {
        // Kept as it is, so the caller can still tell the more specific error types apart.
        failure = std::current_exception();
    } catch (const std::exception &e) {
        // Other standard exceptions are wrapped, so callers need to handle DetectionError alone;
        // the text survives as its message.
        failure = std::make_exception_ptr(DetectionError(QString::fromUtf8(e.what())));
    }

    // A reset already lowered busy for the next document; whatever this run holds is stale.
    if (stopped || !self || self->m_documentGeneration != generation) {
        qCDebug(lcDetection).noquote() << "CopilotBridge: command stopped, the document was closed";
        co_return stoppedResult();
    }
    // Lowered before the rethrow, otherwise a failed command would block the ones after it.
    setBusy(false);
    setProgressText(QString());
    setProgressLabel(QString());
    if (failure)
        std::rethrow_exception(failure);
    // Reaching this point means neither a stop nor a failure, so the result has been set.
    co_return std::move(*result);
}

// Picks the pass for the intent, and the order matters: review wins whatever the type, then the
// all-categories type, then collisions, then the redaction of names, and the rest takes the
// generic path. Each branch tests for a stop after its await, so an answer about a closed document
// is dropped even when the pass itself finished normally.
QCoro::Task<IntentResult> CopilotBridge::_executeIntentInner(RedactionIntent intent, IntentCallbacks callbacks)
{
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    // A reference into the intent, so it must not be read once the intent has been moved into the
    // generic path.
    const std::optional<QString> &type = intent.type();

    if (intent.action() == RedactionAction::review) {
        QCoro::Task<IntentResult> task = _executeReview(intent, callbacks.onProgress);
        IntentResult result = co_await std::move(task);
        _throwIfStopped(self, generation);
        co_return result;
    }
    if (type == entity_type::piiAll) {
        QCoro::Task<IntentResult> task = _executeAllCategories(intent, callbacks.onProgress);
        IntentResult result = co_await std::move(task);
        _throwIfStopped(self, generation);
        co_return result;
    }
    // A plain text to redact that is one of the names in collisionPages is taken as the answer to
    // a collision, not as a new text search.
    const bool collisionName = intent.action() == RedactionAction::redact && !type && !intent.label()
                               && m_pass.collisionPages.contains(intent.target());
    if (type == entity_type::collisionResolve || collisionName) {
        QCoro::Task<IntentResult> task = _resolveCollision(intent.target());
        IntentResult result = co_await std::move(task);
        _throwIfStopped(self, generation);
        co_return result;
    }
    // Only redaction needs the name pass; revealing names goes through the generic path below.
    if (type == entity_type::name && intent.action() == RedactionAction::redact) {
        QCoro::Task<IntentResult> task = _executeNameRedaction(intent, callbacks.onNameSubProgress);
        IntentResult result = co_await std::move(task);
        _throwIfStopped(self, generation);
        co_return result;
    }
    QCoro::Task<IntentResult> generic = _executeGenericIntentInSlices(std::move(intent));
    IntentResult result = co_await std::move(generic);
    _throwIfStopped(self, generation);
    co_return result;
}

// Gives a half-open range of zero-based pages, or the whole document without a page. For 5 pages,
// page 2 gives 2 to 3, and page 7 is clamped to the empty range 5 to 5, so callers can loop
// without a bounds check of their own.
std::pair<qsizetype, qsizetype> CopilotBridge::_pageSpan(std::optional<int> onlyPage, qsizetype count)
{
    if (!onlyPage)
        return {0, count};
    const qsizetype page = std::clamp<qsizetype>(*onlyPage, 0, count);
    return {page, std::min(count, page + 1)};
}

// Runs the name pass, then works out how many people it covered by comparing the store before and
// after, and finally runs the inference and completeness check for names. The reply is the
// confirmation followed by the warnings, each as its own paragraph.
QCoro::Task<IntentResult> CopilotBridge::_executeNameRedaction(RedactionIntent intent,
                                                               NameProgressCallback onNameSubProgress)
{
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;

    // Must be taken before the pass starts, since new bars are recognised only by their absence
    // from this set.
    const QSet<RectKey> blackBefore = m_store->blackKeys();
    QCoro::Task<int> task = _executeGemmaNameRedaction(std::move(onNameSubProgress));
    const int placed = co_await std::move(task);
    _throwIfStopped(self, generation);
    // The reply counts the people the new bars cover, not their words.
    int count = 0;
    if (placed > 0) {
        static const QString names = entityKindOfType(entity_type::name)->tallyKey;
        QHash<RectKey, QString> added;
        for (const RectKey &key : m_store->blackKeys()) {
            // Leaves out bars that were black before and bars filed under another category, so
            // neither raises the number of people.
            if (!blackBefore.contains(key) && m_store->category(key.page, key.rect) == names)
                added.insert(key, names);
        }
        // Something was placed, so the reply names at least one item even when the comparison
        // finds no new bar in the names category.
        count = std::max(1, _tallyByKey(added).value(names));
    }

    MatchedTexts matched;
    // Dereferenced without a test, so the pattern table must hold an entry for names.
    const QRegularExpression namePattern = *_entityPatterns().value(entity_type::name);
    UiTimeSlice slice(m_namePassSlice);
    QCoro::Task<Completeness> checking = _inferAndCheckInSlices(entity_type::name, namePattern, slice);
    const Completeness checked = co_await std::move(checking);
    _throwIfStopped(self, generation);
    const int inferred = checked.inferred;
    // A reference into checked, which therefore has to stay alive until the reply is built.
    const std::optional<QString> &warning = checked.warning;
    if (inferred > 0)
        matched.insert(QStringLiteral("[inferred Name]"));
    QStringList blocks{_buildConfirmation(intent, count + inferred, count + inferred, matched.values())};
    if (warning)
        blocks.append(*warning);
    if (const std::optional<QString> collisions = _buildCollisionWarning())
        blocks.append(*collisions);
    co_return IntentResult{blocks.join(QStringLiteral("\n\n")), intent.target(), matched.values()};
}

// Switches rectangles the store already has, then, for a redaction, places new ones from labels,
// card dates and page text. If no bar changed, it looks into the raw texts to explain why. A typed
// redaction that gets past that ends with the column inference and the completeness check.
QCoro::Task<IntentResult> CopilotBridge::_executeGenericIntentInSlices(RedactionIntent intent)
{
    // A blank text would match every labelled rectangle and every word boundary.
    if (!intent.type() && ecmaTrimmed(QStringView(intent.target())).isEmpty())
        co_return IntentResult{_buildConfirmation(intent, 0, 0, {}), intent.target(), {}};
    // Symbols alone would be matched by the words around them.
    if (!intent.type() && !intent.label() && !holdsRedactableText(intent.target()))
        co_return IntentResult{reply_text::nothingToRedact(intent.target()), intent.target(), {}};

    // Each step covers the pages one at a time and yields when the stretch is spent, so a long
    // document never holds the event loop for more than a stretch.
    const QList<QRegularExpression> patterns = entityPatternsForType(intent.type());
    // Points into patterns, which lives as long as this coroutine. A null pointer stands for a
    // search by the intent's plain text.
    const QRegularExpression *first = patterns.isEmpty() ? nullptr : &patterns.first();
    const bool redact = intent.action() == RedactionAction::redact;
    MatchedTexts matched;
    UiTimeSlice slice(m_namePassSlice);
    const qsizetype pages = m_pages.size();
    int count = 0;

    // Adapts a step that takes an int page to _forEachInSlices and hands it the one slice this
    // command uses. The steps capture local variables by reference, which holds because each task
    // is awaited here before the function goes on.
    const auto eachPage = [this, &slice](qsizetype n, std::function<void(int)> piece) {
        return _forEachInSlices(slice, n, [piece = std::move(piece)](qsizetype page) { piece(int(page)); });
    };

    // Comes first so that existing rectangles are switched on before the later steps look for
    // places that need a new one. For a reveal this is the only step that changes anything.
    QCoro::Task<void> toggling =
        eachPage(pages, [&](int page) { count += _togglePlaced(intent, patterns, matched, page); });
    co_await std::move(toggling);
    if (redact && intent.label()) {
        int labelled = 0;
        QCoro::Task<void> run =
            eachPage(pages, [&](int page) { labelled += _createLabelAdHocRects(intent, matched, page); });
        co_await std::move(run);
        count += labelled;
        qCDebug(lcDetection).noquote() << QStringLiteral("AUTO label-search: \"%1\" matched %2")
                                              .arg(intent.target())
                                              .arg(labelled);
    }
    // A kind that also has a labelled field (addresses) covers the field's values too.
    const EntityKind *kind = intent.type() ? entityKindOfType(*intent.type()) : nullptr;
    if (redact && kind && !kind->labelWord.isEmpty() && !intent.label()) {
        // Searches as if the user had asked for the label word itself: no type, and the label flag
        // set.
        const RedactionIntent fieldLabel(RedactionAction::redact, kind->labelWord, std::nullopt, true);
        int labelled = 0;
        QCoro::Task<void> run =
            eachPage(pages, [&](int page) { labelled += _createLabelAdHocRects(fieldLabel, matched, page); });
        co_await std::move(run);
        count += labelled;
    }
    if (redact && intent.type() == entity_type::dob) {
        QCoro::Task<void> run =
            eachPage(pages, [&](int page) { count += _createCardDateRects(intent, matched, page); });
        co_await std::move(run);
    }
    if (redact && !intent.label()) {
        // Covers two cases with one call: a kind with a single pattern, and no pattern at all,
        // where first is null and the text is searched instead.
        if (patterns.size() <= 1) {
            QCoro::Task<void> run =
                eachPage(pages, [&](int page) { count += _createAdHocRects(intent, first, matched, page); });
            co_await std::move(run);
        } else {
            // Each pattern goes over the pages before the next one starts, and the counts add up.
            for (const QRegularExpression &pattern : patterns) {
                QCoro::Task<void> run =
                    eachPage(pages, [&](int page) { count += _createAdHocRects(intent, &pattern, matched, page); });
                co_await std::move(run);
            }
        }
    }

    // No bar changed, which can mean that the text is absent, that it is already covered, or that
    // it was found without a bar to show for it. The raw texts tell these apart, so the reply does
    // not claim that nothing was found.
    if (count == 0) {
        int found = 0;
        // Starts as false for a reveal, which therefore never answers that the text is already
        // black.
        bool allShowBlack = redact;
        QCoro::Task<void> run = eachPage(m_pages.size(), [&](int page) {
            const int here = _countInRawTexts(intent, first, page);
            found += here;
            // A page without hits does not count against the result. With 3 hits and 3 bars on one
            // page but 2 hits and 1 bar on the next, the flag turns false and the reply reports 5
            // found but not placed.
            allShowBlack = allShowBlack && (here == 0 || _countShowingBlack(intent, patterns, page) >= here);
        });
        co_await std::move(run);
        // The flag also stays true when there were no hits at all, hence the extra test. With
        // nothing found, control goes on to the inference and the ordinary confirmation.
        if (found > 0 && allShowBlack)
            co_return IntentResult{reply_text::alreadyBlack(found, quotedOrType(intent)), intent.target(), {}};
        if (found > 0) {
            const QString subject = quotedOrType(intent);
            const QString reply = redact ? reply_text::notPlaced(found, subject) : reply_text::nothingToReveal(found, subject);
            co_return IntentResult{reply, intent.target(), {}};
        }
    }

    int inferred = 0;
    std::optional<QString> warning;
    // Needs a type and a pattern, so a plain text search skips it. The first pattern alone is used
    // to find the rows and to count against the stated total.
    if (redact && first && intent.type()) {
        QCoro::Task<Completeness> checking = _inferAndCheckInSlices(*intent.type(), *first, slice);
        const Completeness checked = co_await std::move(checking);
        inferred = checked.inferred;
        warning = checked.warning;
        if (inferred >= 1)
            matched.insert(QStringLiteral("[inferred ") + *intent.type() + QStringLiteral("]"));
    }
    QString message = _buildConfirmation(intent, count + inferred, count + inferred, matched.values());
    if (warning)
        message += QStringLiteral("\n\n") + *warning;
    co_return IntentResult{message, intent.target(), matched.values()};
}

// Counts the bars that already cover the intent on one page, choosing between label, text and
// patterns in the same way as _togglePlaced, so the figure can be compared with the hits in the
// raw text.
int CopilotBridge::_countShowingBlack(const RedactionIntent &intent, const QList<QRegularExpression> &patterns,
                                      int page) const
{
    // The page in an intent counts from 1, the page index from 0.
    if (intent.page() && *intent.page() != page + 1)
        return 0;
    if (intent.label())
        return countBlackAfterLabel(*m_store, page, intent.target());
    if (patterns.isEmpty())
        return countBlackByText(*m_store, page, intent.target());
    int count = 0;
    for (const QRegularExpression &pattern : patterns)
        count += countBlackByPattern(*m_store, page, pattern);
    return count;
}

// Counts the bars that appeared (or vanished) on the screen: a rectangle the user removed may
// be switched, but it shows no bar either way.
int CopilotBridge::_togglePlaced(const RedactionIntent &intent, const QList<QRegularExpression> &patterns,
                                 MatchedTexts &matched, std::optional<int> onlyPage)
{
    // The action gives the direction: true switches matching rectangles to black, false takes the
    // black away.
    const bool on = intent.action() == RedactionAction::redact;
    int count = 0;
    const auto [firstPage, endPage] = _pageSpan(onlyPage, m_pages.size());
    for (qsizetype i = firstPage; i < endPage; ++i) {
        if (intent.page() && *intent.page() != i + 1)
            continue;
        const int page = int(i);
        // The black rectangles before and after the switch are compared, because what the toggles
        // report as matched is not what shows on the screen.
        const QSet<PageRect> before = m_store->blackRects(page);
        QSet<QString> texts;
        if (intent.label()) {
            toggleRedactionsAfterLabel(*m_store, page, intent.target(), on, texts);
        } else if (!patterns.isEmpty()) {
            // The patterns share one set of texts, so a value that two of them match is listed
            // once.
            for (const QRegularExpression &pattern : patterns)
                toggleRedactionsByPattern(*m_store, page, pattern, on, texts);
            // A reveal takes back what the kind's redaction placed, also where no pattern finds
            // it in a bar's own text; a key shared with another kind names no kind's bars.
            if (const std::optional<QString> key = ownTallyKey(intent); !on && key)
                toggleRedactionsOfCategory(*m_store, page, key, on, texts);
        } else {
            toggleRedactionsByText(*m_store, page, intent.target(), on, texts);
        }
        const QSet<PageRect> after = m_store->blackRects(page);
        // Only the direction of the command counts. For a redaction with A and B black before and
        // A, B and C after, the difference is C alone, so 1.
        const qsizetype changed = on ? (after - before).size() : (before - after).size();
        // Where nothing changed on the screen, the page's texts are left out of the reply as well.
        if (changed == 0)
            continue;
        count += int(changed);
        // A set has no fixed order, so the texts are sorted to keep the reply the same from run to
        // run.
        QStringList sorted(texts.cbegin(), texts.cend());
        sorted.sort();
        for (const QString &text : std::as_const(sorted))
            matched.insert(text);
    }
    return count;
}

// Builds the reply from a count and the matched texts. The two are independent: the count covers
// bars or people, while the list holds texts and can be shorter or empty.
QString CopilotBridge::_buildConfirmation(const RedactionIntent &intent, int count, int total,
                                          const QStringList &matchedTexts)
{
    const QString subject = quotedOrType(intent);
    const bool redact = intent.action() == RedactionAction::redact;
    if (count == 0) {
        return redact ? QStringLiteral("I couldn't find any instances of ") + subject + QStringLiteral(" in the document.")
                      : QStringLiteral("No matching redactions found for ") + subject + QStringLiteral(".");
    }
    QString text = (redact ? QStringLiteral("Redacted ") : QStringLiteral("Revealed ")) + QString::number(count)
                   + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
    if (intent.type())
        text += QStringLiteral(" (") + *intent.type() + QStringLiteral(")");
    text += QStringLiteral(":");
    // At most six texts are listed. With 8, six bullets are followed by one that says "…and 2
    // more".
    for (qsizetype i = 0; i < std::min<qsizetype>(6, matchedTexts.size()); ++i)
        text += reply_text::bullet + matchedTexts.at(i);
    if (matchedTexts.size() > 6)
        text += reply_text::bullet + QStringLiteral("\u2026and ") + QString::number(matchedTexts.size() - 6)
                + QStringLiteral(" more");
    // Closes with the note on updated bars only when the total is above zero.
    if (total > 0)
        text += reply_text::blackBarsUpdated;
    return text;
}

} // namespace quendral
