#pragma once

#include "detection/copilot_bridge.h"
#include "services/ocr/ocr_result.h"
#include "workspace/held_files.h"
#include "services/page.h"
#include "workspace/intake_scheduler.h"
#include "workspace/page_doubts.h"
#include "workspace/workspace_view.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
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
    CopilotBridge &bridge() { return *m_bridge; }
    const CopilotBridge &bridge() const { return *m_bridge; }
    AiService &aiService() const { return *m_aiService; }
    const std::optional<QString> &documentPath() const { return m_documentPath; }
    const std::optional<QString> &lastExportPath() const { return m_lastExportPath; }
    // The export at `path` holds `pages` (0-based): only their black-outs count as exported.
    void setLastExportPath(QString path, const QList<int> &pages);
    bool isProcessing() const { return m_isProcessing; }
    bool isExporting() const { return m_isExporting; }
    void setExporting(bool exporting);
    bool hasScanned() const { return m_hasScanned; }
    bool isScanning() const { return m_isScanning; }
    // Every page of the document in page order, from the moment it arrives: its image (or
    // why it could not be loaded: such a page keeps its place without an image, so the
    // document never passes for complete), then its size and words once the scan read it.
    const QList<Page> &pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    // The pages' image paths, in page order; empty for a page that could not be loaded.
    QStringList imagePaths() const;
    // How many pages the scan has taken (read or failed): the first ones, as it takes them in
    // page order.
    int scannedPageCount() const;
    // Pages (counted from 1) the scan could not read or load.
    const QList<int> &failedPages() const { return m_failedPages; }
    // "Page 2 could not be loaded", "Pages 2, 5 could not be loaded", …; empty when none failed.
    QString missingPagesSummary() const;
    // The pages that could not be loaded, by 0-based index.
    QList<int> unloadedPages() const;
    const PageDoubts &pageDoubts() const { return m_pageDoubts; }
    // The scan could not record the document in the library (the user was told).
    bool librarySaveFailed() const { return m_librarySaveFailed; }
    bool ocrFailureAcknowledged() const { return m_ocrFailureAcknowledged; }
    int totalPages() const { return m_totalPages; }
    int processingPage() const { return m_processingPage; }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    const std::optional<QString> &libraryDocumentId() const { return m_libraryDocumentId; }
    QStringList tempFiles() const { return m_tempFiles; }
    bool fitToScreen() const { return m_fitToScreen; }
    void toggleFitToScreen();
    quint64 generation() const { return m_generation; }

    // The live canvas state of a page, or null.
    ManualRedactionCanvasState *canvasAt(int page) const;
    ManualRedactionCanvasState *currentCanvas() const { return canvasAt(m_currentPage); }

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
    // The window is asked to close: true when nothing would be lost. Otherwise false, and the
    // same question is asked; when the user lets the work go, the document closes and
    // closeWindowHook runs (the window closes again, now without a question).
    bool _mayQuit();
    std::function<void()> closeWindowHook;
    QCoro::Task<> _cleanupTempImages();
    void _showSnackBar(const QString &text);

    // --- The scan ---
    QCoro::Task<> _runAiShield();
    QString _ocrFailureTitle() const;
    QString _ocrFailureBody() const;
    QCoro::Task<> _showOcrFailureWarning();
    // Pages in OCR at once; the core count unless a test sets it.
    void setOcrParallelism(int pages) { m_intake.setParallelism(pages); }

    // --- Views ---
    WorkspaceView view() const;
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
    void _feedEngine();
    void _resetDocumentState();
    void _appendPage(Page page);
    // Starts recognising the next pages while the intake's scheduler allows.
    void _recogniseAhead();
    void _startRecognition(int page);
    void _recognitionFinished();
    // Names the page among the doubts for the one cause its reading shows, if any.
    void _doubtPage(int page, const PageReading &reading, bool orientationKnown);
    void _showScanProgress();
    void _forgetCanvases();
    // Every page's shown black-outs, in page order: what an export would burn in.
    QList<QList<PageRect>> _shownWork() const;
    // The first sentence of "Discard Review?": what of the review is not in an export.
    QString _unexportedText() const;
    QCoro::Task<bool> _askToDiscard(QString loss);
    QCoro::Task<> _askBeforeQuit();
    QCoro::Task<> _renderPdfToImages(QString path, quint64 generation);
    QCoro::Task<> _renderOpenedPdf(std::shared_ptr<PdfDocument> document, QString path, quint64 generation);
    // Checks and copies one picked or handed-over image. Returns the image's size when it has
    // too few pixels to read (the caller says so, and no page is added), else an empty size. An
    // image the page-image reader refuses adds no page and is reported here.
    QSize _importImage(const QString &path, const QByteArray &bytes);
    QCoro::Task<> _saveToLibrary(quint64 generation);
    void _showAiDisclaimer();
    // Static: a coroutine resumed after its controller went away calls it on a dead `this`,
    // so it reads nothing through `this` (not even the type check of a member call).
    static bool alive(const QPointer<WorkspaceController> &self, quint64 generation);

    WorkspaceServices m_services;
    WorkspacePorts m_ports;
    LibraryService *m_library;
    AiService *m_aiService;
    PendingFilePath *m_pending;
    TempFolder *m_tempFolder;
    std::unique_ptr<CopilotBridge> m_bridge;

    std::optional<QString> m_documentPath;
    std::optional<QString> m_lastExportPath;
    bool m_isProcessing = false;
    bool m_isExporting = false;
    bool m_hasScanned = false;
    bool m_isScanning = false;
    QList<Page> m_pages;
    QList<ManualRedactionCanvasState *> m_canvases; // owned; one per page
    QList<int> m_failedPages;
    bool m_ocrFailureAcknowledged = false;
    QStringList m_failureTexts;
    PageDoubts m_pageDoubts;
    bool m_librarySaveFailed = false;
    int m_totalPages = 0;
    int m_processingPage = 0;
    int m_currentPage = 0;
    std::optional<QString> m_libraryDocumentId;
    QStringList m_tempFiles; // insertion order, no repeats
    // The page copies a library save still reads outlast a close or the controller.
    HeldFiles m_heldFiles;
    QList<QList<PageRect>> m_exportedWork; // the black-outs of the last export
    QList<int> m_exportedPages;             // the pages it holds, 0-based
    bool m_askingToQuit = false;
    bool m_fitToScreen = false;

    // The pages changed since the engine last had them: it has them again with the next
    // update of the results view.
    bool m_pagesUnfed = true;

    IntakeScheduler m_intake;
    // The PDF the intake renders; a reset closes it, which stops its renders.
    std::shared_ptr<PdfDocument> m_renderingPdf;

    quint64 m_generation = 0;
    bool m_started = false;
};

// Why a page (counted from 1) could not be loaded, naming the page once: the reason alone when
// it already begins with the page ("Page 2 could not be drawn: …"), else "Page 2 could not be
// loaded: " and the reason.
QString unloadedPageSentence(int pageNumber, const QString &reason);

// The last segment of a path, split at runs of slashes and backslashes.
QString fileNameOfPath(const QString &path);
// The text after the last ".", lower-cased.
QString extensionOfPath(const QString &path);

} // namespace quendral
