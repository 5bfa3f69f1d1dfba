// "Redact all PII": the typed command of each kind, then the labelled-field searches, through the
// single-command path, with numbered progress, per-step failure handling and a summary.
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/redaction_toggles.h"
#include "detection/reply_texts.h"
#include "detection/ui_time_slice.h"
#include "services/ai/ai_service.h"
#include "services/ecma_regex.h"
#include "services/entity_kinds.h"
#include "services/log_categories.h"

#include <QMap>

#include <algorithm>
#include <exception>
#include <utility>

namespace quendral {

namespace {

// Runs "redact all" or "reveal all" as a row of single-kind commands and reports the outcome in
// one reply. _executeAllCategories first notes which bars are black or taken away, then sends each
// typed step and each label step through _executeIntentInner, and at the end compares the store
// with its notes to count what changed. _tallyByKey turns those bars into items and
// _redactAllSummary words the reply. Control leaves at each co_await, so _throwIfStopped follows
// with the document generation taken at the start. An ordinary exception in a step becomes a
// warning and the run goes on; CommandStopped ends it.
struct Category {
    QString type;
    QString progressName;
};

// The typed command of each kind, in step order.
const QList<Category> &categories()
{
    // Built at the first call and kept from then on, so the reference stays valid while the step
    // loop is suspended in the middle of the list.
    static const QList<Category> list = [] {
        QList<Category> steps;
        for (const EntityKind *kind : entityKindsBy(&EntityKindPlaces::step))
            steps.append({kind->type, kind->progressName});
        return steps;
    }();
    return list;
}

// The label searches, after the typed commands.
const QStringList &labelTargets()
{
    static const QStringList list = [] {
        QStringList targets;
        for (const EntityKind *kind : entityKindsBy(&EntityKindPlaces::labelStep))
            targets.append(kind->labelWord);
        return targets;
    }();
    return list;
}

// The total shown with the progress. It must count the same two lists the loops walk, as the step
// number rises once for each entry of both.
int stepCount()
{
    return int(categories().size() + labelTargets().size());
}

// Zero takes the suffix as well: "0 items", "1 item", "2 items".
QString plural(int n, const QString &suffix)
{
    return n == 1 ? QString() : suffix;
}

void addTallies(QHash<QString, int> &into, const QHash<QString, int> &more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        into[it.key()] += it.value();
}

// The header and category lines, or an empty text when nothing was counted.
QString categorySummary(const QString &verb, const QHash<QString, int> &byKey)
{
    // The total takes in every key, also those without a summary line of their own; the difference
    // is what "Other" shows below.
    int total = 0;
    for (int n : byKey)
        total += n;
    if (total == 0)
        return {};
    QStringList lines;
    int listed = 0;
    for (const EntityKind *kind : entityKindsBy(&EntityKindPlaces::summary)) {
        const int n = byKey.value(kind->tallyKey);
        if (n > 0) {
            lines.append(kind->summaryName + QStringLiteral(": ") + QString::number(n));
            listed += n;
        }
    }
    // With 3 items under a listed kind and 2 under a key no summary kind has, total is 5 and
    // listed is 3, so "Other: 2" is added and the header reads "5 items across 2 categories:".
    if (total > listed)
        lines.append(QStringLiteral("Other: ") + QString::number(total - listed));
    QString text = verb + QStringLiteral(" ") + QString::number(total) + QStringLiteral(" item") + plural(total, QStringLiteral("s"))
                   + QStringLiteral(" across ") + QString::number(lines.size()) + QStringLiteral(" categor")
                   + (lines.size() == 1 ? QStringLiteral("y:") : QStringLiteral("ies:"));
    for (const QString &line : std::as_const(lines))
        text += reply_text::bullet + line;
    return text + reply_text::blackBarsUpdated;
}

} // namespace

// byKey and alreadyBlack count items, while reapplied counts boxes, so the numbers need not agree:
// a name of two words can be one item and two boxes.
QString CopilotBridge::_redactAllSummary(RedactionAction action, const QHash<QString, int> &byKey, int reapplied,
                                         const QStringList &warnings, int alreadyBlack)
{
    const bool redact = action == RedactionAction::redact;
    QString message = categorySummary(redact ? QStringLiteral("Redacted") : QStringLiteral("Revealed"), byKey);
    const QString items = QString::number(alreadyBlack) + QStringLiteral(" item") + plural(alreadyBlack, QStringLiteral("s"));
    const QString were = alreadyBlack == 1 ? QStringLiteral(" was") : QStringLiteral(" were");
    // Tested before the plain empty case, or a second run over a finished document would claim
    // that no PII was detected. With alreadyBlack at 1 it reads "the 1 item found was already
    // blacked out."
    if (message.isEmpty() && redact && alreadyBlack > 0) {
        message = QStringLiteral("Nothing new to redact: the ") + items + QStringLiteral(" found") + were
                  + QStringLiteral(" already blacked out.");
    } else if (message.isEmpty()) {
        message = redact ? QStringLiteral("No PII detected in the document. Review manually before sharing.")
                         : _buildConfirmation(RedactionIntent(action, entity_type::piiAll, entity_type::piiAll), 0, 0, {});
    } else if (redact && alreadyBlack > 0) {
        message += QStringLiteral("\n\n") + QString::number(alreadyBlack) + QStringLiteral(" more item")
                   + plural(alreadyBlack, QStringLiteral("s")) + were + QStringLiteral(" found already blacked out.");
    }
    if (redact && reapplied > 0)
        message += QStringLiteral("\n\nRedact all PII re-applied ") + QString::number(reapplied)
                   + QStringLiteral(" previously removed box") + plural(reapplied, QStringLiteral("es")) + QStringLiteral(".");
    // Added whatever the message above says, so that a failed step also shows under "No PII
    // detected".
    if (!warnings.isEmpty())
        message += QStringLiteral("\n\n") + warnings.join(u'\n');
    return message;
}

QString CopilotBridge::_modePrefix() const
{
    // Asked anew for each progress text, so the wording changes within a run once nerStoppedEarly
    // is set or the service is no longer ready.
    const bool modelServes = m_aiService && m_aiService->isReady() && !m_pass.nerStoppedEarly;
    return modelServes ? QStringLiteral("AI detecting") : QStringLiteral("Detecting");
}

// "page 2/7" becomes the prefix with "page 2 of 7". A text that starts with "Preparing" passes
// unchanged and without the prefix; anything else is put in lower case after it.
QString CopilotBridge::_nameProgressText(const QString &prefix, const QString &text)
{
    static const QRegularExpression pagePattern = ecmaRegex(QStringLiteral("page (\\d+)/(\\d+)"));
    const QRegularExpressionMatch page = pagePattern.match(text);
    if (page.hasMatch())
        return prefix + QStringLiteral(" PII \u2014 page ") + page.captured(1) + QStringLiteral(" of ")
               + page.captured(2);
    if (text.startsWith(QLatin1String("Preparing")))
        return text;
    return prefix + QStringLiteral(" PII \u2014 ") + text.toLower();
}

QCoro::Task<IntentResult> CopilotBridge::_executeAllCategories(RedactionIntent intent, ProgressCallback onProgress)
{
    // The bridge may be destroyed while this coroutine is suspended. The guarded pointer then
    // turns null, which a plain this could not show.
    const QPointer<CopilotBridge> self(this);
    const quint64 generation = m_documentGeneration;
    const RedactionAction action = intent.action();
    const bool revealAll = action != RedactionAction::redact;

    // What scales with the document's black-outs (the counts before and after) goes a page at
    // a time on the slice, as the steps do.
    UiTimeSlice slice(m_namePassSlice);
    // The page list is taken at the call, so a piece may change the store without disturbing the
    // walk. The slice is held by reference and shared by all these passes, and must outlive each
    // task made here.
    const auto eachPageWithRects = [this, &slice](std::function<void(int)> piece) {
        const QList<int> pages = m_store->pagesWithRects();
        return _forEachInSlices(slice, pages.size(), [pages, piece = std::move(piece)](qsizetype i) { piece(pages.at(i)); });
    };

    // Redact: bars the user had taken away (removed, or switched off by Clear page) that may
    // come back, for the re-applied count. Reveal: what shows black now, page by page, to count
    // what goes.
    QSet<RectKey> takenAway;
    QSet<RectKey> blackBefore; // what an earlier command blacked out is not counted again
    QHash<int, QHash<PageRect, QString>> blackAtStart;
    if (!revealAll) {
        // Both sets are read before any step runs. Read later, the bars this run places would pass
        // for ones that were black already.
        takenAway = m_store->takenAwayKeys();
        blackBefore = m_store->blackKeys();
        beginRedactAllRun();
        // Bars of earlier commands stay, but only what this run finds is tagged, and so
        // counted.
        m_store->forgetTags();
    } else {
        // A black bar without a category is noted as "unclassified", so revealing it still counts.
        // The category is kept with the rectangle, and the later count only has to ask whether
        // that rectangle is still black.
        QCoro::Task<void> noting = eachPageWithRects([this, &blackAtStart](int page) {
            QHash<PageRect, QString> &black = blackAtStart[page];
            for (const PageRect &rect : m_store->blackRects(page))
                black.insert(rect, m_store->category(page, rect).value_or(QStringLiteral("unclassified")));
        });
        co_await std::move(noting);
        _throwIfStopped(self, generation);
    }

    MatchedTexts merged;
    QStringList warnings;
    int step = 0;

    const int kSteps = stepCount();
    NameProgressCallback relay;
    if (onProgress) {
        // Holds the guarded pointer and the generation, so a late text for a closed or replaced
        // document is dropped. The step is fixed at 1, which fits only while the name kind comes
        // first in step order.
        relay = [self, generation, onProgress, kSteps](const QString &text) {
            if (!self || self->m_documentGeneration != generation)
                return;
            onProgress(1, kSteps, _nameProgressText(self->_modePrefix(), text));
        };
    }

    for (const Category &category : categories()) {
        ++step;
        if (onProgress)
            onProgress(step, kSteps, _modePrefix() + QStringLiteral(" PII \u2014 ") + category.progressName);
        QCoro::Task<void> shown = _showProgress();
        co_await std::move(shown);
        _throwIfStopped(self, generation);

        const RedactionIntent stepIntent(action, category.type, category.type, false, std::nullopt);
        std::optional<QString> failure;
        try {
            const bool isName = category.type == entity_type::name;
            IntentCallbacks callbacks;
            // Without a progress callback relay is empty, and the name step then gets an empty
            // function.
            if (isName)
                callbacks.onNameSubProgress = relay;
            QCoro::Task<IntentResult> task = _executeIntentInner(stepIntent, std::move(callbacks));
            IntentResult result = co_await std::move(task);
            _throwIfStopped(self, generation);
            for (const QString &text : std::as_const(result.matchedTexts))
                merged.insert(text);
            // Of a step's own reply only the lines that begin with the warning mark are kept; its
            // counts are left out, since the summary counts the whole run afresh.
            if (result.message.contains(reply_text::warningMark)) {
                for (const QString &line : result.message.split(u'\n')) {
                    if (line.startsWith(reply_text::warningMark))
                        warnings.append(line);
                }
            }
        } catch (const CommandStopped &) {
            // Caught ahead of the general handler, so that a stop ends the run and is not noted as
            // one more failed step.
            throw;
        } catch (const std::exception &e) {
            // Copied out, because the exception and its text end with the handler. The text goes
            // to the log only; the reply names just the kind.
            failure = QString::fromUtf8(e.what());
        }
        if (failure) {
            qCWarning(lcDetection).noquote() << QStringLiteral("Detection category \"%1\" failed: %2")
                                                    .arg(category.type, *failure);
            warnings.append(reply_text::warningMark + QStringLiteral(" ") + category.type
                            + QStringLiteral(" detection failed \u2014 pattern-based results may be incomplete."));
        }
    }

    for (const QString &target : labelTargets()) {
        // Goes on from the typed steps: with 8 kinds and 3 labels, the label searches are steps 9
        // to 11 of 11.
        ++step;
        if (onProgress)
            onProgress(step, kSteps, _modePrefix() + QStringLiteral(" PII \u2014 finishing"));
        QCoro::Task<void> shown = _showProgress();
        co_await std::move(shown);
        _throwIfStopped(self, generation);

        // Carries no type, and true where the typed steps pass false: the target is a label word
        // to look for, not a kind.
        const RedactionIntent stepIntent(action, target, std::nullopt, true, std::nullopt);
        std::optional<QString> failure;
        try {
            QCoro::Task<IntentResult> task = _executeIntentInner(stepIntent);
            IntentResult result = co_await std::move(task);
            _throwIfStopped(self, generation);
            for (const QString &text : std::as_const(result.matchedTexts))
                merged.insert(text);
        } catch (const CommandStopped &) {
            throw;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure) {
            qCWarning(lcDetection).noquote() << QStringLiteral("Label search \"%1\" failed: %2").arg(target, *failure);
            warnings.append(reply_text::warningMark + QStringLiteral(" ") + target
                            + QStringLiteral(" label search failed."));
        }
    }

    if (revealAll) {
        // Every bar a run placed goes, also where a kind's pattern finds nothing in the bar's
        // own text: a phone number placed as two words, a card's date under its label.
        QCoro::Task<void> rest = eachPageWithRects([this](int page) {
            // Needed by the call but not merged, so the matched texts of the result come from the
            // steps alone.
            QSet<QString> texts;
            toggleRedactionsOfCategory(*m_store, page, std::nullopt, false, texts);
        });
        co_await std::move(rest);
        _throwIfStopped(self, generation);
    }

    QHash<QString, int> byKey;
    QHash<QString, int> alreadyByKey;
    int reapplied = 0;
    if (!revealAll) {
        finishRedactAllRun();
        QCoro::Task<void> counting = eachPageWithRects([&](int page) {
            QHash<RectKey, QString> tagged;
            QHash<RectKey, QString> taggedBefore;
            for (const PageRect &rect : m_store->blackRects(page)) {
                const RectKey key{page, rect};
                // The tags were forgotten at the start, so a tag now means this run found the bar.
                // One that was black before and is found again counts as already black, a new one
                // as redacted, and an old one not found again is left out of both.
                if (const std::optional<QString> tag = m_store->category(page, rect))
                    (blackBefore.contains(key) ? taggedBefore : tagged).insert(key, *tag);
                // Asked of every black bar, tagged or not, so a bar that came back counts here
                // even when no step tagged it.
                if (takenAway.contains(key))
                    ++reapplied;
            }
            // Adding page by page loses nothing, because _tallyByKey itself counts the mentions of
            // each page separately.
            addTallies(byKey, _tallyByKey(tagged));
            addTallies(alreadyByKey, _tallyByKey(taggedBefore));
        });
        // The piece refers to locals of this function, so the task has to finish before they are
        // read or go out of scope.
        co_await std::move(counting);
        _throwIfStopped(self, generation);
        if (reapplied > 0)
            qCDebug(lcDetection).noquote()
                << QStringLiteral("Redact all PII: restored %1 previously removed box(es)").arg(reapplied);
    } else {
        // The pages come from the notes made at the start, not from the store, so a page that has
        // no rectangles left is still counted.
        const QList<int> pages = blackAtStart.keys();
        QCoro::Task<void> counting = _forEachInSlices(slice, pages.size(), [&](qsizetype i) {
            const int page = pages.at(i);
            const QSet<PageRect> black = m_store->blackRects(page);
            const QHash<PageRect, QString> &before = blackAtStart[page];
            QHash<RectKey, QString> revealed;
            // Revealed is what was black at the start and is not now: of 5 bars noted with 2 still
            // black, 3 go to the tally.
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (!black.contains(it.key()))
                    revealed.insert(RectKey{page, it.key()}, it.value());
            }
            addTallies(byKey, _tallyByKey(revealed));
        });
        co_await std::move(counting);
        _throwIfStopped(self, generation);
    }
    int alreadyBlack = 0; // counted as the reply counts, people rather than words
    for (int n : std::as_const(alreadyByKey))
        alreadyBlack += n;
    // For a reveal, reapplied and alreadyBlack are still zero here, as only the redact branch
    // fills them.
    const QString message = _redactAllSummary(action, byKey, reapplied, warnings, alreadyBlack);
    co_return IntentResult{message, std::nullopt, merged.values()};
}

} // namespace quendral
