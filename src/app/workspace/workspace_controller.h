#pragma once

#include "detection/copilot_bridge.h"
#include "services/ocr/ocr_result.h"
#include "services/ocr/page_reading.h"
#include "workspace/page_doubts.h"
#include "workspace/workspace_view.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quendral {

class AiService;
class FileDialogs;
class Haptics;
class LibraryService;
class ManualRedactionCanvasState;
class Navigator;
class PdfDocument;
class PendingFilePath;
class Prompter;
class SnackBarHost;
class TempFolder;

// The services the open document is worked on with; tests swap single ones.
struct WorkspaceServices {
    std::function<QCoro::Task<std::shared_ptr<PdfDocument>>(QString path)> openPdf;
    std::function<QCoro::Task<QString>(std::shared_ptr<PdfDocument> document, int pageNumber)> renderPage;
    std::function<QCoro::Task<OcrResult>(QString imagePath)> extractText;
    // The document's detection engine; a plain CopilotBridge when empty (tests hold one busy).
    std::function<std::unique_ptr<CopilotBridge>(AiService *aiService)> makeBridge;
    // Pages are recognised as soon as they arrive, before Scan is pressed, so the scan finds
    // most of its work done. Off, the scan recognises every page itself.
    bool recogniseDuringIntake = false;

    // PdfService and OcrService on the application's messenger.
    static WorkspaceServices real();
};

// One page's recognition, as the scan records it.
struct RecognisedPage {
    PageResult result;
    std::optional<OcrResult> ocr;
    std::optional<PageReading> reading; // how much of the page's ink the words account for
};

struct WorkspacePorts {
    FileDialogs *fileDialogs = nullptr;
    Prompter *prompter = nullptr;
    SnackBarHost *snackBars = nullptr;
    Navigator *navigator = nullptr;
    Haptics *haptics = nullptr; // none when null
};

// The open document of the Scanner screen and every operation on it, without widgets: intake
// by dialog and by hand-over, close, the scan, what the views show and what the engine is fed,
// and the toolbar's actions. changed() asks the screen to rebuild.
//
// Every asynchronous flow captures the document generation and stops, touching nothing, when
// a reset advanced it while the flow waited.
class WorkspaceController : public QObject {
    Q_OBJECT

public:
    WorkspaceController(WorkspaceServices services, WorkspacePorts ports, LibraryService &library,
                        AiService &aiService, PendingFilePath &pending, TempFolder &tempFolder,
                        QObject *parent = nullptr);
    ~WorkspaceController() override;

    // The screen calls this once its first frame is up: a path handed over earlier opens now.
    void start();

    // --- The open document ---
    CopilotBridge &bridge() { return *_bridge; }
    const CopilotBridge &bridge() const { return *_bridge; }
    AiService &aiService() const { return *_aiService; }
    const std::optional<QString> &documentPath() const { return _documentPath; }
    const std::optional<QString> &lastExportPath() const { return _lastExportPath; }
    void setLastExportPath(std::optional<QString> path);
    bool isProcessing() const { return _isProcessing; }
    bool isExporting() const { return _isExporting; }
    void setExporting(bool exporting);
    bool hasScanned() const { return _hasScanned; }
    bool isScanning() const { return _isScanning; }
    const QList<PageResult> &pageResults() const { return _pageResults; }
    const QList<std::optional<OcrResult>> &ocrResults() const { return _ocrResults; }
    const QStringList &imagePaths() const { return _imagePaths; }
    const QMap<int, QSizeF> &pageSizes() const { return _pageSizes; }
    const QList<CanvasKey> &canvasKeys() const { return _canvasKeys; }
    const QList<int> &failedPages() const { return _failedPages; }
    // Pages that could not be loaded, by 0-based index, with the reason. Such a page keeps its
    // place with an empty image path, so the document never passes for complete.
    const QMap<int, QString> &pageFailures() const { return _pageFailures; }
    // "Page 2 could not be loaded", "Pages 2, 5 could not be loaded", …; empty when none failed.
    QString missingPagesSummary() const;
    const PageDoubts &pageDoubts() const { return _pageDoubts; }
    // The scan could not record the document in the library (the user was told).
    bool librarySaveFailed() const { return _librarySaveFailed; }
    bool ocrFailureAcknowledged() const { return _ocrFailureAcknowledged; }
    int totalPages() const { return _totalPages; }
    int processingPage() const { return _processingPage; }
    int currentPage() const { return _currentPage; }
    void setCurrentPage(int page);
    const std::optional<QString> &libraryDocumentId() const { return _libraryDocumentId; }
    QStringList tempFiles() const { return _tempFiles; }
    bool fitToScreen() const { return _fitToScreen; }
    void toggleFitToScreen();
    quint64 generation() const { return m_generation; }

    // The live canvas state of a page, or null.
    ManualRedactionCanvasState *canvasAt(int page) const;
    ManualRedactionCanvasState *currentCanvas() const { return canvasAt(_currentPage); }

    // --- Intake and the document's end ---
    QCoro::Task<> _pickDocument();
    QCoro::Task<> _openFileAtPath(QString path);
    void _onPendingFile();
    void _closeDocument();
    // ← and ✕: closes the document, after asking when review work would be lost.
    QCoro::Task<> _leaveDocument();
    // True while the pages hold black-outs that differ from what was last exported.
    bool hasUnexportedWork() const;
    // Asks whether unexported review work may go (`replacement` names the file that would take
    // the document's place); true at once when there is nothing to lose.
    QCoro::Task<bool> _mayDiscardWork(std::optional<QString> replacement);
    QCoro::Task<> _cleanupTempImages();
    void _showSnackBar(const QString &text);

    // --- The scan ---
    QCoro::Task<> _runAiShield();
    QString _ocrFailureBody() const;
    QCoro::Task<> _showOcrFailureWarning();
    // Pages in OCR at once; the core count unless a test sets it.
    void setOcrParallelism(int pages) { m_ocrParallelism = pages; }
    int ocrParallelism() const { return m_ocrParallelism; }

    // --- Views ---
    WorkspaceView view() const;
    // Feeds the engine for the results view; the screen calls it before it builds that view.
    void feedEngine();
    // What the page builder does first for a page: hands the engine's parked rectangles over.
    void buildPage(int page);
    bool _isManualRedactActive() const;
    bool _isCanvasZoomed() const;
    bool _shouldLockScroll() const { return _isManualRedactActive() || _isCanvasZoomed(); }
    void _openSettings();
    // The settings screen's onSignedOut: every route above the first closes, back to the shell.
    void _onSignedOut();
    void _retryModelBootLocal();
    // The seven inputs of the dashboard, computed here so the dashboard needs no workspace state.
    int shieldedCount() const;

    // --- Toolbar actions ---
    void toggleDrawingOnCurrentPage();
    void undoOnCurrentPage();
    QCoro::Task<> clearCurrentPage();

    // Hooks that later parts of the program fill; unset they do nothing.
    std::function<void()> openSettingsHook;
    std::function<void()> openCopilotChatHook;
    std::function<void()> exportRedactedPdfHook;
    std::function<void()> exportRawPdfHook;
    void _openCopilotChat();
    void _exportRedactedPdf();
    void _exportRawPdf();

signals:
    void changed();
    // The pager should move to this page (arrows and the canvas's page keys).
    void pageRequested(int page);

private:
    struct Guard;

    void update();
    void _resetDocumentState();
    void _appendPage(const QString &imagePath);
    void _appendFailedPage(const QString &reason);
    // Starts recognising the next pages while fewer than ocrParallelism() renders and
    // recognitions run and no render of the intake still waits to start.
    void _recogniseAhead();
    void _startRecognition(int page);
    void _recognitionFinished();
    void _showScanProgress();
    void _forgetCanvases();
    // Every page's shown black-outs, in page order: what an export would burn in.
    QList<QList<PageRect>> _shownWork() const;
    QCoro::Task<> _renderPdfToImages(QString path, quint64 generation);
    // Checks and copies one picked or handed-over image; returns false when it is too small
    // (the caller says so). An image the page-image reader refuses adds no page and is
    // reported here.
    bool _importImage(const QString &path, const QByteArray &bytes);
    QCoro::Task<> _saveToLibrary(quint64 generation);
    void _showAiDisclaimer();
    bool alive(const QPointer<WorkspaceController> &self, quint64 generation) const;

    WorkspaceServices m_services;
    WorkspacePorts m_ports;
    LibraryService *m_library;
    AiService *_aiService;
    PendingFilePath *m_pending;
    TempFolder *m_tempFolder;
    std::unique_ptr<CopilotBridge> _bridge;

    std::optional<QString> _documentPath;
    std::optional<QString> _lastExportPath;
    bool _isProcessing = false;
    bool _isExporting = false;
    bool _hasScanned = false;
    bool _isScanning = false;
    QList<PageResult> _pageResults;
    QList<std::optional<OcrResult>> _ocrResults;
    QStringList _imagePaths;
    QMap<int, QSizeF> _pageSizes;
    QList<CanvasKey> _canvasKeys;
    QList<ManualRedactionCanvasState *> m_canvases; // owned; one per page
    QList<int> _failedPages;
    QMap<int, QString> _pageFailures;
    bool _ocrFailureAcknowledged = false;
    QStringList _failureTexts;
    PageDoubts _pageDoubts;
    bool _librarySaveFailed = false;
    int _totalPages = 0;
    int _processingPage = 0;
    int _currentPage = 0;
    std::optional<QString> _libraryDocumentId;
    QStringList _tempFiles; // insertion order, no repeats
    QList<QList<PageRect>> m_exportedWork; // the black-outs of the last export
    bool _fitToScreen = false;

    // Recognitions started ahead of the scan or by it and not yet taken, by 0-based page.
    struct RecognitionJob {
        QCoro::Task<RecognisedPage> task;
        std::shared_ptr<bool> finished;
    };
    std::map<int, RecognitionJob> m_recognitions;
    int m_nextRecognition = 0;
    int m_recognitionsRunning = 0;
    int m_rendersRunning = 0;
    int m_rendersWaiting = 0;
    int m_pagesTaken = 0; // by the running scan
    // The PDF the intake renders; a reset closes it, which stops its renders.
    std::shared_ptr<PdfDocument> m_renderingPdf;

    quint64 m_generation = 0;
    int m_ocrParallelism = 1;
    bool m_started = false;
};

// The last segment of a path, split at runs of slashes and backslashes.
QString fileNameOfPath(const QString &path);
// The text after the last ".", lower-cased.
QString extensionOfPath(const QString &path);

} // namespace quendral
