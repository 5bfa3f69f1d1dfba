/*
 * Holds the open document as a list of pages with a canvas for each, and runs the coroutines that
 * fill it from picked or handed-over files. PDF pages render side by side and join in page order;
 * images are checked and copied to temp files. Each reset raises m_generation, and a flow that has
 * noted its number compares it through alive() after waiting, so it stops once another document
 * has taken over or the controller is gone. update() announces changes and hands the pages to the
 * engine when they are due.
 */
#include "workspace/workspace_controller.h"

#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "services/log_categories.h"
#include "services/ocr/ocr_service.h"
#include "services/page_image_reader.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_service.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "workspace/canvas/haptics.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"
#include "workspace/handed_file.h"
#include "workspace/workspace_ports.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace quendral {

namespace {

constexpr std::chrono::milliseconds kSnackBarTime{4000};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString errorText(const std::exception &error)
{
    return QString::fromStdString(error.what());
}

// Carries success and failure alike, so an error travels as a value and reaches the document in
// page order, like a rendered page.
struct RenderedFile {
    QString path;
    QString error;                // empty when the page rendered
    bool drewWithErrors = false;  // rendered, but the PDF reported errors on the way
    QList<TextLayerWord> textLayer;
};

// Owns everything it uses, so it may outlive the intake that started it. Never throws.
QCoro::Task<RenderedFile> renderOnePage(std::function<QCoro::Task<QString>(std::shared_ptr<PdfDocument>, int)> render,
                                        std::shared_ptr<PdfDocument> document, int pageNumber,
                                        std::function<void()> finished)
{
    RenderedFile page;
    try {
        QCoro::Task<QString> rendering = render(document, pageNumber);
        page.path = co_await std::move(rendering);
        // Asked only after the rendering, as the errors turn up while the page is drawn.
        page.drewWithErrors = document && document->drewWithErrors(pageNumber);
        if (document)
            page.textLayer = document->textLayer(pageNumber);
    } catch (const std::exception &error) {
        page.error = QString::fromStdString(error.what());
    }
    // Called after a failure too: otherwise the intake would go on counting this render as
    // running, and its place would not be free for another page.
    finished();
    co_return page;
}

void discardRendered(const RenderedFile &page)
{
    if (!page.path.isEmpty())
        QFile::remove(page.path);
}

} // namespace

// pageNumber counts from 1. A reason that already begins with "Page 3 " comes back unchanged for
// page 3, so the page is not named twice.
QString unloadedPageSentence(int pageNumber, const QString &reason)
{
    if (reason.startsWith(QStringLiteral("Page %1 ").arg(pageNumber)))
        return reason;
    return QStringLiteral("Page %1 could not be loaded: %2").arg(pageNumber).arg(reason);
}

QString fileNameOfPath(const QString &path)
{
    // Both kinds of slash separate, and a run of them counts as one: "docs\\2/a.pdf" gives
    // "a.pdf". A path that ends in a slash gives an empty name.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]+"));
    const QStringList parts = path.split(separators);
    return parts.isEmpty() ? QString() : parts.last();
}

QString extensionOfPath(const QString &path)
{
    // The last dot decides, and the result is in lower case: "scan.v2.PDF" gives "pdf". Without a
    // dot it is empty.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

WorkspaceServices WorkspaceServices::real()
{
    // The functions below hold these services by shared pointer, so they live as long as any copy
    // of the functions does.
    auto pdf = std::make_shared<PdfService>();
    auto ocr = std::make_shared<OcrService>();
    WorkspaceServices services;
    services.recogniseDuringIntake = true;
    services.openPdf = [pdf](QString path) { return pdf->openDocument(path); };
    services.renderPage = [pdf](std::shared_ptr<PdfDocument> document, int pageNumber) {
        return pdf->renderPageToImage(std::move(document), pageNumber);
    };
    // The service is held by every call, so a call outliving the workspace still has it.
    services.extractText = [ocr](QString imagePath) -> QCoro::Task<OcrResult> {
        const std::shared_ptr<OcrService> keep = ocr;
        co_return co_await keep->extractText(std::move(imagePath));
    };
    return services;
}

// The bridge is made from the member m_services, since the parameter has been moved from by then;
// m_services must therefore be declared before m_bridge. A factory in the services takes the place
// of the default CopilotBridge. The intake gets a limit of at least one, whatever the thread count
// says.
WorkspaceController::WorkspaceController(WorkspaceServices services, WorkspacePorts ports, LibraryService &library,
                                         AiService &aiService, PendingFilePath &pending, TempFolder &tempFolder,
                                         QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_ports(ports),
      m_library(&library),
      m_aiService(&aiService),
      m_pending(&pending),
      m_tempFolder(&tempFolder),
      m_bridge(m_services.makeBridge ? m_services.makeBridge(&aiService) : std::make_unique<CopilotBridge>(&aiService)),
      m_intake(qMax(1, QThread::idealThreadCount()))
{
    // Connected at once, but _onPendingFile() does nothing until start() has run.
    connect(m_pending, &PendingFilePath::changed, this, &WorkspaceController::_onPendingFile);
}

WorkspaceController::~WorkspaceController()
{
    // Flows still running see the generation move and stop.
    ++m_generation;
    // QObject would cut this connection only in its own destructor, after the members here are
    // gone.
    disconnect(m_pending, nullptr, this, nullptr);
    // Its running renders stop between drawing steps and write nothing: a quit does not wait
    // for pages nobody will see.
    if (const std::shared_ptr<PdfDocument> rendering = std::exchange(m_renderingPdf, nullptr))
        rendering->close();
    // Deleted while m_bridge still exists, because the canvases were built on its store handle.
    _forgetCanvases();
    // Nothing awaits it: the files go now, while the list is still ours (but for those a save reads).
    for (const QString &path : std::as_const(m_tempFiles))
        m_heldFiles.remove(path);
}

// A file handed over before this call has waited in m_pending and is opened now. A second call
// does nothing.
void WorkspaceController::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_pending->value())
        _onPendingFile();
}

// Takes the guarded pointer because the controller may be gone after a wait. The null test must
// come first: m_generation can be read only from a living object.
bool WorkspaceController::alive(const QPointer<WorkspaceController> &self, quint64 generation)
{
    return self && self->m_generation == generation;
}

// The engine is fed before the signal, so a listener that reads it finds the present pages.
void WorkspaceController::update()
{
    _feedEngine();
    Q_EMIT changed();
}

// Feeding copies and checks every word of the document, too much for each step of a scan: the
// engine has the pages once they are all there to work on, and again when they changed.
void WorkspaceController::_feedEngine()
{
    // Outside the results view the pages stay marked as unfed, and a later update() tries again.
    if (!m_pagesUnfed || view() != WorkspaceView::results)
        return;
    m_pagesUnfed = false;
    m_bridge->setPages(m_pages);
}

void WorkspaceController::setExporting(bool exporting)
{
    m_isExporting = exporting;
    update();
}

void WorkspaceController::setCurrentPage(int page)
{
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    update();
}

void WorkspaceController::toggleFitToScreen()
{
    m_fitToScreen = !m_fitToScreen;
    update();
}

ManualRedactionCanvasState *WorkspaceController::canvasAt(int page) const
{
    // value() gives null for an index out of range, so callers need no bounds check but must test
    // the pointer.
    return m_canvases.value(page);
}

QStringList WorkspaceController::imagePaths() const
{
    QStringList paths;
    paths.reserve(m_pages.size());
    for (const Page &page : m_pages)
        paths.append(page.imagePath);
    return paths;
}

// The indices count from 0 and ascend; whoever shows them adds 1.
QList<int> WorkspaceController::unloadedPages() const
{
    QList<int> unloaded;
    for (int page = 0; page < m_pages.size(); ++page) {
        if (m_pages[page].isFailed())
            unloaded.append(page);
    }
    return unloaded;
}

void WorkspaceController::_showSnackBar(const QString &text)
{
    // The ports are optional: without a snack bar host the message is dropped.
    if (m_ports.snackBars)
        m_ports.snackBars->showSnackBar(text, kSnackBarTime, false);
}

// --- Pages and resets ---

void WorkspaceController::_appendPage(Page arrived)
{
    // The index the page is about to have. The canvas is appended together with it, so canvasAt(i)
    // belongs to m_pages[i].
    const int page = int(m_pages.size());
    auto *canvas = new ManualRedactionCanvasState(m_bridge->storeHandle(), page, m_ports.haptics);
    // The history is the document's: one page's canvas hears every change of it.
    if (page == 0)
        connect(canvas, &ManualRedactionCanvasState::undoStackChanged, this, &WorkspaceController::update);
    m_canvases.append(canvas);
    m_pages.append(std::move(arrived));
    m_pagesUnfed = true;
    _recogniseAhead();
}

void WorkspaceController::_forgetCanvases()
{
    // The list is emptied before anything is deleted, so canvasAt() cannot hand out a dying canvas
    // if a deletion sets off a call back into the controller.
    const QList<ManualRedactionCanvasState *> canvases = std::exchange(m_canvases, {});
    for (ManualRedactionCanvasState *canvas : canvases)
        delete canvas;
}

// Returns to the state of having no document. The temp files and m_isProcessing are left to the
// caller, since a close and a new intake treat them differently.
void WorkspaceController::_resetDocumentState()
{
    // From here on a flow with the older number finds alive() false and leaves the state of the
    // next document alone.
    ++m_generation;
    m_pagesUnfed = true;
    m_pages.clear();
    m_failedPages.clear();
    m_failureTexts.clear();
    m_pageDoubts = {};
    m_librarySaveFailed = false;
    // Running recognitions go on detached and find the generation moved.
    m_intake.reset();
    if (const std::shared_ptr<PdfDocument> rendering = std::exchange(m_renderingPdf, nullptr))
        rendering->close();
    m_totalPages = 0;
    m_processingPage = 0;
    m_currentPage = 0;
    m_lastExportPath.reset();
    m_exportedWork.clear();
    m_exportedPages.clear();
    m_libraryDocumentId.reset();
    m_hasScanned = false;
    m_isScanning = false;
    m_ocrFailureAcknowledged = false;
    m_library->setActiveDocumentId(std::nullopt);
    // The canvases show the old document's store; they go with it.
    _forgetCanvases();
    m_bridge->resetForNewDocument();
}

QCoro::Task<> WorkspaceController::_cleanupTempImages()
{
    // Swapped out first: an intake running beside this cleanup adds to a fresh list.
    const QStringList paths = std::exchange(m_tempFiles, {});
    for (const QString &path : paths)
        m_heldFiles.remove(path);
    co_return;
}

void WorkspaceController::_closeDocument()
{
    // A QCoro task starts at once and this one has nothing to wait for, so the work is done when
    // the call returns, though nobody awaits it.
    _cleanupTempImages();
    _resetDocumentState();
    m_documentPath.reset();
    // The flow that was running stopped with the generation; nothing else would clear it.
    m_isProcessing = false;
    update();
}

// --- Intake ---

QSize WorkspaceController::_importImage(const QString &path, const QByteArray &bytes)
{
    // Checked once here with the reader every later stage uses, so a file that is no PNG or
    // JPEG whatever its name, is damaged or cut short, or holds more pixels than a page may
    // have never becomes a page that OCR, the library or export would then fail on. Before the
    // size floor: a small file of the wrong kind is refused for what it is.
    const PageImageRead read = readPageImageData(bytes);
    if (!read.ok()) {
        qCWarning(lcWorkspace).noquote() << "Import: image refused:" << read.error;
        _showSnackBar(refusalText(fileNameOfPath(path), read.error));
        // An empty size tells the caller there is nothing left to report: either the refusal was
        // shown here or, further down, the page was added.
        return {};
    }
    const QSize size = read.image.size();
    // One short side is enough to refuse. This is the only case that returns a real size, which
    // the caller can put into its message.
    if (size.width() < kMinImageSide || size.height() < kMinImageSide) {
        qCDebug(lcWorkspace).noquote() << QStringLiteral("Import: image too small for OCR (%1)").arg(pixelSizeText(size));
        return size;
    }
    // The page gets its own copy, so a later change to the user's file, or its removal, does not
    // reach the document.
    const QString copy =
        m_tempFolder->writeFile(QStringLiteral("quendral_import_"), QLatin1Char('.') + extensionOfPath(path), bytes);
    m_tempFiles.append(copy);
    qCDebug(lcWorkspace).noquote() << "Import: saved full-res copy →" << copy;
    _appendPage(Page::loaded(copy));
    // For images the total follows the pages at hand; a PDF announces its total before the first
    // page is rendered.
    m_totalPages = int(m_pages.size());
    update();
    return {};
}

QCoro::Task<> WorkspaceController::_pickDocument()
{
    QPointer<WorkspaceController> self(this);
    co_await _cleanupTempImages();
    if (!self)
        co_return;
    m_isProcessing = true;
    _resetDocumentState();
    update();
    // Noted after the reset, which has just raised the number. Noted before it, this flow would
    // stop at its own first test.
    const quint64 generation = m_generation;

    try {
        QStringList files;
        if (m_ports.fileDialogs)
            files = co_await m_ports.fileDialogs->pickDocuments();
        if (!alive(self, generation))
            co_return;
        // A cancelled picker leaves the list empty; the loop below is then skipped and the flow
        // goes on to clear m_isProcessing.
        if (!files.isEmpty()) {
            m_documentPath = files.first();
            update();
        }
        for (const QString &path : files) {
            const QString name = fileNameOfPath(path);
            qCDebug(lcWorkspace).noquote() << "Selected file:" << path;
            // Each file has its own try, so one that fails is reported and the next still loads.
            // The outer try is for what fails around the files, such as the picker.
            try {
                if (extensionOfPath(path) == QLatin1String("pdf")) {
                    co_await _renderPdfToImages(path, generation);
                    if (!alive(self, generation))
                        co_return;
                    continue;
                }
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                const QByteArray bytes = file.readAll();
                qCDebug(lcWorkspace).noquote() << QStringLiteral("Import: %1 bytes from %2").arg(bytes.size()).arg(name);
                if (const QSize tooSmall = _importImage(path, bytes); !tooSmall.isEmpty())
                    _showSnackBar(quoted(name) + QStringLiteral(" resolution is too low for text detection (%1). Try "
                                                                "scanning it at a higher resolution instead.")
                                                     .arg(pixelSizeText(tooSmall)));
            } catch (const std::exception &error) {
                // The exception may come out of a wait inside the PDF branch, so the controller is
                // tested before it is used for a message.
                if (!alive(self, generation))
                    co_return;
                qCWarning(lcWorkspace).noquote() << "Failed to process" << quoted(name) + QStringLiteral(":") << errorText(error);
                _showSnackBar(refusalText(name, errorText(error)));
            }
        }
    } catch (const std::exception &error) {
        if (!alive(self, generation))
            co_return;
        qCWarning(lcWorkspace).noquote() << "Pipeline error:" << errorText(error);
        _showSnackBar(QStringLiteral("Processing failed."));
    }
    // A flow that was overtaken leaves m_isProcessing alone, as the flag speaks for the newer one
    // by now.
    if (!alive(self, generation))
        co_return;
    m_isProcessing = false;
    update();
}

// The path is taken by value, because the coroutine goes on after its first wait and must not
// depend on the caller's string.
QCoro::Task<> WorkspaceController::_renderPdfToImages(QString path, quint64 generation)
{
    QPointer<WorkspaceController> self(this);
    QCoro::Task<std::shared_ptr<PdfDocument>> opening = m_services.openPdf(path);
    std::shared_ptr<PdfDocument> document = co_await std::move(opening);
    // No closer holds the document yet, so it is closed here. From the next call on,
    // _renderOpenedPdf() sees to it.
    if (!alive(self, generation)) {
        document->close();
        co_return;
    }
    co_await _renderOpenedPdf(std::move(document), path, generation);
}

QCoro::Task<> WorkspaceController::_renderOpenedPdf(std::shared_ptr<PdfDocument> document, QString path,
                                                    quint64 generation)
{
    QPointer<WorkspaceController> self(this);
    // Closed however this ends, with the frame.
    const std::unique_ptr<PdfDocument, void (*)(PdfDocument *)> closer(document.get(),
                                                                     [](PdfDocument *d) { d->close(); });
    // Tested after the closer is set up, so this early return closes the document as well.
    if (!alive(self, generation))
        co_return;
    const int pageCount = document->pageCount();
    if (pageCount < 1) {
        qCWarning(lcWorkspace).noquote() << "PDF has no pages:" << fileNameOfPath(path);
        _showSnackBar(quoted(fileNameOfPath(path)) + QStringLiteral(" has no pages."));
        co_return;
    }
    m_renderingPdf = document;
    // Pages from earlier files of the same pick stay in front: with 3 already there and a PDF of
    // 5, base is 3, the total 8 and the first page in progress 4.
    const int base = int(m_pages.size());
    m_totalPages = base + pageCount;
    m_processingPage = base + 1;
    update();

    // Pages render side by side and join the document strictly in page order; the progress
    // counts every page rendered, in whatever order they finish.
    const auto rendered = std::make_shared<int>(0);
    const std::function<void()> onRendered = [self, generation, rendered, base] {
        if (!alive(self, generation))
            return;
        self->m_intake.renderFinished();
        ++*rendered;
        // With base 3 and two of five pages rendered, page 6 is shown as in progress. After the
        // fifth the sum would be 9, so it is held at the total of 8.
        self->m_processingPage = std::min(self->m_totalPages, base + *rendered + 1);
        self->update();
    };
    std::deque<QCoro::Task<RenderedFile>> running;
    int next = 1;
    m_intake.rendersQueued(pageCount);
    // Starts as many renders as the intake allows at this moment. It is called again after each
    // page that joins, when finished renders have freed places.
    const auto startMore = [&] {
        while (next <= pageCount && m_intake.mayStartRender()) {
            // Counted before the call, because the task starts running at once and could report
            // its end before the call returns.
            m_intake.renderStarted();
            QCoro::Task<RenderedFile> rendering = renderOnePage(m_services.renderPage, document, next++, onRendered);
            running.push_back(std::move(rendering));
        }
    };
    startMore();
    while (!running.empty()) {
        // The number in this PDF of the page at the front of the queue. With next at 6 and pages
        // 3, 4 and 5 running, 6 - 3 gives 3. It must be worked out before pop_front() shortens the
        // queue.
        const int n = next - int(running.size());
        // Waits for the oldest render even when later ones are done; their results stay in their
        // tasks until their turn.
        const RenderedFile page = co_await std::move(running.front());
        running.pop_front();
        if (!alive(self, generation)) {
            // Nobody owns these pages any more; the closed document stops the others soon.
            discardRendered(page);
            // The others are awaited and not just dropped: each may have written a file whose path
            // is known only from its result.
            while (!running.empty()) {
                const RenderedFile later = co_await std::move(running.front());
                running.pop_front();
                discardRendered(later);
            }
            co_return;
        }
        if (page.error.isEmpty()) {
            m_tempFiles.append(page.path);
            Page loaded = Page::loaded(page.path);
            loaded.textLayer = page.textLayer;
            _appendPage(std::move(loaded));
            if (page.drewWithErrors) {
                qCWarning(lcWorkspace).noquote() << QStringLiteral("PDF page %1 drew with errors").arg(n);
                // The page has just been appended, so the size of the list is its number in the
                // whole document, counted from 1.
                m_pageDoubts.drawnWithErrors.append(int(m_pages.size()));
            }
        } else {
            qCWarning(lcWorkspace).noquote() << QStringLiteral("PDF page %1 render failed: %2").arg(n).arg(page.error);
            // A page that failed still takes its place in the list, so the pages after it keep
            // their numbers.
            _appendPage(Page::failed(page.error));
        }
        startMore();
        _recogniseAhead();
        update();
    }
    m_renderingPdf.reset();
    const QString summary = missingPagesSummary();
    const QList<int> unloaded = unloadedPages();
    // The summary covers the whole document, so it is shown only if the last failure lies in this
    // PDF. With base 3 and a failure at index 1 alone, the message belonged to an earlier file and
    // is not repeated.
    if (!summary.isEmpty() && unloaded.last() >= base) {
        const int last = unloaded.last();
        const QString sentence = unloadedPageSentence(last + 1, m_pages[last].failureReason);
        // A single failure is told by its own sentence. With several, the summary is followed by
        // the reason of the last one: after a full stop if that reason already names its page,
        // otherwise after a colon.
        if (unloaded.size() == 1)
            _showSnackBar(sentence);
        else if (sentence == m_pages[last].failureReason)
            _showSnackBar(summary + QStringLiteral(". ") + sentence);
        else
            _showSnackBar(summary + QStringLiteral(": ") + m_pages[last].failureReason);
    }
    QList<int> damaged;
    for (int page : std::as_const(m_pageDoubts.drawnWithErrors)) {
        // These numbers count from 1, so this PDF begins at base + 1 and the test is > where the
        // index test above uses >=.
        if (page > base)
            damaged.append(page);
    }
    if (!damaged.isEmpty())
        _showSnackBar(drawnWithErrorsText(damaged));
}

QString WorkspaceController::missingPagesSummary() const
{
    const QList<int> unloaded = unloadedPages();
    if (unloaded.isEmpty())
        return {};
    constexpr int listed = 5;
    QStringList numbers;
    for (auto it = unloaded.cbegin(); it != unloaded.cend() && numbers.size() < listed; ++it)
        numbers.append(QString::number(*it + 1));
    // Seven failures at indices 0 to 6 name five pages and leave 2: "Pages 1, 2, 3, 4, 5 and 2
    // more could not be loaded".
    const qsizetype more = unloaded.size() - numbers.size();
    QString text = (unloaded.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages ")) +
                   numbers.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    // Ends without a full stop, so that the caller can go on with a colon or start a new sentence.
    return text + QStringLiteral(" could not be loaded");
}

QCoro::Task<> WorkspaceController::_openFileAtPath(QString path)
{
    // Refused before anything changes: the open document stays as it is.
    if (const std::optional<QString> reason = handedPathRefusal(path)) {
        qCWarning(lcWorkspace).noquote() << "_openFileAtPath refused:" << *reason;
        _showSnackBar(*reason);
        co_return;
    }
    QPointer<WorkspaceController> self(this);
    // Opened before the question: a file that cannot become pages never costs the open
    // document its review, nor its pages.
    QCoro::Task<HandedFile> opening = openHandedFile(m_services.openPdf, path);
    HandedFile handed = co_await std::move(opening);
    // Covers each early return below. Once the PDF is passed on, the exchange leaves null here and
    // the guard has nothing to close.
    const auto closeHanded = qScopeGuard([&handed] {
        if (handed.pdf)
            handed.pdf->close();
    });
    if (!self)
        co_return;
    if (!handed.refusal.isEmpty()) {
        qCWarning(lcWorkspace).noquote() << "_openFileAtPath refused:" << handed.refusal;
        _showSnackBar(handed.refusal);
        co_return;
    }
    // Reached only by a file that can be opened, so a refused one does not close the dialog the
    // user is in. Only the top route goes; those beneath it stay.
    if (m_ports.navigator && m_ports.navigator->canPop())
        m_ports.navigator->popTop();

    // The handed file waits for the answer; kept working, it is not opened.
    QCoro::Task<bool> asking = _mayDiscardWork(path);
    if (!co_await std::move(asking) || !self)
        co_return;
    co_await _cleanupTempImages();
    if (!self)
        co_return;
    m_isProcessing = true;
    _resetDocumentState();
    m_documentPath = path;
    update();
    const quint64 generation = m_generation;

    try {
        if (handed.pdf) {
            co_await _renderOpenedPdf(std::exchange(handed.pdf, nullptr), path, generation);
        } else {
            qCDebug(lcWorkspace).noquote() << QStringLiteral("Import (file-open): %1 bytes").arg(handed.imageBytes.size());
            _importImage(path, handed.imageBytes);
        }
    } catch (const std::exception &error) {
        // A failure in a flow that was overtaken is passed over: its message would speak of a file
        // the user has already left.
        if (alive(self, generation)) {
            qCWarning(lcWorkspace).noquote() << "_openFileAtPath failed:" << errorText(error);
            _showSnackBar(refusalText(fileNameOfPath(path), errorText(error)));
        }
    }
    if (!alive(self, generation))
        co_return;
    m_isProcessing = false;
    update();
}

void WorkspaceController::_onPendingFile()
{
    if (!m_started)
        return;
    const std::optional<QString> path = m_pending->value();
    if (!path)
        return;
    // Cleared before opening, so the file is taken once. If this sets off the changed signal, the
    // nested call finds no path and returns.
    m_pending->setValue(std::nullopt);
    // Not awaited: the coroutine runs on after this returns and tests for itself whether the
    // controller is still there.
    _openFileAtPath(*path);
}

} // namespace quendral
