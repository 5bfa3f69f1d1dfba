#pragma once

#include "detection/collision_pages.h"
#include "detection/context_filters.h"
#include "detection/matched_texts.h"
#include "detection/rect_key.h"
#include "detection/redaction_intent.h"
#include "detection/redaction_store.h"
#include "services/ocr/ocr_result.h"
#include "services/page.h"
#include "services/page_rect.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quendral {

class AiService;
class BinaryMessenger;
class RedactionIntent;
class TextTarget;
class Delay;
class UiTimeSlice;

// One rectangle a detection pass found, with the page text it covers.
struct FoundRect {
    PageRect rect;
    QString text;
};

// The detection engine of one workspace screen: the pages of the open document, the front of
// the document's black-out store, and the state the detection passes keep between runs.
// Pages are counted from 0. Everything runs on the UI thread.
class CopilotBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressLabelChanged)

public:
    // Bookkeeping the detection passes own. What each reset keeps is listed at
    // resetForNewDocument and beginRedactAllRun.
    struct PassState {
        bool nerStoppedEarly = false;
        bool nerRanOnce = false;
        QSet<std::pair<int, int>> stitchedLines; // (page, line index)
        QStringList completenessWarnings;
        CollisionPages collisionPages;
        // What the column inference of the running command placed, per page, for the
        // completeness check that follows it: each page is credited with its own rows only.
        struct Inference {
            QString type;
            QHash<int, int> placedOnPage;
        };
        std::optional<Inference> lastInference;
    };

    // The model service is process-wide and outlives every engine, so a plain pointer is held;
    // it is not owned.
    explicit CopilotBridge(AiService *aiService, QObject *parent = nullptr);
    ~CopilotBridge() override;

    AiService *aiService() const { return m_aiService; }

    bool busy() const { return m_busy; }
    QString progressText() const { return m_progressText; }
    QString progressLabel() const { return m_progressLabel; }

    // The document's pages, in page order; replaces what was given before. Elements with a
    // non-finite coordinate are taken out on the way in.
    void setPages(const QList<Page> &pages);
    // Reads of the inputs; a page without an entry reads as empty or none.
    const QList<Page> &pages() const { return m_pages; }
    QString pageText(int page) const;
    QList<OcrElement> pageWords(int page) const;
    QList<OcrElement> pageLines(int page) const;
    std::optional<QString> pageImagePath(int page) const;
    qsizetype pageCount() const { return m_pages.size(); }

    bool hasActiveDocument() const;
    QList<int> incompletePages() const;
    bool redactAllStarted() const { return m_redactAllStarted; }
    bool hasCompletenessWarnings() const { return !m_pass.completenessWarnings.isEmpty(); }
    const QStringList &completenessWarnings() const { return m_pass.completenessWarnings; }
    // The open document's black-outs. A new document gets a new store; the pages' canvases
    // hold the one of their document.
    RedactionStore &store() { return *m_store; }
    const RedactionStore &store() const { return *m_store; }
    std::shared_ptr<RedactionStore> storeHandle() const { return m_store; }
    // The store's front for its readers. What a page burns in: its active black-outs, detected
    // then drawn, each once.
    QList<Redaction> getExportRects(int page) const { return m_store->blackouts(page); }
    // The same as the log lists them: "unclassified" and "auto" where a box lost its tag.
    QList<Redaction> getExportRectsWithMeta(int page) const;
    const QSet<int> &clearedPages() const { return m_store->clearedPages(); }

    // Forgets the document: the store, the pass records and the inputs. Keeps nerStoppedEarly,
    // nerRanOnce and the model service. Advances the document generation, which stops a running
    // command, and so lowers busy and clears the progress texts.
    void resetForNewDocument();
    // Running passes compare this before touching the store after a wait: a change means the
    // document they worked on is gone.
    quint64 documentGeneration() const { return m_documentGeneration; }

    // --- For the detection passes ---

    // The one way a pass puts found rectangles on a page: into the store, each turned as the
    // OCR read its word or line. Returns how many were added or switched on again. `category`
    // is the tally key. `placedTexts`, when given, receives the texts the reply may list: all
    // of them when any was placed.
    int placeFoundRects(int page, const QList<FoundRect> &found, const QString &category,
                        QStringList *placedTexts = nullptr);

    static QString _tallyCategory(const RedactionIntent &intent);

    // Matching pattern hits to OCR words (copilot_bridge_word_matching.cpp). `pattern` null
    // means the intent's target is matched as plain text.
    // The per-page passes cover every page, or only `onlyPage` (a page at a time, so a long
    // command can give the event loop its turn between pages).
    int _createAdHocRects(const RedactionIntent &intent, const QRegularExpression *pattern,
                          MatchedTexts &matchedTexts, std::optional<int> onlyPage = std::nullopt);
    void _matchRegexToWords(const QRegularExpression &pattern, const QList<OcrElement> &lines,
                            const QList<OcrElement> &words, QList<PageRect> &rects, QStringList &texts,
                            const ContextFilter &filter, int page);
    int _countInRawTexts(const RedactionIntent &intent, const QRegularExpression *pattern,
                         std::optional<int> onlyPage = std::nullopt) const;
    // The steps of _matchRegexToWords, on one call's state.
    struct RegexMatchRun;
    void _matchAcrossLineEnd(RegexMatchRun &run, int line);
    void _matchOnLine(RegexMatchRun &run, int line);
    void _matchHitByText(RegexMatchRun &run, int line, const QString &hit);
    void _matchInsideWords(RegexMatchRun &run, QSet<PageRect> &collected);
    void _matchSplitValues(RegexMatchRun &run, QSet<PageRect> &collected);
    std::optional<QString> _gluedValueWindow(const RegexMatchRun &run, const QSet<PageRect> &collected, qsizetype first,
                                             int size) const;

    // Label-anchored value search (copilot_bridge_labels.cpp).
    int _createLabelAdHocRects(const RedactionIntent &intent, MatchedTexts &matchedTexts,
                               std::optional<int> onlyPage = std::nullopt);
    static QList<int> _windowsValueLinesForLabel(const QList<OcrElement> &lines, int labelIndex);
    static std::optional<int> _windowsLineDirectlyBelow(const QList<OcrElement> &lines, int index,
                                                        const QSet<int> &excluded);
    // A card's dates of birth on the line under their label (copilot_bridge_card_fields.cpp).
    int _createCardDateRects(const RedactionIntent &intent, MatchedTexts &matchedTexts, int page);

    // Completeness check and column inference (copilot_bridge_completeness.cpp).
    // Page by page, the pages' inferences add up from page 0 on.
    int _remediateByColumnInference(const QString &type, const QRegularExpression &pattern,
                                    std::optional<int> onlyPage = std::nullopt);
    std::optional<QString> _checkEntityCompleteness(const QString &type, const QRegularExpression &pattern,
                                                    int inferredCount);
    QHash<int, int> _takeInferenceCredit(const QString &type, int inferredCount);
    std::optional<QString> _completenessWarningOnPage(const QString &type, const QRegularExpression &pattern, int page,
                                                      int credit) const;
    std::optional<QString> _recordCompletenessWarnings(const QStringList &warnings);
    // Column inference, then the completeness check, a page at a time on the slice's budget.
    struct Completeness {
        int inferred = 0;
        std::optional<QString> warning;
    };
    QCoro::Task<Completeness> _inferAndCheckInSlices(QString type, QRegularExpression pattern, UiTimeSlice &slice);
    // [first, end) of count pages: all of them, or only the one.
    static std::pair<qsizetype, qsizetype> _pageSpan(std::optional<int> onlyPage, qsizetype count);

    // --- Commands (copilot_bridge_intents.cpp, copilot_bridge_redact_all.cpp) ---

    using ProgressCallback = std::function<void(int step, int total, const QString &text)>;
    using NameProgressCallback = std::function<void(const QString &text)>;
    struct IntentCallbacks {
        ProgressCallback onProgress;
        NameProgressCallback onNameSubProgress;
    };

    // Carries out one chat command on the open document. One at a time: a command sent while
    // another runs is answered at once. A reset for a new document stops the running one.
    // A failing pass ends the command and reaches the caller as a DetectionError.
    QCoro::Task<IntentResult> executeIntent(RedactionIntent intent, ProgressCallback onProgress = {});
    QCoro::Task<IntentResult> _executeIntentInner(RedactionIntent intent, IntentCallbacks callbacks = {});
    static QString _buildConfirmation(const RedactionIntent &intent, int count, int total,
                                      const QStringList &matchedTexts);
    // Lets the event loop run (and the progress text repaint) before the next step.
    QCoro::Task<void> _yieldToUi();
    // Lets the screen render and repaint a new progress text before the next step starts.
    QCoro::Task<void> _showProgress();
    // Calls `piece` until it answers that nothing is left, yielding whenever the slice is spent.
    QCoro::Task<void> _runInSlices(UiTimeSlice &slice, std::function<bool()> piece);
    // The same for `piece(0)` to `piece(count - 1)`.
    QCoro::Task<void> _forEachInSlices(UiTimeSlice &slice, qsizetype count, std::function<void(qsizetype)> piece);
    QCoro::Task<IntentResult> _executeAllCategories(RedactionIntent intent, ProgressCallback onProgress);
    // The reply of "Redact all PII" (or of its reveal) from the bars counted by tally key, the
    // bars the user had taken away that came back, the warning lines, and the bars the run
    // found that an earlier command had blacked out already.
    static QString _redactAllSummary(RedactionAction action, const QHash<QString, int> &byKey, int reapplied,
                                     const QStringList &warnings, int alreadyBlack = 0);
    // The bars of a summary counted by tally key, as mentions: the words one name or value
    // covers on a line count once.
    QHash<QString, int> _tallyByKey(const QHash<RectKey, QString> &categories) const;
    // "AI detecting" while the model serves the name pass, else "Detecting".
    QString _modePrefix() const;
    // How a progress text of the name pass shows during step 1 of "Redact all PII".
    static QString _nameProgressText(const QString &prefix, const QString &text);
    // The timer behind _yieldToUi; the system's when null.
    void setDelay(Delay *delay) { m_delay = delay; }
    // The messenger over which the review's OCR reaches the host; the module's own when null.
    void setOcrMessenger(std::shared_ptr<BinaryMessenger> messenger);

    // The person-name pass and the officer/civilian collisions (copilot_bridge_names.cpp) and
    // the review (copilot_bridge_review.cpp), which reads the pages again by OCR as export will
    // write them. Virtual so that tests of the dispatch can stand in for them.
    virtual QCoro::Task<int> _executeGemmaNameRedaction(NameProgressCallback onNameSubProgress);
    virtual std::optional<QString> _buildCollisionWarning();
    virtual QCoro::Task<IntentResult> _resolveCollision(QString name);
    // Phase 3, a page at a time between the slice's yields.
    QCoro::Task<int> _finalConfirmedEntitySweep(const QSet<QString> &nameWords, const QSet<QString> &collisionWords,
                                                const QHash<QString, QSet<QString>> &coWords,
                                                const QSet<QString> &exemptLowerNames, UiTimeSlice &slice);
    // How long the name pass keeps the UI thread between two yields; 0 yields between every
    // two pieces of work (a page, or a name of the collision scan).
    void setNamePassSlice(std::chrono::milliseconds budget) { m_namePassSlice = budget; }
    // The model as the name pass asks it (the model service by default; tests stand in).
    virtual bool _nameModelReady() const;
    virtual QCoro::Task<QStringList> _extractNames(QString pageText);
    virtual bool _lastNerTimedOut() const;
    // The review; it says which page it reads again through `onProgress`.
    virtual QCoro::Task<IntentResult> _executeReview(RedactionIntent intent, ProgressCallback onProgress);
    // A redact or reveal switches the boxes already on the pages that it names (all pages, or
    // `onlyPage`); returns how many bars appeared or went.
    virtual int _togglePlaced(const RedactionIntent &intent, const QList<QRegularExpression> &patterns,
                              MatchedTexts &matched, std::optional<int> onlyPage = std::nullopt);
    // How many of the boxes on `page` that the same redact would switch on already show black.
    int _countShowingBlack(const RedactionIntent &intent, const QList<QRegularExpression> &patterns, int page) const;

    // The start of "Redact all PII": the store forgets removals and cleared pages (so what the
    // user took away comes back), finished pages are forgotten, every page is marked unfinished
    // and nerStoppedEarly is cleared. Black-outs, their tags, stitched lines, collisions,
    // warnings, nerRanOnce and the inputs stay.
    void beginRedactAllRun();
    void finishRedactAllRun();

    // The turn of the OCR word or line a rectangle covers; 0 when none is turned.
    double _angleForRect(int page, const PageRect &rect) const;

    PassState &passState() { return m_pass; }
    const PassState &passState() const { return m_pass; }

signals:
    void busyChanged(bool busy);
    void progressTextChanged(const QString &text);
    void progressLabelChanged(const QString &text);

private:
    // Throws CommandStopped when the engine is gone or the document changed since `generation`.
    static void _throwIfStopped(const QPointer<CopilotBridge> &self, quint64 generation);
    QCoro::Task<IntentResult> _executeNameRedaction(RedactionIntent intent, NameProgressCallback onNameSubProgress);
    // A command served by patterns, labels or plain text, a page at a time on the time budget
    // of the name pass.
    QCoro::Task<IntentResult> _executeGenericIntentInSlices(RedactionIntent intent);

    void setBusy(bool busy);
    void setProgressText(const QString &text);
    void setProgressLabel(const QString &text);

    // Every page's words, or lines, in page order, for the passes that take them all at once.
    QList<QList<OcrElement>> _allPageWords() const;
    QList<QList<OcrElement>> _allPageLines() const;
    void _textModeRects(const TextTarget &target, const QList<OcrElement> &lines,
                        const QList<OcrElement> &words, QList<PageRect> &rects, QStringList &texts) const;

    AiService *m_aiService = nullptr;

    bool m_busy = false;
    QString m_progressText;
    QString m_progressLabel;

    QMap<int, bool> m_pageFinished;
    bool m_redactAllStarted = false;
    PassState m_pass;

    // As given, but with the OCR elements that have a non-finite coordinate taken out.
    QList<Page> m_pages;
    // The turns of the pages' turned words and lines (a line overrides an equal word).
    QHash<RectKey, double> m_elementAngles;

    std::shared_ptr<RedactionStore> m_store = std::make_shared<RedactionStore>();

    quint64 m_documentGeneration = 0;
    Delay *m_delay = nullptr;
    std::chrono::milliseconds m_namePassSlice{16}; // a frame at 60 Hz
    std::shared_ptr<BinaryMessenger> m_ocrMessenger;
};

} // namespace quendral
