#include "workspace/workspace_controller.h"

#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "workspace/canvas/haptics.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/workspace_ports.h"

namespace quendral {

WorkspaceView WorkspaceController::view() const
{
    return chooseWorkspaceView(!_imagePaths.isEmpty(), _isProcessing, _hasScanned, !_pageResults.isEmpty());
}

void WorkspaceController::feedEngine()
{
    if (view() != WorkspaceView::results) {
        if (view() == WorkspaceView::dashboard)
            _bridge->setCanvasKeys({});
        return;
    }
    _bridge->setCanvasKeys(_canvasKeys);
    QStringList texts;
    QList<QList<OcrElement>> words;
    QList<QList<OcrElement>> lines;
    for (qsizetype i = 0; i < _pageResults.size(); ++i) {
        texts.append(_pageResults[i].text.value_or(QString()));
        const std::optional<OcrResult> &ocr = i < _ocrResults.size() ? _ocrResults[i] : std::nullopt;
        words.append(ocr ? ocr->words : QList<OcrElement>());
        lines.append(ocr ? ocr->lines : QList<OcrElement>());
    }
    _bridge->setPageTexts(texts);
    _bridge->setPageOcrElements(words);
    _bridge->setPageOcrLines(lines);
    QList<std::optional<QString>> paths;
    for (const QString &path : std::as_const(_imagePaths))
        paths.append(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    _bridge->setPageImagePaths(paths);
}

void WorkspaceController::buildPage(int page)
{
    const PendingRects parked = _bridge->consumePendingRects(page);
    if (ManualRedactionCanvasState *canvas = canvasAt(page))
        canvas->adoptHandOver(parked);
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
    if (_aiService->isStartInFlight())
        return;
    _aiService->resetForRetry();
    _aiService->initEngine();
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
    if (_currentPage >= _canvasKeys.size())
        return;
    if (ManualRedactionCanvasState *canvas = currentCanvas())
        canvas->toggleDrawing();
    update();
}

void WorkspaceController::undoOnCurrentPage()
{
    if (ManualRedactionCanvasState *canvas = currentCanvas())
        canvas->undo();
    update();
}

QCoro::Task<> WorkspaceController::clearCurrentPage()
{
    if (_currentPage >= _canvasKeys.size())
        co_return;
    const int page = _currentPage;
    const ManualRedactionCanvasState *canvas = currentCanvas();
    const qsizetype n = canvas ? canvas->activeAiRects().size() + canvas->activeManualRects().size() : 0;
    if (n == 0 || !m_ports.prompter)
        co_return;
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
    if (ManualRedactionCanvasState *live = canvasAt(page)) {
        live->clearAll();
        live->disableAllAiRects();
    }
    _bridge->clearExportRectsForPage(page);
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
