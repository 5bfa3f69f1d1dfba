/*
 * Takes an export from the user's request to the run, asking one question after another on the
 * way. install() puts two hooks into the workspace controller; the redacted one passes the
 * detection and reading checks first, the raw one skips them, and both end in confirmPickAndRun(),
 * which settles the safety, the pages and the run. Dialogs are awaited, so the document may change
 * or close meanwhile. A Flow taken at the start records the workspace's generation, and alive() is
 * asked after a wait before the export goes on. A no, a dismissed sheet or a stale flow ends it.
 */
#include "workspace/export/export_flow_controller.h"

#include "base/clock.h"
#include "services/library/library_service.h"
#include "base/temp_folder.h"
#include "services/ai/ai_service.h"
#include "services/log_categories.h"
#include "workspace/export/export_texts.h"
#include "workspace/page_doubts.h"
#include "workspace/workspace_controller.h"

#include <QSet>

namespace quendral {

namespace {

// A page that could not be loaded is left out of the export, and the sheets say so; a
// document none of whose pages loaded has nothing to export: says so and gives true.
QCoro::Task<bool> refuseIncompleteDocument(const WorkspaceController &workspace, std::shared_ptr<ExportDialogs> dialogs)
{
    // Of 5 pages, 4 unloaded still let the export go on to the consent question; 5 do not. The
    // false comes back before a dialog was shown, so callers need no new alive() check.
    if (workspace.unloadedPages().size() < workspace.pageCount())
        co_return false;
    const QString missing = workspace.missingPagesSummary();
    ExportQuestion question{QStringLiteral("Document Incomplete"), DialogIcon::error,
                            missing + QStringLiteral(", so the document is incomplete. Nothing was exported."),
                            {}, {}, {}, QStringLiteral("OK"), ButtonAccent::none, false};
    QCoro::Task<bool> telling = dialogs->ask(std::move(question));
    co_await std::move(telling);
    co_return true;
}

// Pages that could not be loaded are left out of the export: the user consents first, as to a
// page that may not show everything. True when the export may go on.
QCoro::Task<bool> consentToMissingPages(const WorkspaceController &workspace, std::shared_ptr<ExportDialogs> dialogs)
{
    const QList<int> unloaded = workspace.unloadedPages();
    if (unloaded.isEmpty())
        co_return true;
    QStringList lines;
    for (int page : unloaded)
        lines << unloadedPageSentence(page + 1, workspace.pages().value(page).failureReason);
    // With 2 of 10 pages unloaded the text says at most 8 of 10; at most, because the user can
    // still leave out more in the page sheet.
    const int held = workspace.pageCount() - int(unloaded.size());
    const QString body = lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                         (unloaded.size() == 1 ? QStringLiteral("It will not be in the exported PDF, ")
                                               : QStringLiteral("They will not be in the exported PDF, ")) +
                         QStringLiteral("which holds at most %1 of the document's %2 pages.").arg(held).arg(workspace.pageCount());
    ExportQuestion question{unloaded.size() == 1 ? QStringLiteral("Page Left Out") : QStringLiteral("Pages Left Out"),
                            DialogIcon::warning,
                            body,
                            {},
                            {},
                            QStringLiteral("Cancel"),
                            QStringLiteral("Export anyway"),
                            ButtonAccent::amber,
                            true};
    QCoro::Task<bool> asking = dialogs->ask(std::move(question));
    co_return co_await std::move(asking);
}

} // namespace

ExportFlowServices ExportFlowServices::real(LibraryService &library, QString documentsFolder)
{
    // Held by shared_ptr in the lambda, so the service lives as long as a copy of the services
    // does.
    auto service = std::make_shared<ExportService>(TempFolder::instance(), Clock::system(), std::move(documentsFolder));
    ExportFlowServices services;
    // The service copies what it needs before its first wait; the pointer keeps it for the call.
    services.generateImagePdf = [service](QList<ExportPage> pages, QString fileName, ExportService::Progress onProgress,
                                          bool unredactedCopy) {
        return service->generateImagePdf(std::move(pages), std::move(fileName), std::move(onProgress), unredactedCopy);
    };
    // The library is not owned: it must outlive the services and the calls made through them.
    LibraryService *lib = &library;
    services.updateWithRedaction = [lib](QString id, QString path, bool unredactedCopy) {
        return lib->updateWithRedaction(std::move(id), std::move(path), unredactedCopy);
    };
    services.deleteOriginalAfterExport = [lib](QString id) { return lib->deleteOriginalAfterExport(std::move(id)); };
    return services;
}

// The workspace is the QObject parent and so deletes this controller. Settings and clock are kept
// by address and must outlive it.
ExportFlowController::ExportFlowController(WorkspaceController &workspace, ExportFlowServices services,
                                           ExportFlowPorts ports, RedactionSettings &settings, Clock &clock)
    : QObject(&workspace),
      m_workspace(&workspace),
      m_services(std::move(services)),
      m_ports(std::move(ports)),
      m_settings(&settings),
      m_clock(&clock)
{
}

bool ExportFlowController::Flow::alive() const
{
    // The pointers come first, since the generation can be read only from a workspace that is
    // there. A flow started at generation 7 is dead once the workspace is at 8, even if a document
    // is open again.
    return self && workspace && workspace->generation() == generation;
}

ExportFlowController::Flow ExportFlowController::flow() const
{
    return Flow{this, m_workspace, m_workspace ? m_workspace->generation() : 0};
}

void ExportFlowController::install()
{
    if (!m_workspace)
        return;
    // The hooks belong to the workspace and can outlast this controller, so they hold a guarded
    // pointer and do nothing once it is null. The task they drop runs on by itself: QCoro starts a
    // task at the call and does not cancel it when the handle goes.
    QPointer<ExportFlowController> self(this);
    m_workspace->exportRedactedPdfHook = [self] {
        if (self)
            self->_exportRedactedPdf();
    };
    m_workspace->exportRawPdfHook = [self] {
        if (self)
            self->_exportRawPdf();
    };
}

// The hook drops this task, so nobody would see an exception that left it; it is logged here and
// the export just ends.
QCoro::Task<> ExportFlowController::_exportRedactedPdf()
{
    try {
        QCoro::Task<> task = exportRedacted();
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcExport).noquote() << "Export error:" << QString::fromStdString(error.what());
    }
}

QCoro::Task<> ExportFlowController::_exportRawPdf()
{
    try {
        QCoro::Task<> task = exportRaw();
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcExport).noquote() << "Raw export error:" << QString::fromStdString(error.what());
    }
}

// A document with nothing loaded, running detection and incomplete detection end the export
// outright; missing pages, failed OCR, doubtful pages, completeness warnings and removed
// redactions can each be accepted by the user. A step without findings shows no dialog, so a
// document without them goes straight to confirmPickAndRun().
QCoro::Task<> ExportFlowController::exportRedacted()
{
    if (!m_workspace || m_workspace->isExporting())
        co_return;
    if (m_workspace->scannedPageCount() == 0 || !m_workspace->documentPath())
        co_return;
    // Taken before the first wait, so a document swapped during one of the dialogs makes the flow
    // stale instead of being exported on answers given for another.
    const Flow flow = this->flow();
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    QCoro::Task<bool> refusing = refuseIncompleteDocument(*m_workspace, dialogs);
    if (co_await std::move(refusing))
        co_return;

    if (m_workspace->bridge().busy()) {
        m_workspace->_showSnackBar(QStringLiteral("Detection is still running — please wait for it to finish."));
        co_return;
    }

    const QList<int> incomplete = m_workspace->bridge().incompletePages();
    if (!incomplete.isEmpty()) {
        ExportQuestion question{QStringLiteral("Detection Incomplete"), DialogIcon::error,
                                export_text::incompleteDetection(incomplete), {}, {}, {}, QStringLiteral("OK"),
                                ButtonAccent::none, false};
        QCoro::Task<bool> asking = dialogs->ask(std::move(question));
        // The dialog has a single OK button, and its answer does not matter: the export ends
        // either way.
        co_await std::move(asking);
        co_return;
    }

    {
        QCoro::Task<bool> consenting = consentToMissingPages(*m_workspace, dialogs);
        // alive() is looked at after the answer, since the wait is when the workspace can change;
        // the later questions follow the same pattern.
        if (!co_await std::move(consenting) || !flow.alive())
            co_return;
    }

    if (!_unscannedExportablePages().isEmpty()) {
        QCoro::Task<bool> confirming = _confirmExportWithOcrFailures();
        const bool goOn = co_await std::move(confirming);
        if (!goOn || !flow.alive())
            co_return;
    }

    // A page OCR read little or nothing of (or that drew with errors) holds text nothing
    // checked: the user looks at it before it goes out as redacted.
    if (const QString doubts = pageDoubtsText(m_workspace->pageDoubts()); !doubts.isEmpty()) {
        ExportQuestion question{QStringLiteral("Pages Not Fully Read"),
                                DialogIcon::warning,
                                doubts,
                                {},
                                {},
                                QStringLiteral("Review"),
                                QStringLiteral("Export anyway"),
                                ButtonAccent::amber,
                                true};
        QCoro::Task<bool> asking = dialogs->ask(std::move(question));
        const bool yes = co_await std::move(asking);
        if (!yes || !flow.alive())
            co_return;
    }

    if (m_workspace->bridge().hasCompletenessWarnings()) {
        ExportQuestion question{QStringLiteral("Incomplete Redaction"),
                                DialogIcon::warning,
                                QStringLiteral("OCR may have missed some values. Exporting now could leave PII unredacted:"),
                                m_workspace->bridge().completenessWarnings(),
                                QStringLiteral("Review flagged pages manually before exporting."),
                                QStringLiteral("Cancel"),
                                QStringLiteral("Export Anyway"),
                                ButtonAccent::amber,
                                false};
        QCoro::Task<bool> asking = dialogs->ask(std::move(question));
        const bool yes = co_await std::move(asking);
        if (!yes || !flow.alive())
            co_return;
    }

    {
        const CopilotBridge &bridge = m_workspace->bridge();
        const int pageCount = m_workspace->pageCount();
        const QSet<int> &cleared = bridge.clearedPages();
        QList<int> withRemovals;
        QList<int> clearedPages;
        int total = 0;
        for (int i = 0; i < pageCount; ++i) {
            // A cleared page is listed as such and its removals are not counted. With page index 1
            // cleared and 2 and 3 boxes removed at indexes 0 and 3, the dialog gets total 5, pages
            // 1 and 4 with removals, and page 2 cleared.
            if (cleared.contains(i)) {
                clearedPages.append(i + 1);
                continue;
            }
            const int removed = bridge.store().removedCount(i);
            if (removed > 0) {
                withRemovals.append(i + 1);
                total += removed;
            }
        }
        if (total > 0 || !clearedPages.isEmpty()) {
            ExportQuestion question{QStringLiteral("Removed Redactions"),
                                    DialogIcon::eyeOff,
                                    export_text::removedRedactions(total, withRemovals, clearedPages),
                                    {},
                                    {},
                                    QStringLiteral("Review"),
                                    QStringLiteral("Export anyway"),
                                    ButtonAccent::amber,
                                    false};
            QCoro::Task<bool> asking = dialogs->ask(std::move(question));
            const bool yes = co_await std::move(asking);
            if (!yes || !flow.alive())
                co_return;
        }
    }

    QCoro::Task<> finishing = confirmPickAndRun(flow, true);
    co_await std::move(finishing);
}

// Needs pages but no scan, so the detection and OCR questions are left out. The safety question in
// confirmPickAndRun() still applies.
QCoro::Task<> ExportFlowController::exportRaw()
{
    if (!m_workspace || m_workspace->isExporting())
        co_return;
    if (m_workspace->pages().isEmpty() || !m_workspace->documentPath())
        co_return;
    const Flow flow = this->flow();
    QCoro::Task<bool> refusing = refuseIncompleteDocument(*m_workspace, m_ports.dialogs);
    if (co_await std::move(refusing))
        co_return;
    QCoro::Task<bool> consenting = consentToMissingPages(*m_workspace, m_ports.dialogs);
    if (!co_await std::move(consenting) || !flow.alive())
        co_return;
    QCoro::Task<> finishing = confirmPickAndRun(flow, false);
    co_await std::move(finishing);
}

// Safety is settled before the pages are picked, so it looks at the boxes of the whole document
// and not of the chosen pages. flow comes by value, which keeps it valid in this coroutine across
// the waits; full is true for the redacted export and false for the raw one.
QCoro::Task<> ExportFlowController::confirmPickAndRun(Flow flow, bool full)
{
    QCoro::Task<ExportSafety> deciding = _confirmExportSafety();
    const ExportSafety safety = co_await std::move(deciding);
    if (safety == ExportSafety::cancel || !flow.alive())
        co_return;
    QCoro::Task<std::optional<QList<int>>> picking = _pickPages();
    const std::optional<QList<int>> pages = co_await std::move(picking);
    if (!pages || !flow.alive())
        co_return;
    QCoro::Task<> running = run(flow, safety, *pages, full);
    co_await std::move(running);
}

QList<int> ExportFlowController::_unscannedExportablePages() const
{
    // A page that could not be loaded is not exported: its consent is asked on its own.
    QList<int> pages;
    for (int page : m_workspace->failedPages()) {
        // failedPages() counts from 1 and pages() from 0: a failed page 3 is looked up at index 2,
        // and kept unless isFailed() says it never loaded.
        if (!m_workspace->pages().value(page - 1).isFailed())
            pages.append(page);
    }
    return pages;
}

// Until the OCR failure is acknowledged, the workspace's own warning is shown, and then the loop
// starts over. The next pass reads the list again: if pages were scanned in the meantime and none
// is left, it gives true without a question; otherwise it asks for consent.
QCoro::Task<bool> ExportFlowController::_confirmExportWithOcrFailures()
{
    const Flow flow = this->flow();
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    while (flow.alive()) {
        const QList<int> unscanned = _unscannedExportablePages();
        if (unscanned.isEmpty())
            co_return true;
        if (m_workspace->ocrFailureAcknowledged()) {
            ExportQuestion question{QStringLiteral("Export with unscanned pages?"),
                                    DialogIcon::warning,
                                    export_text::unscannedPages(unscanned),
                                    {},
                                    {},
                                    QStringLiteral("Cancel"),
                                    QStringLiteral("Export anyway"),
                                    ButtonAccent::amber,
                                    false};
            QCoro::Task<bool> asking = dialogs->ask(std::move(question));
            const bool yes = co_await std::move(asking);
            // A yes given for a document that is no longer open counts as no.
            co_return yes && flow.alive();
        }
        QCoro::Task<> warning = m_workspace->_showOcrFailureWarning();
        co_await std::move(warning);
        // Closed without "I understand" counts as no; asking again would never end.
        if (!flow.alive() || !m_workspace->ocrFailureAcknowledged())
            co_return false;
    }
    co_return false;
}

// Boxes are taken from getExportRects() page by page and split by isDrawn(). Two detected boxes on
// one page and one drawn on another give {2, 1}; without a workspace the result is {0, 0}.
std::pair<int, int> ExportFlowController::_appliedRedactionCounts() const
{
    int automatic = 0;
    int manual = 0;
    if (!m_workspace)
        return {0, 0};
    const int pageCount = m_workspace->pageCount();
    for (int i = 0; i < pageCount; ++i) {
        for (const Redaction &box : m_workspace->bridge().getExportRects(i))
            ++(box.isDrawn() ? manual : automatic);
    }
    return {automatic, manual};
}

// Decides from the {automatic, manual} counts. {0, 0} leads to the unredacted copy or to cancel;
// {2, 1} is redacted without a question; {0, 3} is redacted at once if redact-all was started, and
// otherwise after the user agrees.
QCoro::Task<ExportSafety> ExportFlowController::_confirmExportSafety()
{
    const Flow flow = this->flow();
    if (!flow.alive())
        co_return ExportSafety::cancel;
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    const auto [automatic, manual] = _appliedRedactionCounts();
    if (automatic + manual == 0) {
        ExportQuestion question{QStringLiteral("No Redactions Applied"),
                                DialogIcon::error,
                                QStringLiteral("No redactions have been applied. Run Redact all PII first."),
                                {},
                                {},
                                QStringLiteral("Cancel"),
                                QStringLiteral("Export unredacted copy"),
                                ButtonAccent::red,
                                true};
        QCoro::Task<bool> asking = dialogs->ask(std::move(question));
        const bool yes = co_await std::move(asking);
        if (!yes || !flow.alive())
            co_return ExportSafety::cancel;
        co_return ExportSafety::unredactedCopy;
    }
    if (automatic > 0 || m_workspace->bridge().redactAllStarted())
        co_return ExportSafety::redacted;
    ExportQuestion question{QStringLiteral("Manual Redactions Only"),
                            DialogIcon::warning,
                            QStringLiteral("Automatic PII detection hasn't been run. Only your manual redactions will be applied."),
                            {},
                            {},
                            QStringLiteral("Cancel"),
                            QStringLiteral("Export"),
                            ButtonAccent::amber,
                            false};
    QCoro::Task<bool> asking = dialogs->ask(std::move(question));
    const bool yes = co_await std::move(asking);
    if (!yes || !flow.alive())
        co_return ExportSafety::cancel;
    co_return ExportSafety::redacted;
}

// None means dismissed or stale, which ends the export; an empty list is a different value. A
// one-page document gives [0] without a sheet, and its page did load, or
// refuseIncompleteDocument() would have stopped the export before.
QCoro::Task<std::optional<QList<int>>> ExportFlowController::_pickPages()
{
    const Flow flow = this->flow();
    if (!flow.alive())
        co_return std::nullopt;
    const int pageCount = m_workspace->pageCount();
    if (pageCount <= 1) {
        QList<int> all;
        for (int i = 0; i < pageCount; ++i)
            all.append(i);
        co_return all;
    }
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    QCoro::Task<std::optional<QList<int>>> picking =
        dialogs->pickPages(pageCount, m_workspace->unloadedPages(), m_workspace->aiService().isReady());
    std::optional<QList<int>> pages = co_await std::move(picking);
    // The page numbers refer to the document the sheet was opened for, so they are dropped if
    // another has taken its place.
    if (!flow.alive())
        co_return std::nullopt;
    co_return pages;
}

} // namespace quendral
