// The export run, the redaction log and the hand-over.
#include "workspace/export/export_flow_controller.h"

#include "base/clock.h"
#include "services/export/export_exception.h"
#include "services/log_categories.h"
#include "services/settings/redaction_settings.h"
#include "services/worker_task.h"
#include "workspace/export/export_files.h"
#include "workspace/export/export_texts.h"
#include "workspace/export/printer.h"
#include "workspace/export/sharer.h"
#include "workspace/workspace_controller.h"

namespace quendral {

namespace {

// Thrown where a reset moved the document generation; ends the export without a message.
struct FlowStopped {};

QString errorText(const std::exception &error)
{
    return QString::fromStdString(error.what());
}

// A copy of a whole export, written through to the disk, keeps the window from answering for
// as long as the disk takes: it is made on a worker.
QCoro::Task<> copyInWorker(QString source, QString target)
{
    // The closure owns both paths, so the worker reads nothing from this coroutine's frame.
    auto copy = [source = std::move(source), target = std::move(target)] { export_files::copyReplacing(source, target); };
    QCoro::Task<> copying = runInWorker(std::move(copy));
    co_await std::move(copying);
}

// Setting writes the sheet starts and nobody awaits: a refused store is only logged.
QCoro::Task<> logIfFails(QCoro::Task<> write)
{
    // Nobody holds the task this returns, so a failed write has to end here: it reaches the log
    // and no caller.
    try {
        co_await std::move(write);
    } catch (const std::exception &error) {
        qCWarning(lcSettings).noquote() << "Settings: write failed:" << errorText(error);
    }
}

} // namespace

// Takes page indexes counted from 0 and returns one entry per index, in the same order, which is
// what lets _logPages pair the two lists by position. The count is taken from the very list of
// black-outs stored beside it, so 3 rectangles give an expectedCount of 3. With the workspace gone
// the result is empty.
QList<ExportPage> ExportFlowController::_exportPages(const QList<int> &pages) const
{
    QList<ExportPage> exportPages;
    if (!m_workspace)
        return exportPages;
    for (int page : pages) {
        ExportPage entry;
        entry.page = m_workspace->pages().value(page);
        entry.redactions = m_workspace->bridge().getExportRectsWithMeta(page);
        entry.expectedCount = int(entry.redactions.size());
        exportPages.append(entry);
    }
    return exportPages;
}

// The log's rows are the black-outs the PDF burnt in, page by page, in the same order: the list
// _exportPages made of `pages`.
QList<RedactionLogPage> ExportFlowController::_logPages(const QList<int> &pages, const QList<ExportPage> &exportPages)
{
    QList<RedactionLogPage> logPages;
    // Stops at the shorter list, so an index never runs past either one.
    for (qsizetype i = 0; i < exportPages.size() && i < pages.size(); ++i) {
        const ExportPage &exported = exportPages.at(i);
        RedactionLogPage entry;
        // The log counts pages from 1: index 0 is written as page 1.
        entry.page = pages.at(i) + 1;
        entry.redactions = exported.redactions;
        // A size with a zero or negative side is not copied; the entry then keeps its default
        // width and height.
        if (const QSize size = exported.page.pixelSize; !size.isEmpty()) {
            entry.imageWidth = size.width();
            entry.imageHeight = size.height();
        }
        logPages.append(entry);
    }
    return logPages;
}

// Reports failure as nullopt instead of throwing, because the PDF already exists by now: run()
// turns the missing path into a notice and goes on with the PDF alone.
QCoro::Task<std::optional<QString>> ExportFlowController::_generateCsvLog(QString fileName, QString pdfPath,
                                                                          QList<int> pages, QList<ExportPage> exportPages)
{
    try {
        const QString exportedAt = export_text::exportTimestamp(m_clock->now());
        const QString text = ExportService::generateRedactionLogCsv(exportedAt, fileName, _logPages(pages, exportPages));
        // The log lies beside the PDF under a derived name: "a.pdf" gives "a_redaction_log.csv" in
        // the same folder.
        const QString path = export_text::redactionLogPath(pdfPath);
        // Written through to the disk, as the copies are: on a worker.
        auto write = [path, bytes = text.toUtf8()] { export_files::writeReplacing(path, bytes); };
        QCoro::Task<> writing = runInWorker(std::move(write));
        co_await std::move(writing);
        co_return path;
    } catch (const std::exception &error) {
        qCWarning(lcExport).noquote() << "CSV log generation failed:" << errorText(error);
    }
    co_return std::nullopt;
}

// Builds the PDF, writes the log, records the export in the library and then hands the files over.
// The workspace is used before the first liveness check, so it must exist on entry. Whatever way
// the steps end, control reaches the clean-up at the bottom, which closes the progress dialog and
// clears the exporting flag.
QCoro::Task<> ExportFlowController::run(Flow flow, ExportSafety safety, QList<int> pages, bool full)
{
    // Collaborators and document facts are copied before the first co_await. The controller can be
    // destroyed while the coroutine is suspended, and the document can be replaced; the copies
    // keep the function objects alive and the name and library id those of the document the export
    // began with.
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    const ExportFlowServices services = m_services;
    RedactionSettings *const settings = m_settings;
    const QString fileName = fileNameOfPath(m_workspace->documentPath().value_or(QString()));
    const std::optional<QString> libraryId = m_workspace->libraryDocumentId();
    const bool unredactedCopy = safety == ExportSafety::unredactedCopy;

    const QRect anchor = dialogs->anchor();
    m_workspace->setExporting(true);
    std::unique_ptr<ExportProgress> progress = dialogs->openProgress(QStringLiteral("Preparing export…"));
    // Called after each awaited step, before anything of the workspace is touched again.
    // FlowStopped is not a std::exception, so it passes by the handler that shows a message and
    // skips all remaining steps.
    const auto check = [&flow] {
        if (!flow.alive())
            throw FlowStopped{};
    };

    try {
        // The PDF and its log are made from this one list.
        const QList<ExportPage> exportPages = _exportPages(pages);
        // The callback borrows the dialog, which stays owned by `progress` until the build has
        // been awaited. It must not be called after progress.reset() below.
        ExportProgress *const shown = progress.get();
        ExportService::Progress onProgress = [shown](int done, int total) {
            shown->setText(QStringLiteral("Exporting page %1 of %2…").arg(done).arg(total));
        };
        QCoro::Task<QString> building = services.generateImagePdf(exportPages, fileName, std::move(onProgress), unredactedCopy);
        const QString pdfPath = co_await std::move(building);
        check();

        std::optional<QString> csvPath;
        QStringList notices;
        // Goes through all unloaded pages, whether or not they were among the chosen ones. Their
        // indexes count from 0, so index 2 is named as page 3.
        for (int page : m_workspace->unloadedPages())
            notices << QStringLiteral("Not in this export: ") +
                           unloadedPageSentence(page + 1, m_workspace->pages().value(page).failureReason);
        // An empty csvPath alone is ambiguous: no log was wanted, or writing it failed. This flag
        // marks the second case, so the sheet can stop offering a log.
        bool logMissing = false;
        // A copy without black-outs has nothing to log.
        const bool logged = full && !unredactedCopy;
        if (logged) {
            QCoro::Task<std::optional<QString>> logging = _generateCsvLog(fileName, pdfPath, pages, exportPages);
            csvPath = co_await std::move(logging);
            check();
            if (!csvPath) {
                logMissing = true;
                notices << QStringLiteral("The redaction log (.csv) could not be written, so only the PDF is offered.");
            }
        }
        // Comes after the check, so a document opened meanwhile never receives this path, and
        // before the library steps, so the path stays known even if one of those throws.
        m_workspace->setLastExportPath(pdfPath, pages);

        if (full && !libraryId && m_workspace->librarySaveFailed())
            notices << QStringLiteral("This export is not in the Library: the document could not be saved there.");
        // Recording comes before deleting. If the update throws, control leaves for the handler
        // below and the original is still in the Library.
        if (full && libraryId) {
            QCoro::Task<> recording = services.updateWithRedaction(*libraryId, pdfPath, unredactedCopy);
            co_await std::move(recording);
            check();
            // A copy without black-outs never stands in for the original, nor one that
            // lacks some of its pages.
            const int pageCount = int(m_workspace->imagePaths().size());
            if (!unredactedCopy && settings->deleteOriginalAfterExport()) {
                // Compares counts only, so it relies on `pages` holding each index once. With 3 of
                // 5 pages chosen the original is kept and the notice says "3 of its 5 pages".
                if (int(pages.size()) == pageCount) {
                    QCoro::Task<> deleting = services.deleteOriginalAfterExport(*libraryId);
                    co_await std::move(deleting);
                    check();
                } else {
                    notices << QStringLiteral("The original was kept in the Library: this export holds %1 of its %2 pages.")
                                   .arg(pages.size())
                                   .arg(pageCount);
                }
            }
        }

        // The modal progress dialog has to go before the sheet opens. Resetting the pointer also
        // makes the clean-up below skip it. The exporting flag stays set until the hand-over has
        // ended.
        progress->close();
        progress.reset();
        QCoro::Task<> handing = _shareOrSave(pdfPath, anchor, csvPath, notices, !logMissing && !unredactedCopy, unredactedCopy);
        co_await std::move(handing);
    } catch (const FlowStopped &) {
    } catch (const std::exception &error) {
        // Failures of the hand-over, such as a copy that cannot be written, arrive here too. The
        // log gets the full text, the snack bar one reason: "disk full\nwhile writing" is shown as
        // "disk full".
        const QString text = errorText(error);
        qCWarning(lcExport).noquote() << (full ? "Export error:" : "Raw export error:") << text;
        // The cause a person can mend in their words, else the failure's own first line.
        const auto *failure = dynamic_cast<const ExportException *>(&error);
        const QString reason = failure && !failure->reason().isEmpty() ? failure->reason() : export_text::firstLine(text);
        if (flow.alive())
            m_workspace->_showSnackBar(QStringLiteral("Export failed: ") + reason);
    }
    if (progress)
        progress->close();
    // Asks for the workspace and not for flow.alive(): after a reset the flow is dead but the
    // workspace lives on, and its flag would otherwise stay set. The pointer comes from the flow,
    // which lies in this frame, because the controller itself may be gone.
    if (flow.workspace)
        flow.workspace->setExporting(false);
}

// Captures a flow of its own. run() calls it with no suspension since its last check, so both hold
// the same generation. A reset here simply returns, without FlowStopped.
QCoro::Task<> ExportFlowController::_shareOrSave(QString pdfPath, QRect anchor, std::optional<QString> csvPath,
                                                 QStringList notices, bool offerCsvLog, bool unredactedCopy)
{
    const Flow flow = this->flow();
    if (!flow.alive())
        co_return;
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    const std::shared_ptr<Printer> printer = m_ports.printer;
    const std::shared_ptr<Sharer> sharer = m_ports.sharer;
    RedactionSettings *const settings = m_settings;

    HandOverSheetModel model;
    model.notices = std::move(notices);
    model.offerCsvLog = offerCsvLog;
    model.showCsvHint = !settings->csvLogHintShown();
    model.unredactedCopy = unredactedCopy;
    model.savedWhere = export_text::savedWhere(pdfPath, csvPath);
    // Both closures go straight to the settings, so a switch flipped in the sheet is stored at
    // once, and the save and share steps below read the new value.
    model.includeCsvLog = [settings] { return settings->includeCsvLog(); };
    model.setIncludeCsvLog = [settings](bool value) { logIfFails(settings->setIncludeCsvLog(value)); };
    QCoro::Task<std::optional<HandOverChoice>> sheet = dialogs->handOver(std::move(model));
    const std::optional<HandOverChoice> choice = co_await std::move(sheet);
    if (!flow.alive())
        co_return;
    if (!choice) {
        // Closed without a choice: the files the export wrote stay, so say where.
        m_workspace->_showSnackBar(export_text::keptWhere(pdfPath, csvPath));
        co_return;
    }
    // Marked only after a real choice; a sheet that was dismissed shows the hint again next time.
    if (!settings->csvLogHintShown())
        logIfFails(settings->markCsvHintShown());

    switch (*choice) {
    case HandOverChoice::save: {
        QCoro::Task<> saving = saveCopies(flow, pdfPath, csvPath, unredactedCopy);
        co_await std::move(saving);
        break;
    }
    case HandOverChoice::print: {
        // Starting from Unavailable lets a missing printer take the same message path as a print
        // that reports it.
        PrintResult printed{PrintOutcome::Unavailable, {}};
        if (printer) {
            QCoro::Task<PrintResult> printing = printer->print(pdfPath);
            printed = co_await std::move(printing);
        }
        // Whatever the print program made of the file, the export itself succeeded.
        if (flow.alive()) {
            if (const std::optional<QString> text = export_text::printMessage(printed))
                m_workspace->_showSnackBar(*text);
        }
        break;
    }
    case HandOverChoice::share: {
        QStringList paths{pdfPath};
        if (csvPath && settings->includeCsvLog())
            paths.append(*csvPath);
        // Nowhere to hand the files is no failed export: the PDF is written, so say where.
        bool handed = false;
        // A missing sharer and SharingUnavailable end in the same message. Other exceptions pass
        // through to run() and count as a failed export.
        if (sharer) {
            try {
                QCoro::Task<> sharing = sharer->share(paths, anchor);
                co_await std::move(sharing);
                handed = true;
            } catch (const SharingUnavailable &error) {
                qCWarning(lcExport).noquote() << "Share:" << error.what();
            }
        }
        if (!handed && flow.alive())
            m_workspace->_showSnackBar(export_text::shareUnavailable(pdfPath));
        break;
    }
    }
}

// Asks for a target and copies the PDF first, then does the same for the log. Cancelling the first
// dialog ends it without a message; cancelling the second leaves the PDF saved. Copy errors are
// left to the caller.
QCoro::Task<> ExportFlowController::saveCopies(Flow flow, QString pdfPath, std::optional<QString> csvPath,
                                               bool unredactedCopy)
{
    const std::shared_ptr<ExportDialogs> dialogs = m_ports.dialogs;
    RedactionSettings *const settings = m_settings;

    QCoro::Task<std::optional<QString>> asking = dialogs->saveFile(
        SaveRequest{unredactedCopy ? QStringLiteral("Save Unredacted Copy") : QStringLiteral("Save Redacted PDF"),
                    QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"), pdfPath});
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !flow.alive())
        co_return;
    // The proposal is the exported file itself: it is already there.
    if (!export_files::sameFile(*chosen, pdfPath)) {
        QCoro::Task<> copying = copyInWorker(pdfPath, *chosen);
        co_await std::move(copying);
        if (!flow.alive())
            co_return;
    }

    bool logSaved = false;
    if (csvPath && settings->includeCsvLog()) {
        // The proposed name follows the PDF's new name: "b.pdf" suggests "b_redaction_log.csv".
        QCoro::Task<std::optional<QString>> askingLog = dialogs->saveFile(
            SaveRequest{QStringLiteral("Save Redaction Log"), QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"),
                        export_text::redactionLogPath(*chosen)});
        const std::optional<QString> logChosen = co_await std::move(askingLog);
        if (!flow.alive())
            co_return;
        // The log never lands on a PDF: neither the one just saved nor the exported one.
        if (logChosen && !export_files::sameFile(*logChosen, *chosen) && !export_files::sameFile(*logChosen, pdfPath)) {
            // Choosing the exported log itself needs no copy and still counts as saved.
            if (!export_files::sameFile(*logChosen, *csvPath)) {
                QCoro::Task<> copying = copyInWorker(*csvPath, *logChosen);
                co_await std::move(copying);
                if (!flow.alive())
                    co_return;
            }
            logSaved = true;
        }
    }
    m_workspace->_showSnackBar(logSaved ? QStringLiteral("Saved PDF + redaction log")
                                        : QStringLiteral("Saved to ") + fileNameOfPath(*chosen));
}

} // namespace quendral
