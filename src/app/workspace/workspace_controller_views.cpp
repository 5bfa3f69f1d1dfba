/*
 * Answers questions about the workspace's state and carries out its page commands. Requests to the
 * window go through optional ports and hooks, each tested before use, so an unset one turns that
 * step into a no-op. Canvas commands tolerate a null canvas and finish with update() unless they
 * return early. clearCurrentPage() suspends for an answer, so it must check its state again
 * afterwards.
 */
#include "workspace/workspace_controller.h"

#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "workspace/canvas/haptics.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/workspace_ports.h"

namespace quendral {

// A scan flag alone does not give results: with pages loaded, nothing processing and a scanned
// count of 0, the choice falls through to rawWithToolbar.
WorkspaceView WorkspaceController::view() const
{
    return chooseWorkspaceView(!m_pages.isEmpty(), m_isProcessing, m_hasScanned, scannedPageCount() > 0);
}

bool WorkspaceController::_isManualRedactActive() const
{
    const ManualRedactionCanvasState *canvas = currentCanvas();
    return canvas && canvas->isDrawing();
}

bool WorkspaceController::_isCanvasZoomed() const
{
    const ManualRedactionCanvasState *canvas = currentCanvas();
    return canvas && canvas->isZoomed();
}

void WorkspaceController::_openSettings()
{
    if (m_ports.haptics)
        m_ports.haptics->lightImpact();
    if (openSettingsHook)
        openSettingsHook();
}

void WorkspaceController::_onSignedOut()
{
    if (m_ports.navigator)
        m_ports.navigator->popToFirst();
}

void WorkspaceController::_retryModelBootLocal()
{
    if (m_aiService->isStartInFlight())
        return;
    // Reset and start run as a pair, and the guard above keeps both away from a start still in
    // flight.
    m_aiService->resetForRetry();
    m_aiService->initEngine();
}

int WorkspaceController::shieldedCount() const
{
    int count = 0;
    for (const LibraryService::Entry &entry : m_library->documents()) {
        if (entry->status != DocumentStatus::notRedacted)
            ++count;
    }
    return count;
}

void WorkspaceController::toggleDrawingOnCurrentPage()
{
    if (m_currentPage >= m_canvases.size())
        return;
    if (ManualRedactionCanvasState *canvas = currentCanvas())
        canvas->toggleDrawing();
    update();
}

void WorkspaceController::undoOnCurrentPage()
{
    if (ManualRedactionCanvasState *canvas = currentCanvas()) {
        // A step out of sight is told, in place of what was said before.
        if (const QString told = canvas->undo(); !told.isEmpty() && m_ports.snackBars) {
            m_ports.snackBars->clearSnackBars();
            _showSnackBar(told);
        }
    }
    update();
}

QCoro::Task<> WorkspaceController::clearCurrentPage()
{
    if (m_currentPage >= m_canvases.size())
        co_return;
    // Fixed before the question opens, because m_currentPage may change while it is awaited; the
    // count shown and the page cleared must match.
    const int page = m_currentPage;
    const qsizetype n = m_bridge->getExportRects(page).size();
    if (n == 0 || !m_ports.prompter)
        co_return;
    // The controller may be destroyed during the wait, so after co_await no member is touched
    // until alive() has accepted this pointer and generation.
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    const bool yes = co_await m_ports.prompter->confirm(
        QStringLiteral("Clear Page"),
        QStringLiteral("Remove all %1 redaction%2 on this page? They will be visible in the exported file.")
            .arg(n)
            .arg(n == 1 ? QString() : QStringLiteral("s")),
        QStringLiteral("Cancel"), QStringLiteral("Clear"));
    if (!yes || !alive(self, generation))
        co_return;
    if (ManualRedactionCanvasState *live = canvasAt(page))
        live->clearPage();
    update();
}

void WorkspaceController::_openCopilotChat()
{
    if (m_ports.haptics)
        m_ports.haptics->lightImpact();
    if (openCopilotChatHook)
        openCopilotChatHook();
}

void WorkspaceController::_exportRedactedPdf()
{
    if (exportRedactedPdfHook)
        exportRedactedPdfHook();
}

void WorkspaceController::_exportRawPdf()
{
    if (exportRawPdfHook)
        exportRawPdfHook();
}

} // namespace quendral
