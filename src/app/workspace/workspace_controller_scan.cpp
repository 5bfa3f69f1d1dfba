#include "workspace/workspace_controller.h"

#include "channel/decoded_page_images.h"
#include "services/library/library_service.h"
#include "services/log_categories.h"
#include "services/ocr/layer_words.h"
#include "services/page_image_reader.h"
#include "workspace/workspace_ports.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quendral {

namespace {

// Threads of their own: a page's measure never waits behind library copies and renders in the
// global pool, nor they behind it. Kept for the life of the process.
QThreadPool &measuringPool()
{
    static QThreadPool *pool = new QThreadPool;
    return *pool;
}

// Owns everything it uses, so it may outlive the workspace that started it. Never throws;
// the failure is logged when the scan takes the page, in page order.
QCoro::Task<RecognisedPage> recognisePage(std::function<QCoro::Task<OcrResult>(QString)> extractText,
                                          QString imagePath, QList<TextLayerWord> textLayer,
                                          std::function<void()> finished)
{
    RecognisedPage outcome;
    try {
        // The recogniser hands over the pixels it decoded, so the page is decoded once.
        DecodedPageImages::Claim decoded(imagePath);
        QCoro::Task<OcrResult> recognising = extractText(imagePath);
        OcrResult ocr = co_await std::move(recognising);
        // A page OCR read little of must not pass for a checked one; measuring costs one pass
        // over the page's pixels, a small part of the recognition itself.
        // Where OCR confirms the PDF's own text layer, the layer's words stand for the words
        // OCR misread, so detection finds what the page says and their ink counts as read.
        auto measure = [imagePath, ocr = std::move(ocr), pixels = decoded.take(), layer = std::move(textLayer)]() mutable {
            if (!layer.isEmpty()) {
                if (pixels.isNull())
                    pixels = readPageImage(imagePath).image;
                ocr = withTextLayerWords(std::move(ocr), layer, pixels);
            }
            const PageReading reading = measurePageReading(imagePath, ocr.words, pixels, layer);
            return std::make_pair(std::move(ocr), reading);
        };
        QFuture<std::pair<OcrResult, PageReading>> measuring = QtConcurrent::run(&measuringPool(), std::move(measure));
        auto [read, reading] = co_await measuring;
        outcome.reading = reading;
        outcome.ocr = std::move(read);
    } catch (const std::exception &error) {
        outcome.error = QString::fromStdString(error.what());
    }
    finished();
    co_return outcome;
}

} // namespace

void WorkspaceController::_doubtPage(int page, const PageReading &reading, bool orientationKnown)
{
    // One sentence a page, of its own cause: the measure tells the causes apart.
    if (reading.foundNoWords())
        m_pageDoubts.noWordsFound.append(page);
    else if (reading.foundFewWords())
        m_pageDoubts.fewWordsFound.append(page);
    else if (reading.leftWritingUnread())
        m_pageDoubts.writingUnread.append(page);
    // A page whose every line was read but that no turn of it read well may have been read
    // turned. One with no writing has nothing to misread.
    else if (!orientationKnown && reading.words > 0 && reading.holdsWriting())
        m_pageDoubts.orientationUnknown.append(page);
}

int WorkspaceController::scannedPageCount() const
{
    const auto pending = std::find_if(m_pages.cbegin(), m_pages.cend(), [](const Page &page) { return !page.isScanned(); });
    return int(pending - m_pages.cbegin());
}

void WorkspaceController::_recogniseAhead()
{
    if (!m_services.recogniseDuringIntake && !m_isScanning)
        return;
    while (const std::optional<int> page = m_intake.nextRecognition(int(m_pages.size()))) {
        if (!m_pages[*page].isFailed() && !m_intake.hasJob(*page))
            _startRecognition(*page);
    }
}

void WorkspaceController::_startRecognition(int page)
{
    auto finished = std::make_shared<bool>(false);
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    std::function<void()> onFinished = [self, generation, finished] {
        *finished = true;
        if (alive(self, generation))
            self->_recognitionFinished();
    };
    QCoro::Task<RecognisedPage> task =
        recognisePage(m_services.extractText, m_pages[page].imagePath, m_pages[page].textLayer, std::move(onFinished));
    m_intake.recognitionStarted({std::move(task), finished}, page);
}

void WorkspaceController::_recognitionFinished()
{
    m_intake.recognitionFinished();
    if (m_isScanning)
        _showScanProgress();
    _recogniseAhead();
}

void WorkspaceController::_showScanProgress()
{
    const int shown = std::min(m_totalPages, m_intake.pagesDone() + 1);
    if (shown != m_processingPage) {
        m_processingPage = shown;
        update();
    }
}

QCoro::Task<> WorkspaceController::_runAiShield()
{
    if (m_pages.isEmpty() || m_isScanning)
        co_return;
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    m_isScanning = true;
    m_isProcessing = true;
    m_pagesUnfed = true;
    for (Page &page : m_pages) {
        page.text.clear();
        page.words.clear();
        page.lines.clear();
        page.scan = Page::Scan::pending;
        page.scanError.clear();
    }
    m_pageDoubts.noWordsFound.clear();
    m_pageDoubts.fewWordsFound.clear();
    m_pageDoubts.writingUnread.clear();
    m_pageDoubts.orientationUnknown.clear();
    m_processingPage = 0;
    m_totalPages = int(m_pages.size());
    // Pages recognised before the scan are taken as they are; the others start here.
    m_intake.scanStarted();
    update();

    try {
        // Pages run in parallel up to the limit; results are taken in page order.
        // The pages there are now; a reset while a page is awaited stops the scan.
        const int count = int(m_pages.size());
        for (int i = 0; i < count; ++i) {
            _recogniseAhead();
            _showScanProgress();
            RecognisedPage outcome;
            if (m_pages[i].isFailed()) {
                outcome.error = unloadedPageSentence(i + 1, m_pages[i].failureReason);
            } else {
                if (!m_intake.hasJob(i))
                    _startRecognition(i);
                QCoro::Task<RecognisedPage> job = m_intake.takeJob(i);
                outcome = co_await std::move(job);
                if (!alive(self, generation))
                    co_return;
            }
            if (outcome.error)
                qCWarning(lcWorkspace).noquote()
                    << QStringLiteral("Image processing failed for page %1: %2").arg(i + 1).arg(*outcome.error);
            Page &page = m_pages[i];
            if (page.pixelSize.isEmpty() && !page.isFailed())
                page.pixelSize = readPageImageSize(page.imagePath);
            if (outcome.reading)
                _doubtPage(i + 1, *outcome.reading, outcome.ocr ? outcome.ocr->orientationKnown : true);
            const qsizetype words = outcome.ocr ? outcome.ocr->words.size() : 0;
            qCDebug(lcWorkspace).noquote()
                << QStringLiteral("Page %1: OCR mapped %2 word(s) — awaiting user redaction commands.").arg(i + 1).arg(words);
            m_pagesUnfed = true;
            if (outcome.ocr) {
                page.scan = Page::Scan::read;
                page.text = outcome.ocr->fullText;
                page.words = std::move(outcome.ocr->words);
                page.lines = std::move(outcome.ocr->lines);
                page.orientationKnown = outcome.ocr->orientationKnown;
            } else {
                page.scan = Page::Scan::failed;
                page.scanError = outcome.error.value_or(QString());
            }
            m_intake.pageTaken();
            update();
        }
        m_processingPage = m_totalPages;

        m_hasScanned = true;
        update();

        QList<int> failed;
        QStringList texts;
        for (int i = 0; i < scannedPageCount(); ++i) {
            if (m_pages[i].scan == Page::Scan::failed) {
                failed.append(i + 1);
                texts.append(m_pages[i].scanError);
            }
        }
        if (!failed.isEmpty()) {
            m_failedPages = failed;
            m_failureTexts = texts;
            m_ocrFailureAcknowledged = false;
            co_await _showOcrFailureWarning();
            if (!alive(self, generation))
                co_return;
        }
        if (scannedPageCount() > 0 && m_documentPath) {
            co_await _saveToLibrary(generation);
            if (!alive(self, generation))
                co_return;
        }
        _showAiDisclaimer();
    } catch (const std::exception &error) {
        if (!alive(self, generation))
            co_return;
        qCWarning(lcWorkspace).noquote() << "AI Shield error:" << QString::fromStdString(error.what());
        _showSnackBar(QStringLiteral("Scan failed. Please try again."));
    }
    m_isScanning = false;
    m_isProcessing = false;
    update();
}

// Named for what happened: a page that never loaded was not read by OCR at all.
QString WorkspaceController::_ocrFailureTitle() const
{
    const bool anyUnloaded = std::any_of(m_failedPages.cbegin(), m_failedPages.cend(),
                                         [this](int page) { return m_pages.value(page - 1).isFailed(); });
    const bool anyUnread = std::any_of(m_failedPages.cbegin(), m_failedPages.cend(),
                                       [this](int page) { return !m_pages.value(page - 1).isFailed(); });
    if (anyUnloaded && anyUnread)
        return QStringLiteral("Pages Not Checked");
    return anyUnloaded ? QStringLiteral("Pages Not Loaded") : QStringLiteral("OCR Failed");
}

QString WorkspaceController::_ocrFailureBody() const
{
    // A page that never loaded has nothing to draw on: it is not offered for redaction by hand.
    QStringList unread;
    QStringList unloaded;
    for (int page : m_failedPages)
        (m_pages.value(page - 1).isFailed() ? unloaded : unread).append(QString::number(page));
    QStringList parts;
    if (!unread.isEmpty())
        parts.append(QStringLiteral("OCR failed on page") + (unread.size() == 1 ? QString() : QStringLiteral("s")) +
                     QLatin1Char(' ') + unread.join(QStringLiteral(", ")) +
                     QStringLiteral(". Those pages were NOT checked for sensitive information.\n\nYou can still redact "
                                    "those pages by hand, but automatic detection did not run on them."));
    if (!unloaded.isEmpty())
        parts.append((unloaded.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages ")) +
                     unloaded.join(QStringLiteral(", ")) +
                     (unloaded.size() == 1 ? QStringLiteral(" could not be loaded, so it was") :
                                             QStringLiteral(" could not be loaded, so they were")) +
                     QStringLiteral(" NOT checked for sensitive information and cannot be redacted here."));
    QString body = parts.join(QStringLiteral("\n\n"));
    const bool missingLanguage = std::any_of(m_failureTexts.begin(), m_failureTexts.end(), [](const QString &text) {
        return text.contains(QLatin1String("OCR_ENGINE_UNAVAILABLE")) || text.contains(QLatin1String("No OCR language pack"));
    });
    if (missingLanguage)
        body += QStringLiteral("\n\nFix: install a Tesseract language package (for example tesseract-ocr-eng), or ask "
                               "your administrator.");
    return body;
}

QCoro::Task<> WorkspaceController::_showOcrFailureWarning()
{
    if (!m_ports.prompter)
        co_return;
    QPointer<WorkspaceController> self(this);
    const quint64 generation = m_generation;
    const bool understood = co_await m_ports.prompter->acknowledge(_ocrFailureTitle(), _ocrFailureBody(),
                                                                    QStringLiteral("I understand"));
    if (alive(self, generation) && understood)
        m_ocrFailureAcknowledged = true;
}

QCoro::Task<> WorkspaceController::_saveToLibrary(quint64 generation)
{
    if (scannedPageCount() == 0 || !m_documentPath)
        co_return;
    QPointer<WorkspaceController> self(this);
    const QString path = *m_documentPath;
    QString title = fileNameOfPath(path);
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    const bool isPdf = path.toLower().endsWith(QLatin1String(".pdf"));
    try {
        std::optional<QStringList> images;
        std::optional<QString> source;
        if (isPdf)
            source = path;
        else
            images = imagePaths();
        const HeldFiles::Hold reading = m_heldFiles.hold(images.value_or(QStringList()));
        const int pageCount = scannedPageCount();
        auto creating = m_library->createDocument(pageCount, images, source, title);
        const LibraryService::Entry entry = co_await std::move(creating);
        if (!alive(self, generation))
            co_return;
        m_libraryDocumentId = entry->id;
        m_library->setActiveDocumentId(entry->id);
        qCDebug(lcWorkspace).noquote() << QStringLiteral("Library: saved \"%1\" (%2 pages)").arg(title).arg(entry->pageCount);
    } catch (const std::exception &error) {
        if (alive(self, generation)) {
            qCWarning(lcWorkspace).noquote() << "Library save failed:" << QString::fromStdString(error.what());
            // Without a word the user would look for the document in the Library in vain.
            m_librarySaveFailed = true;
            _showSnackBar(QStringLiteral("This document could not be saved to the Library; its export will not "
                                         "appear there either."));
        }
    }
}

void WorkspaceController::_showAiDisclaimer()
{
    if (m_ports.snackBars)
        m_ports.snackBars->showSnackBar(
            QStringLiteral("Automatic detection can make mistakes — click any black bar to review and reveal it."),
            std::chrono::milliseconds(5000), true);
}

} // namespace quendral
